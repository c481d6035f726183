// The text cursor of the text edit mode from JavaScript: its range and the
// queued selection, its screen position, the composition queries and the
// ink boxes of characters.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');
const { laidOutText } = require('./text_support.js');

// The render passes keep the caret's screen position; an export runs one.
async function renderOnce(engine, block) {
  await engine.exportToBuffer(engine.getParent(block), 'image/png');
}

function editText(engine, block) {
  engine.select(block);
  engine.setEditMode('Text');
  engine.update();
}

test('without a block in text edit mode the cursor reads as absent', async (t) => {
  const engine = cpuEngine(t);
  await laidOutText(engine, 'abc');
  assert.deepEqual(engine.getTextCursorRange(), { from: -1, to: -1 });
  assert.deepEqual(engine.unstable_getCursorPosition(), { start: 0, end: 0 });
  assert.deepEqual(engine.unstable_getCompositionRange(), { start: 0, end: 0 });
  assert.equal(engine.unstable_isTextCursorInCompositionRange(), false);
  for (const args of [[], [-1, -1], [0, 2], ['1', '2']]) {
    throwsEngineError(() => engine.setTextCursorRange(...args), 'No text block is currently being edited.',
      `setTextCursorRange(${args.join(', ')})`);
  }
  for (const args of [[], ['1'], [null]]) {
    assert.throws(() => engine.getTextCharacterInkBoxes(...args),
      (error) => error instanceof TypeError && error.message === 'Block ID expected', `ink boxes of ${args}`);
  }
});

test('entering text edit mode puts the caret at the end; leaving it ends the edit', async (t) => {
  const engine = cpuEngine(t);
  const block = await laidOutText(engine, 'abc');
  editText(engine, block);
  assert.equal(engine.getEditMode(), 'Text');
  assert.deepEqual(engine.getTextCursorRange(), { from: 3, to: 3 });
  assert.deepEqual(engine.unstable_getCursorPosition(), { start: 3, end: 3 });
  assert.deepEqual(engine.unstable_getCompositionRange(), { start: 0, end: 0 });
  // No composition: the caret counts as inside it.
  assert.equal(engine.unstable_isTextCursorInCompositionRange(), true);

  engine.setEditMode('Transform');
  engine.update();
  assert.deepEqual(engine.getTextCursorRange(), { from: -1, to: -1 });
  assert.deepEqual(engine.unstable_getCursorPosition(), { start: 0, end: 0 });
});

test('the command-answered cursor and composition queries give start, then end', async (t) => {
  const engine = cpuEngine(t);
  const block = await laidOutText(engine, 'abcdef');
  editText(engine, block);
  // [selection set, range read back]; a caret reads as start and end alike.
  const cases = [
    [[3, 3], { start: 3, end: 3 }],
    [[2, 5], { start: 2, end: 5 }],
    [[0, 6], { start: 0, end: 6 }],
  ];
  for (const [[from, to], expected] of cases) {
    engine.setTextCursorRange(from, to);
    engine.update();
    const position = engine.unstable_getCursorPosition();
    assert.deepEqual(Object.keys(position), ['start', 'end'], `keys for ${from}, ${to}`);
    assert.deepEqual(position, expected, `cursor position for ${from}, ${to}`);
    // The text methods' own range keeps from and to.
    assert.deepEqual(engine.getTextCursorRange(), { from, to });
  }
  assert.deepEqual(Object.keys(engine.unstable_getCompositionRange()), ['start', 'end']);
});

test('text edit mode on a block that is not text falls back to transform', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  editText(engine, graphic);
  assert.equal(engine.getEditMode(), 'Transform');
  assert.deepEqual(engine.getTextCursorRange(), { from: -1, to: -1 });
});

test('setTextCursorRange checks and clamps the range and applies it at the next update', async (t) => {
  const engine = cpuEngine(t);
  const block = await laidOutText(engine, 'abc');
  editText(engine, block);
  // [arguments, selection read back]; an empty selection reads as the caret.
  const cases = [
    [[], { from: 0, to: 3 }],
    [[-1, -1], { from: 0, to: 3 }],
    [[1, -1], { from: 1, to: 3 }],
    [[-1, 2], { from: 0, to: 2 }],
    [[2, 10], { from: 2, to: 3 }],
    [[5, 10], { from: 3, to: 3 }],
    [[1, 1], { from: 1, to: 1 }],
    [['1', '2'], { from: 0, to: 3 }],
  ];
  for (const [args, expected] of cases) {
    engine.setTextCursorRange(0, 0);
    engine.update();
    engine.setTextCursorRange(...args);
    assert.deepEqual(engine.getTextCursorRange(), { from: 0, to: 0 }, `unchanged before the update: ${args}`);
    engine.update();
    assert.deepEqual(engine.getTextCursorRange(), expected, `setTextCursorRange(${args.join(', ')})`);
  }
  const errors = [
    [[2, 1], 'Invalid range: from (2) cannot be greater than to (1).'],
    [[-2, 1], 'Invalid range: from (-2) and to (1) must be -1 or non-negative.'],
    [[0, -5], 'Invalid range: from (0) and to (-5) must be -1 or non-negative.'],
    // An index beyond 32 bits once wrapped to another (2^32 + 1 to 1).
    [[2 ** 32 + 1, 2], 'The value 4294967297 of text index is out of range: it must be an integer from -2147483648 to 2147483647.'],
    [[NaN, 2], 'The value nan of text index is out of range: it must be an integer from -2147483648 to 2147483647.'],
    [[0.5, 2], 'The value 0.5 of text index is out of range: it must be an integer from -2147483648 to 2147483647.'],
  ];
  for (const [args, message] of errors) {
    throwsEngineError(() => engine.setTextCursorRange(...args), message, `setTextCursorRange(${args.join(', ')})`);
  }
  assert.deepEqual(engine.getTextCursorRange(), { from: 0, to: 3 }, 'a refused range changes nothing');
});

