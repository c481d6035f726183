// The trees of bench/hostile_inputs.js that the block methods build call by
// call: a graphic grouped thousands of times and exported, on the main
// thread and in a worker thread (whose stack is a few megabytes), the
// updates of such a tree, a chain of groups filled to its page, a scene of
// more blocks than a load makes, saved and opened again, and one of tens of
// thousands of pages.
'use strict';
const { Worker } = require('node:worker_threads');

const { pump } = require('..');

// Promises of the engine settle during update().
const pumped = (engine, promise) => pump(engine, promise, 5);

const refusedAt = (what, count, error) => `${what} refused after ${count}: ${String(error.message).trim().slice(0, 90)}`;

// Saves the scene and loads it in a second engine: `parts` and what the
// load said, joined. Both engines are disposed.
async function reopened(createEngine, engine, scene, parts) {
  const text = await pumped(engine, engine.saveSceneToString(scene));
  const other = createEngine('', 'cpu');
  try {
    await pumped(other, other.loadSceneFromString(text));
    parts.push('loaded again');
  } catch (error) {
    parts.push(`load refused: ${String(error.message).trim().slice(0, 110)}`);
  }
  other.dispose();
  engine.dispose();
  return parts.join('; ');
}

// Groups a graphic `levels` times (or until a group is refused), exports
// the page as a PNG and saves the scene to load it in a second engine.
async function nestedGroups(createEngine, levels) {
  const engine = createEngine('', 'cpu');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 100);
  engine.setHeight(page, 100);
  engine.appendChild(scene, page);
  let top = engine.create('graphic');
  engine.setShape(top, engine.createShape('rect'));
  engine.setFill(top, engine.createFill('color'));
  engine.appendChild(page, top);
  const parts = [];
  let made = 0;
  try {
    for (; made < levels; made++) top = engine.group([top]);
    parts.push(`${made} groups`);
  } catch (error) {
    parts.push(refusedAt('group', made, error));
  }
  const png = await pumped(engine, engine.exportToBuffer(page, 'image/png'));
  parts.push(`PNG of ${png.length} bytes`);
  return reopened(createEngine, engine, scene, parts);
}

