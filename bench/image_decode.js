// Large pictures in an export, as a render server meets them: an 800 x 600
// page filled with an 8000 x 6000 PNG photo, an interlaced 6000 x 5000 one,
// a 16-bit 8000 x 6000 one and an interlaced 6600 x 5000 one with a gamma
// of its own (gAMA 1/1.8), exported to PNG while update() runs. Rows:
//   export-<file>  the whole export (ms, from the first update() with the
//                  picture set) against the longest single call on the
//                  calling thread (exportToBuffer or one update()), each a
//                  median over rounds, a new engine each round
//   decode-<file>  the engine's reduced decode of the file (to 4096 pixels
//                  on the larger side, as the image fill asks) against
//                  libpng's own reading of the same file (its simplified
//                  reader, full size): qor_png_decode_bench's medians,
//                  ranges and ratio
// The files are written by qor_png_decode_bench (built with
// -DQOR_BENCHMARKS=ON) into a temporary folder, removed at the end. Pin to
// two cores: the decode runs beside the calling thread, which keeps calling
// update():
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_TESTS=OFF -DQOR_BENCHMARKS=ON
//   cmake --build build/release -j4
//   taskset -c 2,3 node bench/image_decode.js [--runs 5] [--rows export,decode]
//     [--decoder build/release/engine/gfx/qor_png_decode_bench]
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { createEngine } = require('..');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const runs = Number(option('--runs', '5'));
const rowsWanted = option('--rows', 'export,decode').split(',');
const decoder = option('--decoder', path.join(__dirname, '..', 'build', 'release', 'engine', 'gfx', 'qor_png_decode_bench'));
const FILES = ['photo.png', 'interlaced.png', 'deep.png', 'interlaced-gamma.png'];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// One export of a page filled with the picture: the whole time and the
// longest call on this thread.
async function timedExport(folder, file) {
  const engine = createEngine(folder, 'cpu');
  try {
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.setWidth(page, 800);
    engine.setHeight(page, 600);
    engine.appendChild(scene, page);
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', `file://${path.join(folder, file)}`);
    engine.setFill(page, fill);
    let longest = 0;
    const timed = (step) => {
      const before = process.hrtime.bigint();
      const value = step();
      longest = Math.max(longest, Number(process.hrtime.bigint() - before) / 1e6);
      return value;
    };
    // From the first update() with the picture set: what the engine does
    // with it then counts too.
    const begin = process.hrtime.bigint();
    timed(() => engine.update());
    let done = false;
    let failure;
    timed(() => engine.exportToBuffer(page, 'image/png')).then(() => { done = true; }, (e) => { failure = e; });
    while (!done && failure === undefined) {
      timed(() => engine.update());
      await new Promise((resolve) => setImmediate(resolve));
    }
    if (failure) throw failure;
    return { total: Number(process.hrtime.bigint() - begin) / 1e6, longest };
  } finally {
    engine.dispose();
  }
}

async function main() {
  if (!fs.existsSync(decoder)) {
    console.error(`no ${decoder}: build with -DQOR_BENCHMARKS=ON (see the head of this file)`);
    process.exit(1);
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'image-decode-bench-'));
  try {
    execFileSync(decoder, ['--write', folder]);
    if (rowsWanted.includes('export')) {
      console.log(`${'row'.padEnd(28)} ${'export ms'.padStart(10)} ${'longest call ms'.padStart(16)} ${'share'.padStart(7)}`);
      for (const file of FILES) {
        const results = [];
        await timedExport(folder, file);  // warm-up
        for (let r = 0; r < runs; r += 1) results.push(await timedExport(folder, file));
        const total = median(results.map((r) => r.total));
        const longest = median(results.map((r) => r.longest));
        console.log(`${`export-${file}`.padEnd(28)} ${total.toFixed(1).padStart(10)} ${longest.toFixed(1).padStart(16)} ` +
          `${(longest / total).toFixed(3).padStart(7)}`);
      }
    }
    if (rowsWanted.includes('decode')) {
      process.stdout.write(execFileSync(decoder, ['--rounds', String(runs), ...FILES.map((f) => path.join(folder, f))]));
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
