// Engines in worker threads: each environment has its own class, and two
// engines on two threads work at the same time.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const { mod, sceneStructure } = require('./support.js');

const workerSource = `
  const { parentPort, workerData } = require('node:worker_threads');
  const mod = require(workerData.module);
  const { sceneStructure } = require(workerData.support);
  const { isDeepStrictEqual } = require('node:util');
  (async () => {
    const engine = mod.createEngine('', 'cpu');
    const start = Date.now();
    let rounds = 0;
    let last = '';
    // Work until both threads have been running for a while.
    while (Date.now() - start < workerData.millis || rounds < 3) {
      const scene = engine.createScene(rounds % 2 ? 'VerticalStack' : 'Free');
      engine.update();
      const text = await engine.saveSceneToString(scene);
      const loaded = await engine.loadSceneFromString(text);
      last = await engine.saveSceneToString(loaded);
      if (!isDeepStrictEqual(sceneStructure(last), sceneStructure(text))) throw new Error('round trip changed the scene');
      rounds++;
    }
    const end = Date.now();
    engine.dispose();
    parentPort.postMessage({ start, end, rounds, instance: engine instanceof mod.VantorEngine });
  })().catch((error) => { throw error; });
`;

function runWorker(millis) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(workerSource, {
      eval: true,
      workerData: { module: require.resolve('../../../index.js'), support: require.resolve('./support.js'), millis },
    });
    let result;
    worker.on('message', (message) => { result = message; });
    worker.on('error', reject);
    worker.on('exit', (code) => (code === 0 && result ? resolve(result) : reject(new Error(`worker exit ${code}`))));
  });
}

test('two workers run an engine each at the same time', async () => {
  const [a, b] = await Promise.all([runWorker(400), runWorker(400)]);
  for (const r of [a, b]) {
    assert.ok(r.rounds >= 3);
    assert.equal(r.instance, true);
  }
  // Their working times overlap.
  assert.ok(a.start < b.end && b.start < a.end, JSON.stringify([a, b]));
});

test('the main thread keeps working while and after workers load the module', async () => {
  const engine = mod.createEngine('', 'cpu');
  try {
    const running = runWorker(100);
    const text = await engine.saveSceneToString(engine.createScene());
    await running;
    // A worker that has ended leaves this environment's class intact.
    const second = mod.createEngine('', 'cpu');
    assert.ok(second instanceof mod.VantorEngine);
    const again = await second.saveSceneToString(await second.loadSceneFromString(text));
    assert.deepEqual(sceneStructure(again), sceneStructure(text));
    second.dispose();
  } finally {
    engine.dispose();
  }
});