test('the caret screen position follows the caret', async (t) => {
  const engine = cpuEngine(t);
  const block = await laidOutText(engine, 'abcdef');
  engine.setPositionX(block, 40);
  editText(engine, block);
  await renderOnce(engine, block);
  const endX = engine.getTextCursorPositionInScreenSpaceX();
  const endY = engine.getTextCursorPositionInScreenSpaceY();
  assert.ok(Number.isFinite(endX) && Number.isFinite(endY), `${endX}, ${endY}`);
  engine.setTextCursorRange(0, 0);
  engine.update();
  await renderOnce(engine, block);
  const startX = engine.getTextCursorPositionInScreenSpaceX();
  assert.ok(startX < endX - 10, `the caret at the start (${startX}) is left of the end (${endX})`);
  assert.equal(engine.getTextCursorPositionInScreenSpaceY(), endY, 'one line');
  // The caret at the text's start is at the block's left edge on screen.
  const [x] = Object.values(engine.getScreenSpaceBoundingBoxXYWH([block]));
  assert.ok(Math.abs(startX - x) < 2, `caret ${startX}, block ${x}`);
  // A selection leaves the position as it was.
  engine.setTextCursorRange(2, 6);
  engine.update();
  await renderOnce(engine, block);
  assert.equal(engine.getTextCursorPositionInScreenSpaceX(), startX);
});

test('character ink boxes lie inside the frame, spaces have none', async (t) => {
  const engine = cpuEngine(t);
  const block = await laidOutText(engine, 'a b');
  const boxes = engine.getTextCharacterInkBoxes(block);
  assert.equal(boxes.length, 3);
  assert.deepEqual(Object.keys(boxes[0]), ['x', 'y', 'width', 'height', 'baselineY']);
  assert.deepEqual(boxes[1], { x: 0, y: 0, width: 0, height: 0, baselineY: 0 });
  const frame = {
    x: engine.getGlobalBoundingBoxX(block), y: engine.getGlobalBoundingBoxY(block),
    width: engine.getGlobalBoundingBoxWidth(block), height: engine.getGlobalBoundingBoxHeight(block),
  };
  for (const box of [boxes[0], boxes[2]]) {
    assert.ok(box.width > 0 && box.height > 0, JSON.stringify(box));
    assert.ok(box.x >= frame.x && box.x + box.width <= frame.x + frame.width, JSON.stringify({ box, frame }));
    assert.ok(box.y >= frame.y && box.y + box.height <= frame.y + frame.height, JSON.stringify({ box, frame }));
    // The letters stand on the baseline.
    assert.ok(Math.abs(box.y + box.height - box.baselineY) < 1, JSON.stringify(box));
  }
  assert.ok(boxes[2].x > boxes[0].x + boxes[0].width, 'b is right of a');
  // Ranges: one character, an empty range, bounds past the text.
  assert.deepEqual(engine.getTextCharacterInkBoxes(block, 2, 3), [boxes[2]]);
  assert.deepEqual(engine.getTextCharacterInkBoxes(block, 1, 1), []);
  throwsEngineError(() => engine.getTextCharacterInkBoxes(block, 0, 9),
    'The `to` index is out of range.', 'to past the end');
});

test('the text queries run the systems first: a change made without update() shows in them', async (t) => {
  const engine = cpuEngine(t);
  const block = await laidOutText(engine, 'aa bb');
  const baselines = () => engine.getTextCharacterInkBoxes(block).map((box) => box.baselineY);
  const [a, , , b] = baselines();
  assert.equal(b, a, 'one line at first');
  assert.equal(engine.getTextVisibleLineCount(block), 1);

  // A narrower frame wraps the second word at once.
  engine.setWidth(block, 80);
  const [narrowA, , , narrowB] = baselines();
  assert.ok(narrowB > narrowA, `bb on a line below aa: ${narrowA}, ${narrowB}`);
  // The line queries read the layout that the text query's pass made.
  assert.equal(engine.getTextVisibleLineCount(block), 2);
  assert.equal(engine.getTextVisibleLineContent(block, 1), 'bb');

  // So does a new text, through a text method.
  engine.setWidth(block, 300);
  engine.replaceText(block, 'cc dd ee', -1, -1);
  assert.equal(engine.getTextCharacterInkBoxes(block).length, 8);
  assert.equal(engine.getTextVisibleLineCount(block), 1);
  assert.equal(engine.getTextVisibleLineContent(block, 0), 'cc dd ee');
});
