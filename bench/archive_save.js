// What a scene archive costs beside the string save a host could deflate
// itself: saveSceneToArchive of a page of N graphics (the archive holds
// the document alone: the graphics name no resource) against
// saveSceneToString followed by node's zlib.deflateRawSync of the text at
// level 6, the same scene in one process. The two alternate save by save
// (the order swapped every other pair), so that a load on the machine falls
// on both alike; each process prints the medians of both and the median of
// the pairs' ratios, and the figures are the medians over its processes.
// Each build named runs in processes of its own, in alternating rounds
// within one run: an old build against a new one.
//
//   taskset -c 4 node bench/archive_save.js [--builds old=/path/vantor.node,new=build/release/vantor.node]
//     [--sizes 1000,3000,10000] [--rounds 4]
//
// Without --builds, the build index.js loads (VANTOR_MODULE picks another).
// Measure optimised builds. Not part of the tests.
'use strict';
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const millisSince = (start) => Number(process.hrtime.bigint() - start) / 1e6;

// One process: builds the page and times `pairs` pairs of an archive save
// and a string save with its deflate.
async function savePairs(n, pairs) {
  const { createEngine } = require(path.join(__dirname, '..', 'index.js'));
  const { addGraphic, addScenePage } = require('./bench_scene.js');
  const engine = createEngine(undefined, 'cpu');
  const { scene, page } = addScenePage(engine);
  engine.setSettingInt('documents/maxBlocks', Math.max(100000, 3 * n + 100));
  for (let i = 0; i < n; i++) addGraphic(engine, page, i);
  engine.update();
  const sizes = {};
  const archive = async () => {
    const start = process.hrtime.bigint();
    const bytes = await engine.saveSceneToArchive(scene);
    const ms = millisSince(start);
    sizes.archive = bytes.length;
    return ms;
  };
  const deflated = async () => {
    const start = process.hrtime.bigint();
    const text = await engine.saveSceneToString(scene);
    const saved = millisSince(start);
    const bytes = zlib.deflateRawSync(text, { level: 6 });
    const ms = millisSince(start);
    sizes.text = text.length;
    sizes.deflated = bytes.length;
    return { ms, saved };
  };
  await archive();
  await deflated();
  const archives = [];
  const strings = [];
  for (let i = 0; i < pairs; i++) {
    if (i % 2 === 0) {
      archives.push(await archive());
      strings.push(await deflated());
    } else {
      strings.push(await deflated());
      archives.push(await archive());
    }
  }
  engine.dispose();
  const ratio = median(archives.map((t, i) => t / strings[i].ms));
  console.log(JSON.stringify({
    archive: median(archives), stringDeflate: median(strings.map((s) => s.ms)),
    stringSave: median(strings.map((s) => s.saved)), ratio, sizes,
  }));
}

function builds() {
  const named = option('--builds', '').split(',').filter(Boolean).map((entry) => {
    const at = entry.indexOf('=');
    return { name: entry.slice(0, at), module: path.resolve(entry.slice(at + 1)) };
  });
  return named.length ? named : [{ name: 'this', module: process.env.VANTOR_MODULE ?? '' }];
}

function main() {
  const sizes = option('--sizes', '1000,3000,10000').split(',').map(Number);
  const rounds = Number(option('--rounds', '4'));
  const list = builds();
  for (const n of sizes) {
    const pairs = n >= 10000 ? 7 : n >= 3000 ? 11 : 25;
    for (const build of list) build.runs = [];
    for (let round = 0; round < rounds; round++) {
      for (const build of round % 2 ? [...list].reverse() : list) {
        const env = { ...process.env };
        if (build.module) env.VANTOR_MODULE = build.module;
        else delete env.VANTOR_MODULE;
        const out = execFileSync(process.execPath, [__filename, '--child', String(n), String(pairs)],
          { env, maxBuffer: 1 << 24 });
        build.runs.push(JSON.parse(out.toString().trim().split('\n').pop()));
      }
    }
    console.log(`${n} graphics (${pairs} pairs of saves in each of ${rounds} processes):`);
    const first = median(list[0].runs.map((r) => r.archive));
    for (const { name, runs } of list) {
      const archive = median(runs.map((r) => r.archive));
      const ratios = runs.map((r) => r.ratio);
      const { sizes: bytes } = runs[0];
      console.log(`  ${name}: archive ${archive.toFixed(1)} ms (${(archive / first).toFixed(3)}× ${list[0].name}'s), ` +
        `string save ${median(runs.map((r) => r.stringSave)).toFixed(1)} ms + deflate = ` +
        `${median(runs.map((r) => r.stringDeflate)).toFixed(1)} ms, ${median(ratios).toFixed(3)}× ` +
        `(processes ${ratios.map((r) => r.toFixed(3)).join(' ')}); ` +
        `${bytes.archive} archive bytes, ${bytes.deflated} deflated of ${bytes.text}`);
    }
  }
}

if (process.argv[2] === '--child') {
  savePairs(Number(process.argv[3]), Number(process.argv[4]));
} else {
  main();
}
