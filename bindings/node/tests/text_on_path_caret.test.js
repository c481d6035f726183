// The caret and the character ink boxes of text set along a path, from
// JavaScript: both follow the glyphs where the path places them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

// "Hello path" on a vertical path down the left edge of a 40 x 250 block at
// (100, 20), laid out.
async function textDownAPath(engine, offset = 0) {
  const { scene, page } = sceneWithPage(engine);
  engine.setFontSizeUnit(scene, 'Pixel');
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.replaceText(block, 'Hello path');
  engine.setTextFontSize(block, 24);
  engine.setPositionX(block, 100);
  engine.setPositionY(block, 20);
  engine.setTextOnPath(block, 'M 0,0 L 0,250');
  engine.setWidth(block, 40);
  engine.setHeight(block, 250);
  engine.setTextOnPathOffset(block, offset);
  await waitFor(() => engine.update() || engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, 0).width > 0);
  return block;
}

test('character ink boxes of text on a path run down the path and move with its offset', async (t) => {
  const engine = cpuEngine(t);
  const block = await textDownAPath(engine);
  const boxes = engine.getTextCharacterInkBoxes(block);
  assert.equal(boxes.length, 10);
  assert.deepEqual(boxes[5], { x: 0, y: 0, width: 0, height: 0, baselineY: 0 }, 'the space has no ink');
  const inked = boxes.filter((box) => box.width > 0);
  assert.equal(inked.length, 9);
  for (const box of inked) {
    // The glyphs lie on their side, their tops right of the path at x = 100.
    assert.ok(box.x >= 100 - 8 && box.x + box.width <= 100 + 26, JSON.stringify(box));
    assert.ok(box.y >= 20 && box.y + box.height <= 20 + 250, JSON.stringify(box));
  }
  for (let i = 1; i < 5; ++i) assert.ok(boxes[i].y > boxes[i - 1].y, `character ${i} lies below ${i - 1}`);
  // "l" on its side is wider than tall.
  assert.ok(boxes[2].width > boxes[2].height * 2, JSON.stringify(boxes[2]));
  // The baseline anchor is the glyph's point on the path.
  assert.ok(boxes[0].baselineY >= boxes[0].y && boxes[0].baselineY <= boxes[0].y + boxes[0].height,
    JSON.stringify(boxes[0]));

  const other = cpuEngine(t);
  const moved = other.getTextCharacterInkBoxes(await textDownAPath(other, 0.25));
  for (const i of [0, 4, 9]) {
    assert.ok(Math.abs(moved[i].y - (boxes[i].y + 62.5)) < 0.5, `${i}: ${moved[i].y} against ${boxes[i].y}`);
    assert.ok(Math.abs(moved[i].x - boxes[i].x) < 0.5, `${i}: ${moved[i].x} against ${boxes[i].x}`);
  }
});

test('the caret of text on a path moves down the path', async (t) => {
  const engine = cpuEngine(t);
  const block = await textDownAPath(engine);
  engine.select(block);
  engine.setEditMode('Text');
  engine.update();
  const caretAt = async (index) => {
    engine.setTextCursorRange(index, index);
    engine.update();
    await engine.exportToBuffer(engine.getParent(block), 'image/png');
    return [engine.getTextCursorPositionInScreenSpaceX(), engine.getTextCursorPositionInScreenSpaceY()];
  };
  const [x0, y0] = await caretAt(0);
  const [x5, y5] = await caretAt(5);
  const [x10, y10] = await caretAt(10);
  const [bx, by, , bh] = Object.values(engine.getScreenSpaceBoundingBoxXYWH([block]));
  // The caret's top stands right of the path; it starts at the block's top
  // and goes down, not across.
  assert.ok(Math.abs(y0 - by) < 2, `caret ${y0}, block top ${by}`);
  assert.ok(x0 > bx && Math.abs(x5 - x0) < 0.5 && Math.abs(x10 - x0) < 0.5, `${x0}, ${x5}, ${x10}`);
  assert.ok(y5 > y0 + bh * 0.1 && y10 > y5 + bh * 0.1 && y10 < by + bh, `${y0}, ${y5}, ${y10}`);
  // The ink of "o" (index 4) ends where the caret before the space stands.
  const ink = engine.getTextCharacterInkBoxes(block, 4, 5)[0];
  const scale = bh / 250;
  assert.ok(Math.abs((ink.y + ink.height) * scale - (y5 - by) - 20 * scale) < 3 * scale,
    `ink bottom ${ink.y + ink.height}, caret ${y5}`);
});
