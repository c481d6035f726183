// A document saved, loaded and saved again gives the bytes that were
// loaded, at the first round: the load holds the blocks, and the selection,
// in the order of the engine that wrote the document, so that the second
// save lists them as the first did (a load that held them in the
// document's order flipped them with every round). Seeded random scenes
// built through the module (random_scenes.js), each with a few blocks
// selected, loaded into a fresh engine, into the engine that built them
// (which holds a scene and its history) and after every step was undone and
// redone; their archives, and block sets of their pages. And an undo of a
// random edit, in the engine that built such a scene and in one that loaded
// it, saves the bytes saved before the edit, a redo those after it.
//
// Test seconds: 10
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod } = require('./support.js');
const { buildScene, configure, pumped } = require('./random_scenes.js');
const { readZipEntries } = require('./zip_files.js');
const { generator } = require('./history_walk.js');

// Seeds and their lengths in calls.
const SEEDS = [[11, 120], [12, 160], [13, 200]];

function engineFor(t) {
  const engine = mod.createEngine('', 'cpu');
  t.after(() => engine.dispose());
  configure(engine);
  return engine;
}

async function value(engine, promise, what) {
  const outcome = await pumped(engine, promise);
  if (outcome.error) assert.fail(`${what}: ${outcome.error.message}`);
  return outcome.value;
}

// The random scene of `seed` with three of its blocks selected one after the
// other (a document lists them the one selected last first), every block
// stopped (whether a block plays is no part of its document), and a last
// undo step, in `engine`.
function builtScene(engine, seed, steps) {
  const { scene } = buildScene(engine, seed, steps);
  for (const block of engine.findAll()) {
    if (engine.findAllProperties(block).includes('playback/playing')) engine.setBool(block, 'playback/playing', false);
  }
  const selectable = engine.findAll().filter((block) => engine.isValid(block) && engine.hasParent(block) &&
    /graphic|text|group|page/.test(engine.getType(block)));
  for (const block of selectable.filter((_, i) => i % 3 === 1).slice(0, 3)) engine.setSelected(block, true);
  engine.addUndoStep();
  engine.update();
  return { engine, scene };
}

// The JSON text inside a string document, for a message.
function text(saved) {
  return saved.startsWith('QOR1') ? Buffer.from(saved.slice(4), 'base64').toString('utf8') : saved;
}

function assertSameBytes(actual, expected, what) {
  if (actual === expected) return;
  const a = text(actual);
  const b = text(expected);
  let i = 0;
  while (i < a.length && a[i] === b[i]) ++i;
  assert.fail(`${what}: the second save differs at ${i}: ${JSON.stringify(a.slice(Math.max(0, i - 100), i + 60))}\n` +
    `  not ${JSON.stringify(b.slice(Math.max(0, i - 100), i + 60))}`);
}

// Loads `saved` into `engine` and saves the scene it gives.
async function loadAndSave(engine, saved) {
  const scene = await value(engine, engine.loadSceneFromString(saved, true), 'the load');
  engine.update();
  return value(engine, engine.saveSceneToString(scene), 'the save of the loaded scene');
}

// The archive's bytes with each entry's modification time and date, the
// time of the save, set to zero (local headers and central directory).
function withoutTimes(bytes) {
  const data = Buffer.from(bytes);
  let end = data.length - 22;
  while (end >= 0 && data.readUInt32LE(end) !== 0x06054b50) end -= 1;
  let at = data.readUInt32LE(end + 16);
  for (let i = data.readUInt16LE(end + 10); i > 0; --i) {
    data.writeUInt32LE(0, at + 12);
    data.writeUInt32LE(0, data.readUInt32LE(at + 42) + 10);
    at += 46 + data.readUInt16LE(at + 28) + data.readUInt16LE(at + 30) + data.readUInt16LE(at + 32);
  }
  return data;
}

// The scene of each seed, built once for its two tests: the test of its
// archive and block sets, which only saves it, runs first; the test that
// walks its history and loads into its engine runs last and disposes it.
const shared = new Map();
test.after(() => {
  for (const { engine } of shared.values()) engine.dispose();
});
function sharedScene(seed, steps) {
  if (!shared.has(seed)) {
    const engine = mod.createEngine('', 'cpu');
    configure(engine);
    shared.set(seed, builtScene(engine, seed, steps));
  }
  return shared.get(seed);
}

