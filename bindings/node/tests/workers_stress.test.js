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
