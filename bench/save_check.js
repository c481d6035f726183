// What a save's check of what its load takes costs: saveSceneToString of a
// page of N graphics with the check against the same save without it
// (QOR_BENCH_NO_SAVE_CHECK in the environment, read at each save: a switch
// for benchmarks, the save then checks nothing). The two alternate save by
// save in one process (the order swapped every other pair), so that a load
// on the machine falls on both alike; each process prints the medians of
// both and the median of the pairs' ratios, and the figures are the
// medians over its processes. With --peer <checkout>, that checkout's build
// (its own build/release) runs in processes alternating with this one's, so
// that two versions of the check are measured side by side.
//
//   taskset -c 4 node bench/save_check.js [--sizes 1000,10000,30000] [--rounds 4] [--peer ../other]
//
// Measure the optimised build. Not part of the tests.
'use strict';
const path = require('node:path');
const { execFileSync } = require('node:child_process');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// One process: builds the page and times `pairs` pairs of saves, one with
// the check and one without.
async function savePairs(root, n, pairs) {
  const { createEngine } = require(path.join(root, 'index.js'));
  const { addGraphic, addScenePage } = require(path.join(root, 'bench', 'bench_scene.js'));
  const engine = createEngine(undefined, 'cpu');
  const { scene, page } = addScenePage(engine);
  engine.setSettingInt('documents/maxBlocks', Math.max(100000, 3 * n + 100));
  for (let i = 0; i < n; i++) addGraphic(engine, page, i);
  engine.update();
  const save = async (checked) => {
    if (checked) delete process.env.QOR_BENCH_NO_SAVE_CHECK;
    else process.env.QOR_BENCH_NO_SAVE_CHECK = '1';
    const start = process.hrtime.bigint();
    await engine.saveSceneToString(scene);
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  await save(true);
  await save(false);
  const withCheck = [];
  const without = [];
  for (let i = 0; i < pairs; i++) {
    if (i % 2 === 0) {
      withCheck.push(await save(true));
      without.push(await save(false));
    } else {
      without.push(await save(false));
      withCheck.push(await save(true));
    }
  }
  engine.dispose();
  const ratio = median(withCheck.map((t, i) => t / without[i]));
  console.log(JSON.stringify({ withCheck: median(withCheck), without: median(without), ratio }));
}

function main() {
  const sizes = option('--sizes', '1000,10000,30000').split(',').map(Number);
  const rounds = Number(option('--rounds', '4'));
  const builds = [{ name: 'this', root: path.join(__dirname, '..') }];
  const peer = option('--peer', null);
  if (peer) builds.push({ name: 'peer', root: path.resolve(peer) });
  for (const n of sizes) {
    const pairs = n >= 30000 ? 9 : n >= 10000 ? 21 : 61;
    for (const build of builds) build.runs = [];
    for (let round = 0; round < rounds; round++) {
      for (const build of round % 2 ? [...builds].reverse() : builds) {
        const env = { ...process.env, VANTOR_MODULE: path.join(build.root, 'build', 'release', 'vantor.node') };
        const out = execFileSync(process.execPath, [__filename, '--child', build.root, String(n), String(pairs)], { env });
        build.runs.push(JSON.parse(out.toString().trim().split('\n').pop()));
      }
    }
    console.log(`${n} graphics (${pairs} pairs of saves in each of ${rounds} processes):`);
    for (const { name, runs } of builds) {
      const a = median(runs.map((r) => r.withCheck));
      const b = median(runs.map((r) => r.without));
      const ratios = runs.map((r) => r.ratio);
      console.log(`  ${name}: save ${a.toFixed(1)} ms, without the check ${b.toFixed(1)} ms, ` +
        `${median(ratios).toFixed(3)}× (processes ${ratios.map((r) => r.toFixed(3)).join(' ')})`);
    }
  }
}

if (process.argv[2] === '--child') {
  savePairs(process.argv[3], Number(process.argv[4]), Number(process.argv[5]));
} else {
  main();
}
