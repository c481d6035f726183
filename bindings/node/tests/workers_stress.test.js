// Engines on worker threads under load, and threads or processes that end
// with deliveries still queued. A short run of the stress script in bench/.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { runStress } = require('../../../bench/workers_stress.js');

const modulePath = require.resolve('../../../index.js');

// Makes a scene with a subscribed page and changes it, so that a delivery is
// queued when the script ends right after.
const endsWithAQueuedEvent = `
  const mod = require(${JSON.stringify(modulePath)});
  const engine = mod.createEngine(undefined, 'cpu');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.subscribe([page], () => {});
  engine.setWidth(page, 9);
  engine.update();
`;

// Workers that loop over engine calls (some of which throw) and are
// terminated at the given delays after they report that they loop; the
// process reports the exit codes once all have ended.
const terminatedInsideCalls = (delays) => `
  const { Worker } = require('node:worker_threads');
  const looping = ${JSON.stringify(`
    const { parentPort } = require('node:worker_threads');
    const engine = require(${JSON.stringify(modulePath)}).createEngine(undefined, 'cpu');
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.subscribe([page], () => {});
    parentPort.postMessage('looping');
    for (let i = 0; ; i++) {
      const graphic = engine.create('graphic');
      engine.setShape(graphic, engine.createShape('rect'));
      engine.setWidth(graphic, 1 + (i % 50));
      engine.appendChild(page, graphic);
      try { engine.getWidth(-1); } catch {}
      try { engine.setFloat(graphic, 'no/such/key', 1); } catch {}
      engine.findAll();
      engine.update();
      if (i % 40 === 39) for (const child of engine.getChildren(page)) engine.destroy(child);
    }
  `)};
  const exits = ${JSON.stringify(delays)}.map((delay) => new Promise((resolve) => {
    const worker = new Worker(looping, { eval: true });
    worker.once('message', () => setTimeout(() => worker.terminate(), delay));
    worker.on('error', (error) => resolve(String(error)));
    worker.on('exit', resolve);
  }));
  Promise.all(exits).then((codes) => console.log(JSON.stringify(codes)));
`;

test('workers terminated inside engine calls leave the process running', () => {
  const delays = [0, 1, 3, 7, 15, 30];
  for (let round = 0; round < 2; round++) {
    const result = spawnSync(process.execPath, ['-e', terminatedInsideCalls(delays)],
      { encoding: 'utf8', timeout: 120000 });
    assert.equal(result.signal, null, result.stderr);
    assert.equal(result.status, 0, result.stderr);
    assert.deepEqual(JSON.parse(result.stdout), delays.map(() => 1), result.stderr);
  }
});

test('eight workers build, save, load, subscribe and dispose engines at the same time', async () => {
  const result = await runStress({ workers: 8, seconds: 3, sampleMs: 250 });
  assert.equal(result.errors, 0, result.firstError ?? '');
  assert.deepEqual(result.exits, Array(8).fill(0));
  assert.ok(result.iterations >= 8, `${result.iterations} iterations`);
});

test('a worker that ends with an event queued exits cleanly and leaves the process running', async () => {
  const code = await new Promise((resolve, reject) => {
    const worker = new Worker(endsWithAQueuedEvent, { eval: true });
    worker.on('error', reject);
    worker.on('exit', resolve);
  });
  assert.equal(code, 0);
});

test('a process that ends with an event queued exits with 0', () => {
  const result = spawnSync(process.execPath, ['-e', endsWithAQueuedEvent], { encoding: 'utf8', timeout: 60000 });
  assert.equal(result.status, 0, result.stderr);
  assert.equal(result.stderr, '');
});
