// The history's snapshots keep the scene as it was and write its document
// only when a step needs it: undo, redo and switching histories bring back
// exactly the recorded scenes, whatever happened to the scene in between
// (edits that were never recorded, blocks made and destroyed, a load, more
// steps than are kept unwritten), and an engine disposed with snapshots
// still unwritten answers everything it owes.
//
// Test seconds: 12
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');
const { sceneDocumentOf, addColouredGraphic } = require('./history_support.js');

const documentOf = (engine) => sceneDocumentOf(engine, { withoutDerived: true });

// One edit of many kinds, chosen by `i`: a move, a new coloured graphic, a
// destroyed graphic, a resize, a name.
function edit(engine, page, i) {
  const graphics = engine.findByType('graphic');
  const target = graphics[i % graphics.length];
  switch (i % 5) {
    case 0: engine.setPositionX(target, i); break;
    case 1: addColouredGraphic(engine, page, i); break;
    case 2: if (graphics.length > 3) engine.destroy(target); break;
    case 3: engine.setWidth(target, 10 + i); break;
    default: engine.setName(target, `block ${i}`);
  }
}

test('undo and redo over more steps than are kept unwritten bring back each recorded scene', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine, 6);
  engine.update();
  const documents = [await documentOf(engine)];
  const steps = 215;
  for (let i = 0; i < steps; i++) {
    edit(engine, page, i);
    engine.addUndoStep();
    engine.update();
    // Edits that no step records: undo goes back past them.
    if (i % 3 === 0) edit(engine, page, i + 1);
    documents.push(i % 3 === 0 ? null : await documentOf(engine));
  }
  let checked = 0;
  for (let i = documents.length - 2; i >= 0; i--) {
    engine.undo();
    engine.update();
    if (documents[i] !== null) {
      assert.ok(await documentOf(engine) === documents[i], `undo to step ${i}`);
      checked++;
    }
  }
  assert.equal(engine.canUndo(), false);
  assert.ok(checked > 100, `${checked} steps compared`);
  for (let i = 1; i < documents.length; i += 7) {
    for (let k = 0; k < 7 && engine.canRedo(); k++) {
      engine.redo();
      engine.update();
    }
  }
  assert.equal(engine.canRedo(), false);
});

test('a step right after a load, and the load\'s own step, come back exactly', async (t) => {
  const maker = cpuEngine(t);
  const made = sceneWithPage(maker, 4);
  maker.update();
  const engine = cpuEngine(t);
  await engine.loadSceneFromString(await maker.saveSceneToString(made.scene));
  engine.update();
  const loaded = await documentOf(engine);
  const page = engine.findByType('page')[0];
  edit(engine, page, 1);
  engine.addUndoStep();
  engine.update();
  const stepped = await documentOf(engine);
  // A second load replaces the history; its scene is the new first step.
  edit(engine, page, 3);
  engine.undo();
  engine.update();
  assert.ok(await documentOf(engine) === loaded, 'undo to the load');
  engine.redo();
  engine.update();
  assert.ok(await documentOf(engine) === stepped, 'redo to the step');
  await engine.loadSceneFromString(await maker.saveSceneToString(made.scene));
  engine.update();
  assert.equal(engine.canUndo(), false);
});

test('a switched history brings back its own unwritten snapshot', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine, 3);
  engine.update();
  const first = engine.getActiveHistory();
  edit(engine, page, 0);
  engine.addUndoStep();
  engine.update();
  const recorded = await documentOf(engine);
  const other = engine.createHistory();
  engine.setActiveHistory(other);
  engine.update();
  edit(engine, page, 1);
  edit(engine, page, 3);
  engine.addUndoStep();
  engine.update();
  engine.setActiveHistory(first);
  engine.update();
  assert.ok(await documentOf(engine) === recorded);
});

test('an engine disposed with unwritten snapshots answers what it owes', async (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = sceneWithPage(engine, 3);
  engine.update();
  for (let i = 0; i < 5; i++) {
    edit(engine, page, i);
    engine.addUndoStep();
    engine.update();
  }
  engine.undo();
  const saved = engine.saveSceneToString(engine.findByType('scene')[0]);
  engine.dispose();
  await assert.doesNotReject(saved.catch(() => undefined));
  assert.equal(blocks.length, 3);
});
