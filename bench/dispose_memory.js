// Whether the memory of a large scene goes back to the system when its
// engine is disposed, as a render server that loads one document after
// another needs: builds a page of N graphics once and saves it (compressed),
// then repeats C cycles of creating an engine, loading that document,
// updating, disposing, and prints the resident memory after each load and
// after each disposal.
//
//   node --expose-gc bench/dispose_memory.js [--graphics 50000] [--cycles 5]
//
// With --expose-gc the JavaScript heap is collected before each reading, so
// that the figures show the engine's memory, not garbage waiting for the
// collector. Loads the module as index.js does (VANTOR_MODULE picks another
// build; measure the optimised one). Not part of the tests.
'use strict';
const path = require('node:path');
const { createEngine, pump } = require(path.join(__dirname, '..', 'index.js'));
const { addGraphic, addScenePage } = require('./bench_scene.js');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const graphics = Number(option('--graphics', '50000'));
const cycles = Number(option('--cycles', '5'));

function residentMB() {
  if (global.gc) global.gc();
  return process.memoryUsage().rss / (1 << 20);
}

async function buildDocument(n) {
  const engine = createEngine(undefined, 'cpu');
  try {
    const { scene, page } = addScenePage(engine);
    for (let i = 0; i < n; i++) addGraphic(engine, page, i);
    engine.update();
    // A scene this large saves to more text than a JavaScript string holds
    // unless it is compressed.
    return await pump(engine, engine.saveSceneToString(scene, { compression: { format: 1, level: 1 } }));
  } finally {
    engine.dispose();
  }
}

(async () => {
  const start = residentMB();
  const text = await buildDocument(graphics);
  const afterBuild = residentMB();
  console.log(`${graphics} graphics, document ${(text.length / 1e6).toFixed(1)} MB of text`);
  console.log(`resident memory: start ${start.toFixed(0)} MB, after building and saving ${afterBuild.toFixed(0)} MB`);
  console.log('cycle   loaded MB   disposed MB   dispose ms');
  const rows = [];
  for (let cycle = 1; cycle <= cycles; cycle++) {
    const engine = createEngine(undefined, 'cpu');
    await pump(engine, engine.loadSceneFromString(text));
    engine.update();
    const loaded = residentMB();
    const before = process.hrtime.bigint();
    engine.dispose();
    const disposeMs = Number(process.hrtime.bigint() - before) / 1e6;
    const disposed = residentMB();
    rows.push({ cycle, loaded, disposed, disposeMs });
    console.log(`${String(cycle).padStart(5)}${loaded.toFixed(0).padStart(12)}${disposed.toFixed(0).padStart(14)}` +
      `${disposeMs.toFixed(0).padStart(13)}`);
  }
  const peak = Math.max(...rows.map((r) => r.loaded));
  const last = rows[rows.length - 1].disposed;
  console.log(`after the last disposal: ${last.toFixed(0)} MB, ${((100 * last) / peak).toFixed(0)}% of the peak ${peak.toFixed(0)} MB`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
