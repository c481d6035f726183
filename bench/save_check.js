// What a save's check of what its load takes costs: saveSceneToString of a
// page of N graphics with the check against the same save without it
// (QOR_BENCH_NO_SAVE_CHECK in the environment: a switch for benchmarks, the
// save then checks nothing), each side in processes of its own, the sides
// alternating round by round (the order reversed every other round), so
// that a load on the machine falls on both alike. Each process saves a few
// times after one save to warm up; a side's figure is the median of its
// processes' medians, and the fastest save of all its processes is shown
// beside it. With --peer <checkout>, that checkout's build (its own
// build/release) runs as two more sides in the same rounds, so that two
// versions of the check are measured side by side.
//
//   taskset -c 4 node bench/save_check.js [--sizes 1000,10000,30000] [--rounds 6] [--peer ../other]
//
// Measure the optimised build. Not part of the tests.
'use strict';
const path = require('node:path');
const { execFileSync } = require('node:child_process');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

// One side's process: builds the page and prints its saves' median and
// fastest, in milliseconds.
async function saveTimes(root, n, saves) {
  const { createEngine } = require(path.join(root, 'index.js'));
  const { addGraphic, addScenePage } = require(path.join(root, 'bench', 'bench_scene.js'));
  const engine = createEngine(undefined, 'cpu');
  const { scene, page } = addScenePage(engine);
  engine.setSettingInt('documents/maxBlocks', Math.max(100000, 3 * n + 100));
  for (let i = 0; i < n; i++) addGraphic(engine, page, i);
  engine.update();
  await engine.saveSceneToString(scene);
  const times = [];
  for (let i = 0; i < saves; i++) {
    const start = process.hrtime.bigint();
    await engine.saveSceneToString(scene);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  engine.dispose();
  times.sort((a, b) => a - b);
  console.log(JSON.stringify({ median: times[times.length >> 1], fastest: times[0] }));
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

function main() {
  const sizes = option('--sizes', '1000,10000,30000').split(',').map(Number);
  const rounds = Number(option('--rounds', '6'));
  const builds = [['this', path.join(__dirname, '..')]];
  const peer = option('--peer', null);
  if (peer) builds.push(['peer', path.resolve(peer)]);
  const sides = builds.flatMap(([name, root]) => [true, false].map((check) => ({ name, root, check })));
  for (const n of sizes) {
    const saves = n >= 30000 ? 5 : n >= 10000 ? 9 : 31;
    for (const side of sides) side.times = [];
    for (let round = 0; round < rounds; round++) {
      for (const side of round % 2 ? [...sides].reverse() : sides) {
        const env = { ...process.env, VANTOR_MODULE: path.join(side.root, 'build', 'release', 'vantor.node') };
        if (side.check) delete env.QOR_BENCH_NO_SAVE_CHECK;
        else env.QOR_BENCH_NO_SAVE_CHECK = '1';
        const out = execFileSync(process.execPath, [__filename, '--child', side.root, String(n), String(saves)], { env });
        side.times.push(JSON.parse(out.toString().trim().split('\n').pop()));
      }
    }
    console.log(`${n} graphics:`);
    for (const [name] of builds) {
      const [checked, unchecked] = [true, false].map((check) => sides.find((s) => s.name === name && s.check === check));
      const [a, b] = [checked, unchecked].map((s) => median(s.times.map((t) => t.median)));
      const [fa, fb] = [checked, unchecked].map((s) => Math.min(...s.times.map((t) => t.fastest)));
      const perRound = checked.times.map((t, i) => (t.median / unchecked.times[i].median).toFixed(3)).join(' ');
      console.log(`  ${name}: save ${a.toFixed(1)} ms, without the check ${b.toFixed(1)} ms, ${(a / b).toFixed(3)}×` +
        ` (rounds ${perRound}); fastest ${fa.toFixed(1)} / ${fb.toFixed(1)} ms, ${(fa / fb).toFixed(3)}×`);
    }
  }
}

if (process.argv[2] === '--child') {
  saveTimes(process.argv[3], Number(process.argv[4]), Number(process.argv[5]));
} else {
  main();
}
