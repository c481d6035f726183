// Deep block trees: the walks of the tree (update and layout, drawing,
// saving and loading, duplicating, moving, destroying) run at any depth on
// a worker thread's small stack.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');

const workerSource = `
  const { parentPort, workerData } = require('node:worker_threads');
  const { createEngine, pump } = require(workerData.module);
  (async () => {
    const engine = createEngine('', 'cpu');
    const other = createEngine('', 'cpu');
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.setWidth(page, 100);
    engine.setHeight(page, 100);
    engine.appendChild(scene, page);
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    engine.setFill(graphic, engine.createFill('color'));
    engine.setWidth(graphic, 50);
    engine.setHeight(graphic, 50);
    engine.appendChild(page, graphic);
    let top = graphic;
    for (let i = 0; i < workerData.levels; i++) top = engine.group([top]);
    engine.update();
    const png = await pump(engine, engine.exportToBuffer(page, 'image/png'));
    engine.setPositionX(top, 20);
    engine.update();
    const x = engine.getGlobalBoundingBoxX(graphic);
    const text = await engine.saveSceneToString(scene);
    const loaded = await other.loadSceneFromString(text);
    other.update();
    const copy = engine.duplicate(top);
    engine.update();
    engine.destroy(copy);
    engine.destroy(top);
    engine.update();
    parentPort.postMessage({ png: Buffer.from(png.subarray(1, 4)).toString(), x, pages: other.getPages().length,
                             loaded: other.getType(loaded), left: engine.getChildren(page).length });
    other.dispose();
    engine.dispose();
  })();
`;

// Under the sanitizers, 800 levels of the recursive walks took more than
// the 300 KiB the worker has: the draw, the update and the load overflowed
// it and took the process down.
test('a tree 800 groups deep is laid out, drawn, moved, saved, loaded, duplicated and destroyed on a worker with 300 KiB of stack', async () => {
  const result = await new Promise((resolve, reject) => {
    const worker = new Worker(workerSource, {
      eval: true,
      workerData: { module: require.resolve('../../../index.js'), levels: 800 },
      resourceLimits: { stackSizeMb: 0.3 },
    });
    let message;
    worker.on('message', (m) => { message = m; });
    worker.on('error', reject);
    worker.on('exit', (code) => (code === 0 && message ? resolve(message) : reject(new Error(`worker exit ${code}`))));
  });
  assert.deepEqual(result, { png: 'PNG', x: 20, pages: 1, loaded: '//velmar.qor/scene', left: 0 });
});
