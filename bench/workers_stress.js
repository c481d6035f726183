// Engines on worker threads under load, as a render server runs them: each
// of N workers repeats, for T seconds, one iteration of creating an engine,
// building a page of 50 graphics, updating, subscribing, saving, loading the
// document into a second engine and comparing, unsubscribing and disposing.
// Prints the iterations, the errors and how resident memory grows with the
// iterations (MB per 1,000 iterations, over the whole run and its second
// half), also without the JavaScript heaps of the main thread and the
// workers (each isolate grows its heap lazily up to its limit).
//
//   node bench/workers_stress.js [--workers 8] [--seconds 600]
//
// Loads the module as index.js does (VANTOR_MODULE picks another build).
'use strict';
const path = require('node:path');
const { Worker } = require('node:worker_threads');

const workerSource = `
  const { parentPort, workerData } = require('node:worker_threads');
  const { createEngine } = require(workerData.module);
  const { sceneStructure } = require(workerData.support);
  const { isDeepStrictEqual } = require('node:util');

  // The document without what loading derives on purpose: a scene's page
  // dimensions are taken from its first page when it names no page format.
  function comparable(text) {
    const structure = sceneStructure(text);
    for (const element of Object.values(structure.elements || {})) delete element.pageDimensions;
    return structure;
  }

  async function iteration(round) {
    const engine = createEngine(undefined, 'cpu');
    let events = 0;
    try {
      const scene = engine.createScene();
      const page = engine.create('page');
      engine.setWidth(page, 1000);
      engine.setHeight(page, 1000);
      engine.appendChild(scene, page);
      for (let i = 0; i < 50; i++) {
        const graphic = engine.create('graphic');
        engine.setShape(graphic, engine.createShape(i % 2 ? 'rect' : 'ellipse'));
        engine.setFill(graphic, engine.createFill('color'));
        engine.setPositionX(graphic, (i % 10) * 100);
        engine.setPositionY(graphic, Math.floor(i / 10) * 100);
        engine.setWidth(graphic, 90);
        engine.setHeight(graphic, 90);
        engine.appendChild(page, graphic);
      }
      engine.update();
      const subscription = engine.subscribe([page], (changes) => { events += changes.length; });
      engine.setWidth(page, 1000 + (round % 7));
      engine.update();
      const text = await engine.saveSceneToString(scene);
      const second = createEngine(undefined, 'cpu');
      try {
        const loaded = await second.loadSceneFromString(text);
        const again = await second.saveSceneToString(loaded);
        if (!isDeepStrictEqual(comparable(again), comparable(text))) {
          throw new Error('the loaded scene differs from the saved one');
        }
      } finally {
        second.dispose();
      }
      engine.unsubscribe(subscription);
    } finally {
      engine.dispose();
    }
    return events;
  }

  (async () => {
    const end = Date.now() + workerData.millis;
    let iterations = 0;
    let errors = 0;
    let firstError = null;
    while (Date.now() < end || iterations === 0) {
      try {
        await iteration(iterations);
      } catch (error) {
        errors++;
        firstError ??= String(error && error.stack || error);
      }
      iterations++;
      if (iterations % 5 === 0) parentPort.postMessage({ progress: 5, heap: process.memoryUsage().heapTotal });
    }
    parentPort.postMessage({ progress: iterations % 5, heap: 0, done: true, iterations, errors, firstError });
  })();
`;

// Least-squares slope of y over x.
function slope(points) {
  const n = points.length;
  if (n < 2) return NaN;
  const mx = points.reduce((s, p) => s + p.x, 0) / n;
  const my = points.reduce((s, p) => s + p.y, 0) / n;
  let num = 0;
  let den = 0;
  for (const p of points) {
    num += (p.x - mx) * (p.y - my);
    den += (p.x - mx) ** 2;
  }
  return den === 0 ? NaN : num / den;
}

// Runs the workers and resolves with { iterations, errors, exits, firstError,
// slopeAll, slopeSecondHalf, nativeSlopeAll, nativeSlopeSecondHalf, rssMB }
// (slopes in MB per 1,000 iterations; the native ones leave out the
// JavaScript heaps).
function runStress({ workers = 8, seconds = 60, sampleMs = 1000 } = {}) {
  const root = path.join(__dirname, '..');
  const workerData = {
    module: path.join(root, 'index.js'),
    support: path.join(root, 'bindings', 'node', 'tests', 'support.js'),
    millis: seconds * 1000,
  };
  let total = 0;
  const samples = [];
  const workerHeaps = new Map();
  const sample = () => {
    const usage = process.memoryUsage();
    let heaps = usage.heapTotal;
    for (const heap of workerHeaps.values()) heaps += heap;
    samples.push({ x: total / 1000, y: usage.rss / 2 ** 20, native: (usage.rss - heaps) / 2 ** 20, t: Date.now() });
  };
  const timer = setInterval(sample, sampleMs);
  const runs = Array.from({ length: workers }, (_, index) => new Promise((resolve) => {
    const worker = new Worker(workerSource, { eval: true, workerData });
    let result = { iterations: 0, errors: 0, firstError: null };
    worker.on('message', (message) => {
      total += message.progress;
      workerHeaps.set(index, message.heap);
      if (message.done) result = message;
    });
    worker.on('error', (error) => { result.errors++; result.firstError ??= String(error && error.stack || error); });
    worker.on('exit', (code) => resolve({ ...result, code }));
  }));
  return Promise.all(runs).then((results) => {
    // Samples are taken while the workers run: once they have exited, their
    // heaps are gone and the resident size drops.
    clearInterval(timer);
    const start = samples.length ? samples[0].t : 0;
    const half = samples.filter((s) => s.t - start >= (seconds * 1000) / 2);
    const native = (points) => points.map((p) => ({ x: p.x, y: p.native }));
    return {
      iterations: results.reduce((s, r) => s + r.iterations, 0),
      errors: results.reduce((s, r) => s + r.errors, 0),
      exits: results.map((r) => r.code),
      firstError: results.map((r) => r.firstError).find((e) => e) || null,
      slopeAll: slope(samples),
      slopeSecondHalf: slope(half),
      nativeSlopeAll: slope(native(samples)),
      nativeSlopeSecondHalf: slope(native(half)),
      rssMB: samples.length ? samples[samples.length - 1].y : NaN,
      rssAfterExitMB: process.memoryUsage().rss / 2 ** 20,
    };
  });
}

module.exports = { runStress };

if (require.main === module) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const at = args.indexOf(`--${name}`);
    return at >= 0 ? Number(args[at + 1]) : fallback;
  };
  const workers = option('workers', 8);
  const seconds = option('seconds', 600);
  console.log(`${workers} workers for ${seconds} s`);
  runStress({ workers, seconds }).then((r) => {
    console.log(`iterations ${r.iterations}`);
    console.log(`errors ${r.errors}${r.firstError ? `: ${r.firstError}` : ''}`);
    console.log(`worker exit codes ${r.exits.join(' ')}`);
    console.log(`resident ${r.rssMB.toFixed(1)} MB at the last sample, ${r.rssAfterExitMB.toFixed(1)} MB after the workers exited`);
    console.log(`resident-memory slope ${r.slopeAll.toFixed(3)} MB per 1,000 iterations (whole run), ` +
                `${r.slopeSecondHalf.toFixed(3)} (second half)`);
    console.log(`without the JavaScript heaps ${r.nativeSlopeAll.toFixed(3)} (whole run), ` +
                `${r.nativeSlopeSecondHalf.toFixed(3)} (second half)`);
    process.exitCode = r.errors === 0 && r.exits.every((c) => c === 0) ? 0 : 1;
  });
}
