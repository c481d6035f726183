// The editor's surroundings from JavaScript: safe-area insets, memory
// figures, the largest export, the cursor, movement constraints, editor
// notifications and the methods that answer a fixed value.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber } = require('./blocks_support.js');

const isTypeError = (message) => (error) => error instanceof TypeError && error.message === message;

test('safe-area insets are checked, stored and read back in order', (t) => {
  const engine = cpuEngine(t);
  assert.deepEqual(Object.keys(engine.getSafeAreaInsets()), ['left', 'top', 'right', 'bottom']);
  engine.setSafeAreaInsets(10, 20, 30, 40);
  assert.deepEqual(engine.getSafeAreaInsets(), { left: 10, top: 20, right: 30, bottom: 40 });
  engine.setSafeAreaInsets(0.1, 0, 0, 0);
  assert.equal(engine.getSafeAreaInsets().left, 0.10000000149011612);
  throwsEngineError(() => engine.setSafeAreaInsets(1, 2, 3, -1), 'Safe area inset values must be non-negative.');
  throwsEngineError(() => engine.setSafeAreaInsets(1, Infinity, 0, 0), 'Safe area inset values must be finite numbers.');
  throwsEngineError(() => engine.setSafeAreaInsets(1, 1e39, 0, 0), refusedNumber(1e39, 'top'));
  assert.equal(engine.getSafeAreaInsets().left, 0.10000000149011612, 'a refused call stores nothing');
  assert.throws(() => engine.setSafeAreaInsets(1, 2, 3), isTypeError('Left, top, right, and bottom insets expected'));
});

test('platform figures and the cursor answer without a scene', (t) => {
  const engine = cpuEngine(t);
  assert.ok(engine.getUsedMemory() > 0);
  assert.ok(engine.getAvailableMemory() > 0);
  assert.equal(engine.getMaxExportSize(), 32767, 'the raster surface limit of the CPU context');
  assert.equal(engine.getCursorType(), 'Arrow');
  assert.equal(engine.getCursorRotation(), 0);
  assert.equal(engine.unstable_isInteractionHappening(1, 2), false);
});

test('movement constraints fall back from the block to its type to the scene', (t) => {
  const engine = cpuEngine(t);
  throwsEngineError(() => engine.setMovementConstraint([], 0.25), 'No scene available.');
  const { blocks: [block] } = sceneWithPage(engine, 1);
  assert.equal(engine.getMovementConstraint(block), -1);
  engine.setMovementConstraint([true, null, {}], 0.2);
  engine.setMovementConstraint(['graphic'], 0.4);
  engine.setMovementConstraint([block], 0.1);
  assert.equal(engine.getMovementConstraint(block), Math.fround(0.1));
  engine.removeMovementConstraint([block]);
  assert.equal(engine.getMovementConstraint(block), Math.fround(0.4));
  engine.removeMovementConstraint(['//velmar.qor/graphic']);
  assert.equal(engine.getMovementConstraint(block), Math.fround(0.2));
  engine.removeMovementConstraint('not a list');
  assert.equal(engine.getMovementConstraint(block), -1);

  throwsEngineError(() => engine.setMovementConstraint([block], -0.1),
    'setMovementConstraint value must be non-negative; call removeMovementConstraint to clear a constraint.');
  throwsEngineError(() => engine.getMovementConstraint(123456), 'Block 123456 is unknown.');
  // A block outside the scene keeps its own constraint.
  const loose = engine.create('graphic');
  engine.setMovementConstraint([loose], 0);
  assert.equal(engine.getMovementConstraint(loose), 0);
  assert.throws(() => engine.setMovementConstraint(block, 1), isTypeError('Targets array and overshoot expected'));
  assert.throws(() => engine.setMovementConstraint([block]), isTypeError('Targets array and overshoot expected'));
  assert.throws(() => engine.getMovementConstraint('1'), isTypeError('Block ID expected'));
});

test('a block keeps its own movement constraint in documents', async (t) => {
  const engine = cpuEngine(t);
  const { scene, blocks: [block, free] } = sceneWithPage(engine, 2);
  engine.setMovementConstraint([block], 0.3);
  const document = await engine.saveSceneToString(scene);
  const other = cpuEngine(t);
  await other.loadSceneFromString(document);
  const graphics = other.findByType('graphic');
  assert.equal(graphics.length, 2);
  assert.deepEqual(graphics.map((g) => other.getMovementConstraint(g)).sort(), [-1, Math.fround(0.3)]);

  const [copy, freeCopy] = await engine.loadBlocksFromString(await engine.saveBlocksToString([block, free]));
  assert.equal(engine.getMovementConstraint(copy), Math.fround(0.3));
  assert.equal(engine.getMovementConstraint(freeCopy), -1);
});

test('editor state and selection subscribers are called once per update', async (t) => {
  const engine = cpuEngine(t);
  const { blocks: [block] } = sceneWithPage(engine, 1);
  engine.update();
  let states = 0;
  let selections = 0;
  engine.subscribeToEditorState(() => { states += 1; });
  engine.subscribeToSelectionChange(() => { selections += 1; });
  engine.setEditMode('Crop');
  engine.setEditMode('Transform');
  engine.setSelected(block, true);
  engine.update();
  await waitFor(() => states >= 1 && selections >= 1);
  assert.equal(states, 1);
  assert.equal(selections, 1);
  for (const name of ['subscribeToEditorState', 'subscribeToSelectionChange', 'subscribeToBlockClicked',
    'subscribeToCarouselPageChange']) {
    assert.throws(() => engine[name]('x'), isTypeError('Callback expected'), name);
  }
  assert.equal(typeof engine.subscribeToBlockClicked(() => {}), 'number');
});

test('the fixed-answer methods answer without looking at their arguments', (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.setContext({}), undefined);
  assert.equal(engine.setLayout('anything'), undefined);
  assert.equal(engine.getLayout(42), '');
  assert.equal(engine.getInternalAPI(), undefined);
  engine.dispose();
  for (const name of ['setContext', 'getLayout', 'setLayout', 'getInternalAPI', 'getSafeAreaInsets',
    'unstable_isInteractionHappening', 'undo', 'canRedo']) {
    assert.throws(() => engine[name](), (error) => error.message === 'Engine has been disposed', name);
  }
});