for (const [seed, steps] of SEEDS) {
  test(`the archive and the block sets of the scene of seed ${seed} save alike once loaded`, async (t) => {
    const { engine, scene } = sharedScene(seed, steps);
    const archive = await value(engine, engine.saveSceneToArchive(scene), 'the archive');
    const other = engineFor(t);
    const url = other.createBuffer();
    other.setBufferData(url, 0, new Uint8Array(archive));
    const loaded = await value(other, other.loadSceneFromArchiveURL(url, true), 'the archive load');
    other.update();
    const again = await value(other, other.saveSceneToArchive(loaded), 'the second archive');
    assert.deepEqual(readZipEntries(again).map((entry) => entry.name), readZipEntries(archive).map((entry) => entry.name));
    assert.ok(withoutTimes(again).equals(withoutTimes(archive)), 'the second archive holds the bytes of the first, but for the times of the save');

    // The pages of the scene as a block set, from the engine that built it
    // and from a fresh engine that loaded its document.
    const saved = await value(engine, engine.saveSceneToString(scene), 'the scene');
    const fresh = engineFor(t);
    await value(fresh, fresh.loadSceneFromString(saved, true), 'the load');
    fresh.update();
    const pages = engine.findByType('page').filter((page) => engine.isValid(page) && engine.hasParent(page));
    assert.deepEqual(fresh.findByType('page').filter((page) => fresh.hasParent(page)), pages);
    const blocks = await value(engine, engine.saveBlocksToString(pages), 'the block set');
    assertSameBytes(await value(fresh, fresh.saveBlocksToString(pages), 'the loaded block set'), blocks, 'the block set');
  });

  test(`the scene of seed ${seed} saves the bytes it was loaded from, in a fresh engine, in the engine that built it and after its history was walked`, async (t) => {
    const { engine, scene } = sharedScene(seed, steps);
    t.after(() => {
      shared.delete(seed);
      engine.dispose();
    });
    const saved = await value(engine, engine.saveSceneToString(scene), 'the first save');
    assert.ok(JSON.parse(text(saved)).selected.length > 1, 'the document lists a selection of several blocks');

    assertSameBytes(await loadAndSave(engineFor(t), saved), saved, 'a fresh engine');

    // Undo every step, redo them all: the scene that is then saved goes the
    // same round.
    while (engine.canUndo()) {
      engine.undo();
      engine.update();
    }
    while (engine.canRedo()) {
      engine.redo();
      engine.update();
    }
    const walked = await value(engine, engine.saveSceneToString(engine.findByType('scene')[0]), 'the walked save');
    assertSameBytes(await loadAndSave(engineFor(t), walked), walked, 'a fresh engine, after undo and redo');

    // The engine that built the scene holds it and its history; the load
    // replaces them.
    assertSameBytes(await loadAndSave(engine, saved), saved, 'the engine that built the scene');
  });
}

// One random edit of the scene through the module: a move, a name, a new
// graphic, a removal, a reorder among siblings or a selection.
function randomEdit(engine, random) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const placed = engine.findAll().filter((block) => engine.isValid(block) && engine.hasParent(block) &&
    /graphic|text|group|audio|track/.test(engine.getType(block)));
  const which = random();
  if (placed.length === 0 || which < 0.15) {
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    engine.setFill(graphic, engine.createFill('color'));
    engine.appendChild(pick(engine.findByType('page').filter((page) => engine.hasParent(page))), graphic);
  } else if (which < 0.45) {
    engine.setPositionX(pick(placed), Math.floor(random() * 500));
  } else if (which < 0.6) {
    engine.setName(pick(placed), `edited ${Math.floor(random() * 1000)}`);
  } else if (which < 0.7) {
    engine.destroy(pick(placed));
  } else if (which < 0.85) {
    const parent = engine.getParent(pick(placed));
    const children = engine.getChildren(parent);
    engine.insertChild(parent, pick(children), Math.floor(random() * children.length));
  } else {
    engine.setSelected(pick(placed), random() < 0.7);
  }
}

// Seeds of the scenes, of their edits, and their lengths in calls.
const EDIT_SEEDS = [[21, 5, 120], [22, 6, 160], [23, 7, 90]];

for (const [seed, editSeed, steps] of EDIT_SEEDS) {
  test(`an undo after an edit of the scene of seed ${seed} saves the bytes saved before the edit, a redo those after it, built and loaded`, async (t) => {
    const { engine: built, scene } = builtScene(engineFor(t), seed, steps);
    const saved = await value(built, built.saveSceneToString(scene), 'the first save');
    const loaded = engineFor(t);
    const loadedScene = await value(loaded, loaded.loadSceneFromString(saved, true), 'the load');
    loaded.update();
    loaded.addUndoStep();
    for (const [name, engine, sceneOf] of [['built', built, scene], ['loaded', loaded, loadedScene]]) {
      const random = generator(editSeed);
      const save = (what) => value(engine, engine.saveSceneToString(sceneOf), what);
      // The scene before each edit but the first is the one its redo gave
      // back: the save after that redo.
      let before = await save('the save before the edit');
      for (let edit = 0; edit < 8; ++edit) {
        randomEdit(engine, random);
        engine.addUndoStep();
        engine.update();
        const after = await save('the save after the edit');
        engine.undo();
        engine.update();
        assertSameBytes(await save('the save after the undo'), before, `the ${name} scene, undo of edit ${edit}`);
        engine.redo();
        engine.update();
        before = await save('the save after the redo');
        assertSameBytes(before, after, `the ${name} scene, redo of edit ${edit}`);
      }
    }
  });
}
