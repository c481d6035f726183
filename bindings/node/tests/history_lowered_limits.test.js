// Undo, redo and history switches under limits lowered after a step was
// recorded: a step comes back exactly when a load of its document would
// take it, refused with the load's own reason otherwise, the scene staying
// as it was and saving still.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { parsedDocument, valuesOf } = require('./document_values.js');
const { sceneWithPage } = require('./blocks_support.js');
const { sceneDocumentOf, graphicIn } = require('./history_support.js');

// Each case adds content to the page that a load refuses once the setting
// is lowered to what `limit` gives for the scene without it (a document of
// that scene still loads). The content's blocks are returned, to be
// destroyed again.
const cases = [
  ['effects/maxPerBlock', () => 1, (engine, page) => {
    const graphic = graphicIn(engine, page);
    for (let i = 0; i < 3; i++) engine.appendEffect(graphic, engine.createEffect('pixelize'));
    return [graphic];
  }],
  ['text/maxNameLength', () => 10, (engine, page) => {
    const graphic = graphicIn(engine, page);
    engine.setName(graphic, 'n'.repeat(50));
    return [graphic];
  }],
  ['shapes/maxPathLength', () => 10, (engine, page) => {
    const graphic = engine.create('graphic');
    const shape = engine.createShape('vector_path');
    engine.setString(shape, 'shape/vector_path/path', 'M 0 0 L 10 10 L 20 0 L 30 10 L 40 0 Z');
    engine.setShape(graphic, shape);
    engine.appendChild(page, graphic);
    return [graphic];
  }],
  ['text/maxLength', () => 5, (engine, page) => {
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.replaceText(text, 'longer than five');
    return [text];
  }],
  ['documents/maxBlocks', (without) => parsedDocument(without).designElements.length, (engine, page) => {
    return Array.from({ length: 5 }, () => graphicIn(engine, page));
  }],
  ['documents/maxHierarchyDepth', () => 3, (engine, page) => {
    let block = graphicIn(engine, page);
    for (let i = 0; i < 4; i++) block = engine.group([block]);
    return [block];
  }],
  ['documents/maxListLength', () => 2, (engine, page) => {
    const graphic = graphicIn(engine, page);
    engine.setStrokeEnabled(graphic, true);
    engine.setStrokeDashArray(graphic, [1, 2, 3, 4, 5, 6]);
    return [graphic];
  }],
  ['documents/maxValues', (without) => valuesOf(parsedDocument(without)), (engine, page) => {
    return Array.from({ length: 3 }, () => graphicIn(engine, page));
  }],
];

// A scene whose first step is an empty page and whose second (current)
// step holds the case's content; the content's blocks and the document of
// that step.
async function sceneWithContentStep(engine, make) {
  const { scene, page } = sceneWithPage(engine);
  engine.update();
  engine.addUndoStep();
  engine.update();
  const content = make(engine, page);
  engine.update();
  engine.addUndoStep();
  engine.update();
  return { scene, page, content, withContent: await engine.saveSceneToString(scene) };
}

// Takes the content away and records that as a step; the document of it.
async function stepWithout(engine, scene, content) {
  for (const block of content) engine.destroy(block);
  engine.update();
  engine.addUndoStep();
  engine.update();
  return engine.saveSceneToString(scene);
}

// Why a load of `document` fails under the setting lowered to `value`, as
// a cause of another error gives it (without its final period), in an
// engine of its own.
async function loadRefusal(t, document, key, value) {
  const reader = cpuEngine(t);
  reader.setSettingInt(key, value);
  const error = await reader.loadSceneFromString(document).then(() => null, (failure) => failure);
  assert.ok(error, `a load of the step's document under ${key} = ${value} is refused`);
  return error.message.replace(/\.?\n$/, '');
}

// The scene stays as it was, and it still saves and loads.
async function assertSceneKept(engine, t, before) {
  assert.equal(await sceneDocumentOf(engine), before);
  const saved = await engine.saveSceneToString(engine.findByType('scene')[0]);
  await cpuEngine(t).loadSceneFromString(saved);
}

const restored = (reason) => `The history step could not be restored: ${reason}. ` +
  'The step is dropped from the history and the scene stays as it was.\n';