// nestedGroups in a worker thread of Node's default stack.
function nestedGroupsInWorker(levels) {
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const { nestedGroups } = require(workerData.bench);
    nestedGroups(require(workerData.module).createEngine, workerData.levels).then((outcome) => parentPort.postMessage(outcome));
  `;
  return new Promise((resolve, reject) => {
    const worker = new Worker(source, {
      eval: true,
      workerData: { bench: __filename, module: require.resolve('..'), levels },
    });
    let outcome = 'no answer';
    worker.on('message', (message) => { outcome = message; });
    worker.on('error', reject);
    worker.on('exit', () => resolve(`in a worker: ${outcome}`));
  });
}

// `graphics` graphics with a fill and a shape each (3 blocks a graphic)
// on one page, saved and opened in a second engine.
async function manyGraphics(createEngine, graphics) {
  const engine = createEngine('', 'cpu');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const parts = [];
  let made = 0;
  try {
    for (; made < graphics; made++) {
      const graphic = engine.create('graphic');
      engine.setShape(graphic, engine.createShape('rect'));
      engine.setFill(graphic, engine.createFill('color'));
      engine.appendChild(page, graphic);
    }
    parts.push(`${made} graphics`);
  } catch (error) {
    parts.push(refusedAt('graphic', made, error));
  }
  return reopened(createEngine, engine, scene, parts);
}

// Groups a graphic `levels` times, then times the first update and the
// mean of `edits` edits (the graphic's opacity, the top group's place),
// each followed by an update.
function nestedGroupUpdates(createEngine, levels, edits = 20) {
  const engine = createEngine('', 'cpu');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const graphic = engine.create('graphic');
  engine.appendChild(page, graphic);
  let top = graphic;
  for (let i = 0; i < levels; i++) top = engine.group([top]);
  const since = (start) => Number(process.hrtime.bigint() - start) / 1e6;
  let start = process.hrtime.bigint();
  engine.update();
  const first = since(start);
  start = process.hrtime.bigint();
  for (let i = 0; i < edits; i++) {
    engine.setFloat(graphic, 'opacity', 0.25 + (i % 50) / 100);
    engine.setPositionX(top, i);
    engine.update();
  }
  const each = since(start) / edits;
  engine.dispose();
  return `${levels} groups: first update ${first.toFixed(1)} ms, an edit and its update ${each.toFixed(1)} ms`;
}

// A chain of `levels` groups, each holding the one below and a rectangle of
// its own (none of them at the page's origin), filled to its page: the time
// of fillParent on the top group.
function filledChain(createEngine, levels) {
  const engine = createEngine('', 'cpu');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 100);
  engine.setHeight(page, 100);
  engine.appendChild(scene, page);
  const rectangle = (x) => {
    const block = engine.create('graphic');
    engine.setShape(block, engine.createShape('rect'));
    engine.appendChild(page, block);
    engine.setPositionX(block, x);
    engine.setPositionY(block, 1 + (x % 5));
    engine.setWidth(block, 10);
    engine.setHeight(block, 10);
    return block;
  };
  let top = rectangle(1);
  const parts = [];
  let made = 0;
  try {
    for (; made < levels; made++) top = engine.group([top, rectangle(1 + (made % 7))]);
    parts.push(`${made} groups`);
  } catch (error) {
    parts.push(refusedAt('group', made, error));
  }
  engine.update();
  const start = process.hrtime.bigint();
  engine.fillParent(top);
  parts.push(`fillParent ${(Number(process.hrtime.bigint() - start) / 1e6).toFixed(1)} ms`);
  engine.dispose();
  return parts.join('; ');
}

// `pages` named pages of a scene in the free layout (each placed beside the
// others at its first update): the time to build them with the two updates
// after, of one page's edit and update, of a compressed save and of its load
// into a second engine.
async function manyPages(createEngine, pages) {
  const engine = createEngine('', 'cpu');
  engine.setSettingInt('documents/maxBlocks', 4 * pages + 100);
  const scene = engine.createScene();
  const since = (start) => `${(Number(process.hrtime.bigint() - start) / 1e9).toFixed(2)} s`;
  const parts = [];
  let start = process.hrtime.bigint();
  let last = 0;
  for (let i = 0; i < pages; i++) {
    last = engine.create('page');
    engine.setWidth(last, 100);
    engine.setHeight(last, 100);
    engine.setName(last, `Page of the order ${i}`);
    engine.appendChild(scene, last);
  }
  engine.update();
  engine.update();
  parts.push(`${pages} pages built in ${since(start)}`);
  start = process.hrtime.bigint();
  engine.setWidth(last, 120);
  engine.update();
  parts.push(`an edit ${since(start)}`);
  start = process.hrtime.bigint();
  const text = await pumped(engine, engine.saveSceneToString(scene, { compression: { format: 1, level: 1 } }));
  parts.push(`saved in ${since(start)} (${(text.length / 1e6).toFixed(1)} MB)`);
  engine.dispose();
  const other = createEngine('', 'cpu');
  other.setSettingInt('documents/maxBlocks', 4 * pages + 100);
  start = process.hrtime.bigint();
  try {
    await pumped(other, other.loadSceneFromString(text));
    parts.push(`loaded in ${since(start)}`);
  } catch (error) {
    parts.push(`load refused: ${String(error.message).trim().slice(0, 110)}`);
  }
  other.dispose();
  return parts.join('; ');
}

const createEngine = (...args) => require('..').createEngine(...args);

module.exports = {
  nestedGroups,
  cases: {
    'groups-7000': () => nestedGroups(createEngine, 7000),
    'groups-4000-worker': () => nestedGroupsInWorker(4000),
    'groups-4000-updates': () => nestedGroupUpdates(createEngine, 4000),
    'graphics-33400': () => manyGraphics(createEngine, 33400),
    'groups-4000-fill-parent': () => filledChain(createEngine, 4000),
    'pages-33331': () => manyPages(createEngine, 33331),
  },
};
