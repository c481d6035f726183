// How the engine's costs grow with the size of a scene, each figure printed
// beside a peer measured in the same run, so that the ratios hold on any
// machine:
//   - building a page of N graphics (create, shape, fill, appendChild,
//     position and size), per block, at 1,000 and 10,000 blocks;
//   - one setPositionX followed by update() on those scenes;
//   - loadSceneFromString against JSON.parse of the same document;
//   - saveSceneToString against JSON.stringify of the parsed document;
//   - an idle update() against the cheapest call into the module (isValid
//     of a block of the scene: one lookup, nothing made);
//   - the entity layer's one- and two-component iteration against plain
//     loops over vectors, when the micro-benchmark executable is built
//     (cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQOR_BENCHMARKS=ON
//      && ninja -C build/bench qor_ecs_bench).
//
//   taskset -c 3 node bench/scale.js [--sizes 1000,10000] [--json]
//
// Loads the module as index.js does (VANTOR_MODULE picks another build;
// measure the optimised one). Not part of the tests.
'use strict';
const path = require('node:path');
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');
const { createEngine } = require(path.join(__dirname, '..', 'index.js'));

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const sizes = option('--sizes', '1000,10000').split(',').map(Number);
const asJson = process.argv.includes('--json');
// --rows build,edit,idle,document,ecs picks rows (all by default).
const rowsWanted = new Set(option('--rows', 'build,edit,idle,document,ecs').split(','));

const now = () => process.hrtime.bigint();
const micros = (from, to) => Number(to - from) / 1000;

// The median of `rounds` timings of fn(), in microseconds.
function median(rounds, fn) {
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const start = now();
    fn();
    times.push(micros(start, now()));
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}
async function medianAsync(rounds, fn) {
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const start = now();
    await fn();
    times.push(micros(start, now()));
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

function addGraphic(engine, page, i) {
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape(i % 2 ? 'rect' : 'ellipse'));
  engine.setFill(graphic, engine.createFill('color'));
  engine.appendChild(page, graphic);
  engine.setPositionX(graphic, (i % 100) * 10);
  engine.setPositionY(graphic, Math.floor(i / 100) * 10);
  engine.setWidth(graphic, 9);
  engine.setHeight(graphic, 9);
  return graphic;
}

// Builds a scene with one page of n graphics; returns the engine, the scene,
// the blocks and the build time per block (µs).
function buildScene(n) {
  const engine = createEngine(undefined, 'cpu');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 1000);
  engine.setHeight(page, 1000);
  engine.appendChild(scene, page);
  engine.update();
  const blocks = [];
  const start = now();
  for (let i = 0; i < n; i++) blocks.push(addGraphic(engine, page, i));
  const perBlock = micros(start, now()) / n;
  engine.update();
  return { engine, scene, page, blocks, perBlock };
}

async function measureSize(n) {
  const { engine, scene, blocks, perBlock } = buildScene(n);
  const row = { blocks: n, buildPerBlockUs: perBlock };

  const target = blocks[Math.floor(n / 2)];
  let x = 0;
  if (rowsWanted.has('edit')) row.setPositionUpdateUs = median(n >= 10000 ? 31 : 101, () => {
    engine.setPositionX(target, (x++ % 50) + 1);
    engine.update();
  });

  // Calls are too short for one clock reading each: time batches.
  const batch = 200;
  if (rowsWanted.has('idle')) {
    row.idleUpdateUs = median(51, () => { for (let i = 0; i < batch; i++) engine.update(); }) / batch;
    row.noopCallUs = median(51, () => { for (let i = 0; i < batch; i++) engine.isValid(target); }) / batch;
  }
  if (!rowsWanted.has('document')) {
    engine.dispose();
    return row;
  }

  // Documents are "QOR1" + Base64 of the JSON text; the peers work on that
  // JSON text.
  const text = await engine.saveSceneToString(scene);
  const json = Buffer.from(text.slice(4), 'base64').toString('utf8');
  const parsed = JSON.parse(json);
  row.documentBytes = json.length;
  const rounds = n >= 10000 ? 3 : 11;
  row.saveUs = await medianAsync(rounds, () => engine.saveSceneToString(scene));
  row.stringifyUs = median(rounds, () => JSON.stringify(parsed));
  row.parseUs = median(rounds, () => JSON.parse(json));
  const loader = createEngine(undefined, 'cpu');
  row.loadUs = await medianAsync(rounds, () => loader.loadSceneFromString(text));
  loader.dispose();
  engine.dispose();
  return row;
}

