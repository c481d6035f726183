// Undo and redo, switching histories and the history notifications from
// JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');
const { sceneDocumentOf } = require('./history_support.js');

function step(engine, block, x) {
  engine.setPositionX(block, x);
  engine.addUndoStep();
  engine.update();
}

test('undo and redo move between steps and keep the ids the host holds', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [block] } = sceneWithPage(engine, 1);
  engine.update();
  step(engine, block, 10);
  step(engine, block, 20);
  assert.equal(engine.canUndo(), true);
  assert.equal(engine.canRedo(), false);

  assert.equal(engine.undo(), undefined);
  assert.equal(engine.canRedo(), true, 'the undo takes its step at once');
  assert.equal(engine.getPositionX(block), 10);
  engine.update();
  assert.equal(engine.isValid(block), true);
  assert.equal(engine.getType(block), '//velmar.qor/graphic');
  assert.equal(engine.getPositionX(block), 10);
  assert.equal(engine.canRedo(), true);

  engine.redo();
  engine.update();
  assert.equal(engine.getPositionX(block), 20);
  assert.equal(engine.canRedo(), false);
});

test('edits record no step of their own: one step undoes every edit since the step before', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [block] } = sceneWithPage(engine, 1);
  engine.update();
  for (const x of [10, 20, 30]) {
    engine.setPositionX(block, x);
    engine.update();
    assert.equal(engine.canUndo(), false, `after the edit to ${x}`);
  }
  engine.addUndoStep();
  engine.update();
  engine.undo();
  assert.equal(engine.getPositionX(block), 0);
  assert.equal(engine.canUndo(), false);
  engine.redo();
  assert.equal(engine.getPositionX(block), 30);
});

test('undo steps need a scene, and only recorded steps can be removed', (t) => {
  const engine = cpuEngine(t);
  throwsEngineError(() => engine.addUndoStep(), 'No scene available.');
  throwsEngineError(() => engine.removeUndoStep(), 'No undo step available to remove.');
  assert.equal(engine.canUndo(), false);
  assert.equal(engine.undo(), undefined, 'nothing to undo is no error');

  const { blocks: [block] } = sceneWithPage(engine, 1);
  engine.update();
  step(engine, block, 10);
  step(engine, block, 20);
  engine.removeUndoStep();
  engine.removeUndoStep();
  throwsEngineError(() => engine.removeUndoStep(), 'No undo step available to remove.');
  assert.equal(engine.getPositionX(block), 20, 'removing a step leaves the scene');
});

// A step whose saved scene no longer loads (here: beyond a lowered limit
// of the document reader) throws an Error whose code names it, and the
// loop of undos while one is possible ends.
test('a step that cannot be restored throws with its error id as the code', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [block] } = sceneWithPage(engine, 1);
  engine.update();
  for (let x = 1; x <= 30; x++) step(engine, block, x);
  engine.setSettingInt('documents/maxValues', 10);
  const errors = [];
  for (let undos = 0; engine.canUndo() && undos < 40; undos++) {
    try {
      engine.undo();
    } catch (error) {
      errors.push(error);
    }
  }
  assert.equal(engine.canUndo(), false);
  assert.ok(errors.length > 0, 'the oldest steps are kept as documents, which no longer load');
  for (const error of errors) {
    assert.equal(error.code, 'EDITOR.HISTORY_STEP_NOT_RESTORED');
    assert.equal(error.message, 'The history step could not be restored: [JSON text holds more than the limit of ' +
      '10 values set by "documents/maxValues"] Received scene input is not a valid serialization. The step is ' +
      'dropped from the history and the scene stays as it was.\n');
  }
});

test('the active history is created once and switched by handle', (t) => {
  const engine = cpuEngine(t);
  const active = engine.getActiveHistory();
  assert.equal(engine.getActiveHistory(), active);
  const other = engine.createHistory();
  engine.setActiveHistory(other);
  assert.equal(engine.getActiveHistory(), other);
  assert.throws(() => engine.setActiveHistory('1'),
    (error) => error instanceof TypeError && error.message === 'History block ID expected');
  throwsEngineError(() => engine.setActiveHistory(4294967295), '4294967295 is not a valid history handle.');
});

test('history subscribers hear changes (0) before activations (1)', async (t) => {
  const engine = cpuEngine(t);
  const { blocks: [block] } = sceneWithPage(engine, 1);
  engine.update();
  step(engine, block, 10);
  const kinds = [];
  const id = engine.subscribeToHistoryWithKind((kind) => kinds.push(kind));
  assert.equal(typeof id, 'number');
  engine.setActiveHistory(engine.getActiveHistory());
  engine.removeUndoStep();
  engine.update();
  await waitFor(() => kinds.length >= 2);
  assert.deepEqual(kinds, [0, 1]);
  assert.throws(() => engine.subscribeToHistoryWithKind(1),
    (error) => error instanceof TypeError && error.message === 'Callback expected');
});

const documentOf = (engine) => sceneDocumentOf(engine);

// Steps of a scene whose document runs to megabytes (many compressed
// blocks per snapshot): each undo and redo brings back exactly the scene
// of its step, also the first step of a loaded scene.
test('undo and redo bring back exactly the scenes of large steps, from the first step of a load on', async (t) => {
  const maker = cpuEngine(t);
  const { scene, blocks } = sceneWithPage(maker, 300);
  maker.update();
  const loaded = cpuEngine(t);
  await loaded.loadSceneFromString(await maker.saveSceneToString(scene));
  // The load's step is taken in the next update, with the edits made before.
  loaded.update();
  const graphics = loaded.findByType('graphic');
  const documents = [await documentOf(loaded)];
  for (const x of [11, 22, 33]) {
    step(loaded, graphics[x], x);
    documents.push(await documentOf(loaded));
  }
  assert.ok(documents[0].length > 1e6, `a document of ${documents[0].length} characters`);
  for (let i = documents.length - 2; i >= 0; i--) {
    loaded.undo();
    loaded.update();
    assert.ok(await documentOf(loaded) === documents[i], `undo to step ${i}`);
  }
  assert.equal(loaded.canUndo(), false);
  for (let i = 1; i < documents.length; i++) {
    loaded.redo();
    loaded.update();
    assert.ok(await documentOf(loaded) === documents[i], `redo to step ${i}`);
  }
  assert.equal(blocks.length, 300);
});
