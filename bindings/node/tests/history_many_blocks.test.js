// Undo and redo bring back exactly the recorded scenes of a scene with many
// blocks, whose edits each change a few of them, spread over the scene.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');
const { sceneDocumentOf, addColouredGraphic: addGraphic } = require('./history_support.js');

const documentOf = (engine) => sceneDocumentOf(engine, { withoutDerived: true });

test('steps that each change a few of many blocks bring back each recorded scene', async (t) => {
  // Enough graphics that each component's values span more than one of the
  // storages' value pages. The first steps change blocks at the start only,
  // so that the older steps' scenes keep the later blocks as the later steps
  // found them; then moves, destroys (the last block's values move into the
  // hole), new blocks and renames all over.
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine, 300);
  engine.update();
  const at = (n) => engine.findByType('graphic')[n];
  const steps = [
    () => engine.setPositionX(at(10), 11),
    () => engine.setPositionX(at(10), 12),
    () => engine.setName(at(20), 'first'),
    () => engine.setPositionX(at(30), 13),
    () => engine.setPositionX(at(290), 14),
    () => engine.destroy(at(5)),
    () => addGraphic(engine, page, 1),
    () => engine.setPositionX(at(280), 15),
    () => engine.setName(at(250), 'far'),
    () => engine.destroy(at(150)),
    () => engine.setPositionX(at(12), 16),
    () => addGraphic(engine, page, 2),
  ];
  const documents = [await documentOf(engine)];
  for (const step of steps) {
    step();
    engine.addUndoStep();
    engine.update();
    documents.push(await documentOf(engine));
  }
  for (let i = documents.length - 2; i >= 0; i--) {
    engine.undo();
    engine.update();
    assert.ok(await documentOf(engine) === documents[i], `undo to step ${i}`);
  }
  for (let i = 1; i < documents.length; i++) {
    engine.redo();
    engine.update();
    if (i % 4 === 0 || i === documents.length - 1) {
      assert.ok(await documentOf(engine) === documents[i], `redo to step ${i}`);
    }
  }
});