for (const [key, limitFor, make] of cases) {
  test(`an undo to a step beyond a lowered "${key}" is refused with the load's reason`, async (t) => {
    const engine = cpuEngine(t);
    const { scene, page, content, withContent } = await sceneWithContentStep(engine, make);
    const without = await stepWithout(engine, scene, content);
    const limit = limitFor(without);
    // An edit since the last step, which the refusal keeps.
    engine.setName(page, 'edit');
    engine.update();
    engine.setSettingInt(key, limit);
    const reason = await loadRefusal(t, withContent, key, limit);
    const before = await sceneDocumentOf(engine);
    assert.throws(() => engine.undo(), (error) => error.code === 'EDITOR.HISTORY_STEP_NOT_RESTORED' &&
      error.message === restored(reason));
    await assertSceneKept(engine, t, before);
    // The refused step is gone: the next undo reaches the empty page.
    assert.equal(engine.canRedo(), false);
    engine.undo();
    assert.deepEqual(engine.getChildren(engine.findByType('page')[0]), []);
  });

  test(`a redo to a step beyond a lowered "${key}" is refused with the load's reason`, async (t) => {
    const engine = cpuEngine(t);
    const { withContent } = await sceneWithContentStep(engine, make);
    engine.undo();
    const empty = await engine.saveSceneToString(engine.findByType('scene')[0]);
    const limit = limitFor(empty);
    engine.setSettingInt(key, limit);
    const reason = await loadRefusal(t, withContent, key, limit);
    const before = await sceneDocumentOf(engine);
    assert.throws(() => engine.redo(), (error) => error.code === 'EDITOR.HISTORY_STEP_NOT_RESTORED' &&
      error.message === restored(reason));
    await assertSceneKept(engine, t, before);
    assert.equal(engine.canRedo(), false);
  });

  test(`a switch to a history whose step is beyond a lowered "${key}" is refused and changes nothing`, async (t) => {
    const engine = cpuEngine(t);
    const { scene, content, withContent } = await sceneWithContentStep(engine, make);
    const first = engine.getActiveHistory();
    const second = engine.createHistory();
    engine.setActiveHistory(second);
    engine.update();
    const without = await stepWithout(engine, scene, content);
    const limit = limitFor(without);
    const defaultLimit = engine.getSettingInt(key);
    engine.setSettingInt(key, limit);
    const reason = await loadRefusal(t, withContent, key, limit);
    const before = await sceneDocumentOf(engine);
    assert.throws(() => engine.setActiveHistory(first), (error) => error.code === 'EDITOR.HISTORY_NOT_ACTIVATED' &&
      error.message === `The history could not be made active: ${reason}. ` +
        'The active history and the scene stay as they were.\n');
    assert.equal(engine.getActiveHistory(), second);
    engine.update();
    await assertSceneKept(engine, t, before);
    // The other history keeps its step, which comes back once it loads.
    engine.setSettingInt(key, defaultLimit);
    engine.setActiveHistory(first);
    engine.update();
    assert.equal(await engine.saveSceneToString(scene), withContent);
  });
}

// Limits lowered between the switch and the update that brings the step
// back: the switch is taken back, so that undo moves within the history
// the scene shows.
test('a switch whose step no longer loads when it is taken leaves the other history active', async (t) => {
  const engine = cpuEngine(t);
  const { scene, content } = await sceneWithContentStep(engine, cases[0][2]);
  const first = engine.getActiveHistory();
  const second = engine.createHistory();
  engine.setActiveHistory(second);
  engine.update();
  await stepWithout(engine, scene, content);
  const before = await sceneDocumentOf(engine);
  engine.setActiveHistory(first);
  engine.setSettingInt('effects/maxPerBlock', 1);
  engine.update();
  assert.equal(engine.getActiveHistory(), second);
  await assertSceneKept(engine, t, before);
  assert.equal(engine.canUndo(), false, 'the second history holds one step');
});

// The oldest steps are kept as compressed documents: they come back as a
// load of the text a save gives takes it, which no budget of compressed
// documents holds, as the steps kept otherwise do.
test('steps kept as compressed documents come back under a lowered "documents/maxDecompressedSize"', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine);
  const graphic = graphicIn(engine, page);
  engine.update();
  for (let x = 1; x <= 30; x++) {
    engine.setPositionX(graphic, x);
    engine.addUndoStep();
    engine.update();
  }
  engine.setSettingInt('documents/maxDecompressedSize', 1024);
  const reader = cpuEngine(t);
  reader.setSettingInt('documents/maxDecompressedSize', 1024);
  await reader.loadSceneFromString(await engine.saveSceneToString(scene));
  for (let x = 29; x >= 1; x--) {
    engine.undo();
    assert.equal(engine.getPositionX(graphic), x);
  }
});
