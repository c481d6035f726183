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

// Uploads of many megabytes on engines in three workers at once share the
// engine's copying threads: each buffer reads back the bytes its worker
// handed over, and an engine disposed while the others upload leaves theirs
// whole.
const uploadSource = `
  const { parentPort, workerData } = require('node:worker_threads');
  const mod = require(workerData.module);
  const seeded = (length, seed) => {
    const bytes = Buffer.allocUnsafeSlow(length + 4);
    let s = seed >>> 0;
    for (let i = 0; i < length; i += 4) {
      s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
      bytes.writeUInt32LE(s, i);
    }
    return bytes.subarray(1, length + 1);
  };
  const engine = mod.createEngine('', 'cpu');
  const wrong = [];
  for (let round = 0; round < workerData.rounds; round++) {
    const length = workerData.length + round * 4099;
    const upload = seeded(length, workerData.seed + round);
    const uri = engine.createBuffer();
    engine.setBufferData(uri, 0, upload);
    upload.fill(0);
    const back = Buffer.from(engine.getBufferData(uri, 0, length));
    if (!back.equals(seeded(length, workerData.seed + round))) wrong.push(round);
    engine.destroyBuffer(uri);
  }
  engine.dispose();
  parentPort.postMessage({ wrong });
`;

test('uploads on engines in three workers at once land byte for byte', async () => {
  const run = (seed, rounds) => new Promise((resolve, reject) => {
    const worker = new Worker(uploadSource, {
      eval: true,
      workerData: { module: require.resolve('../../../index.js'), seed, rounds, length: (10 << 20) + 3 },
    });
    let result;
    worker.on('message', (message) => { result = message; });
    worker.on('error', reject);
    worker.on('exit', (code) => (code === 0 && result ? resolve(result) : reject(new Error(`worker exit ${code}`))));
  });
  // The first disposes its engine while the others still upload.
  const results = await Promise.all([run(1, 1), run(2, 4), run(3, 4)]);
  assert.deepEqual(results.map((r) => r.wrong), [[], [], []]);
});