// Runs the entity layer's micro-benchmarks when built; null otherwise.
function ecsFigures() {
  const root = path.join(__dirname, '..');
  const candidates = [process.env.QOR_ECS_BENCH, path.join(root, 'build', 'bench', 'engine', 'ecs', 'qor_ecs_bench')];
  const exe = candidates.find((c) => c && fs.existsSync(c));
  if (!exe) return null;
  const out = execFileSync(exe, ['--benchmark_filter=Plain|Iterate', '--benchmark_format=json',
    '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true'], { encoding: 'utf8' });
  const times = {};
  for (const b of JSON.parse(out).benchmarks) {
    if (b.aggregate_name === 'median') times[b.run_name] = b.real_time;
  }
  return {
    oneType: times.BM_IterateOneType / times.BM_PlainVectorLoop,
    twoTypes: times.BM_IterateTwoTypes / times.BM_PlainVectorLoopTwo,
    times,
  };
}

(async () => {
  const rows = [];
  for (const n of sizes) rows.push(await measureSize(n));
  const ecs = rowsWanted.has('ecs') ? ecsFigures() : null;
  if (asJson) {
    console.log(JSON.stringify({ rows, ecs }, null, 2));
    return;
  }
  const fmt = (v, d = 2) => (Number.isFinite(v) ? v.toFixed(d) : '-');
  const pad = (s, w) => String(s).padStart(w);
  const header = ['blocks', 'build µs/block', 'setX+update µs', 'load/parse', 'save/stringify', 'idle update/no-op'];
  console.log(header.map((h, i) => pad(h, i ? 18 : 8)).join(''));
  for (const r of rows) {
    console.log([
      pad(r.blocks, 8),
      pad(fmt(r.buildPerBlockUs, 1), 18),
      pad(fmt(r.setPositionUpdateUs, 1), 18),
      pad(`${fmt(r.loadUs / r.parseUs)}×`, 18),
      pad(`${fmt(r.saveUs / r.stringifyUs)}×`, 18),
      pad(`${fmt(r.idleUpdateUs / r.noopCallUs)}×`, 18),
    ].join(''));
  }
  if (rows.length >= 2) {
    const first = rows[0];
    const last = rows[rows.length - 1];
    console.log(`growth ${first.blocks} → ${last.blocks} blocks: build per block ${fmt(last.buildPerBlockUs / first.buildPerBlockUs)}×,` +
      ` setX+update ${fmt(last.setPositionUpdateUs / first.setPositionUpdateUs)}×`);
  }
  for (const r of rows) {
    console.log(`  ${r.blocks} blocks: document ${(r.documentBytes / 1e6).toFixed(2)} MB, load ${fmt(r.loadUs / 1000)} ms,` +
      ` JSON.parse ${fmt(r.parseUs / 1000)} ms, save ${fmt(r.saveUs / 1000)} ms, JSON.stringify ${fmt(r.stringifyUs / 1000)} ms,` +
      ` idle update ${fmt(r.idleUpdateUs, 3)} µs, no-op call ${fmt(r.noopCallUs, 3)} µs`);
  }
  if (ecs) {
    console.log(`entity layer: one-type iteration ${fmt(ecs.oneType)}× a plain loop, two-type ${fmt(ecs.twoTypes)}× a plain loop over two vectors`);
  } else {
    console.log('entity layer: qor_ecs_bench not built (see the header of this script)');
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
