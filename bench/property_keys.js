// Cost of reading and writing a property by key against the dedicated
// method for the same value: getFloat(b, "opacity") vs getOpacity(b),
// setFloat vs setOpacity, and findAllProperties on a graphic. Prints
// nanoseconds per call and the by-key/dedicated ratio (the by-key forms are
// meant to stay within 1.5x).
//
//   node bench/property_keys.js [--calls 200000]
//
// Loads the module as index.js does (VANTOR_MODULE picks another build).
'use strict';
const path = require('node:path');
const { createEngine } = require(path.join(__dirname, '..', 'index.js'));

const argument = (name, fallback) => {
  const index = process.argv.indexOf(name);
  return index >= 0 ? Number(process.argv[index + 1]) : fallback;
};
const calls = argument('--calls', 200000);

// One run of `calls` calls, in nanoseconds per call.
function run(fn) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < calls; ++i) fn(i);
  return Number(process.hrtime.bigint() - start) / calls;
}

// The best of `runs` runs of each of two functions, their runs taken in
// turn so that both see the same load of the machine.
function measurePair(first, second, runs = 9) {
  let bestFirst = Infinity;
  let bestSecond = Infinity;
  for (let r = 0; r < runs; ++r) {
    bestFirst = Math.min(bestFirst, run(first));
    bestSecond = Math.min(bestSecond, run(second));
  }
  return [bestFirst, bestSecond];
}

function measure(fn) {
  let best = Infinity;
  for (let r = 0; r < 5; ++r) best = Math.min(best, run(fn));
  return best;
}

const engine = createEngine(undefined, 'cpu');
const scene = engine.createScene();
const page = engine.create('page');
engine.appendChild(scene, page);
const block = engine.create('graphic');
engine.appendChild(page, block);
engine.update();

const values = [0.25, 0.5];
const rows = [
  ['read', ...measurePair(() => engine.getFloat(block, 'opacity'), () => engine.getOpacity(block))],
  ['write', ...measurePair((i) => engine.setFloat(block, 'opacity', values[i & 1]),
    (i) => engine.setOpacity(block, values[i & 1]))],
];
for (const [what, byKey, dedicated] of rows) {
  console.log(`${what}: by key ${byKey.toFixed(0)} ns, dedicated ${dedicated.toFixed(0)} ns, ratio ${(byKey / dedicated).toFixed(2)}`);
}
const listing = measure(() => engine.findAllProperties(block));
console.log(`findAllProperties on a graphic: ${(listing / 1000).toFixed(1)} us (${engine.findAllProperties(block).length} keys)`);
engine.dispose();
