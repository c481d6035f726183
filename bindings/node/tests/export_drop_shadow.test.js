// A block's drop shadow in exported pictures: under the block, moved by its
// offset, blurred by its radius, in its colour.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { colorFill, pageWithGraphic, setSharpDropShadow } = require('./blocks_support.js');
const { decodePng, assertPixel } = require('./image_files.js');

const WHITE = [255, 255, 255, 255];
const BLACK = [0, 0, 0, 255];

// A 100 × 80 white page with a black 40 × 30 rectangle at (20, 10) whose
// green shadow lies 12 right and 10 down.
function shadowedRectangle(engine) {
  const { page, graphic: rect } = pageWithGraphic(engine, [100, 80], 'rect', [20, 10, 40, 30], colorFill(engine, [0, 0, 0, 1]));
  setSharpDropShadow(engine, rect, [0, 1, 0, 1], [12, 10]);
  engine.update();
  return { page, rect };
}

test('a rectangle exported to PNG casts its shadow at its offset', async (t) => {
  const engine = cpuEngine(t);
  const { page, rect } = shadowedRectangle(engine);
  const sharp = decodePng(await engine.exportToBuffer(page, 'image/png'));
  assertPixel(sharp.at(40, 25), BLACK, 1, 'the rectangle over its shadow');
  assertPixel(sharp.at(66, 45), [0, 255, 0, 255], 1, 'the shadow past the bottom-right corner');
  assertPixel(sharp.at(25, 45), WHITE, 1, 'left of the shadow');
  assertPixel(sharp.at(66, 12), WHITE, 1, 'above the shadow');
  assertPixel(sharp.at(73, 52), WHITE, 1, 'past the shadow');

  // Blurred, the shadow's edge fades: half-way at the edge, full well inside.
  engine.setDropShadowBlurRadiusX(rect, 10);
  engine.setDropShadowBlurRadiusY(rect, 10);
  engine.update();
  const soft = decodePng(await engine.exportToBuffer(page, 'image/png'));
  const edge = soft.at(72, 30);
  assert.ok(edge[0] > 60 && edge[0] < 200, `the edge is part green: ${edge}`);
  assertPixel(soft.at(66, 30), [0, 255, 0, 255], 40, 'inside the soft shadow');

  engine.setDropShadowEnabled(rect, false);
  engine.update();
  const plain = decodePng(await engine.exportToBuffer(page, 'image/png'));
  assertPixel(plain.at(66, 45), WHITE, 1, 'no shadow once disabled');
});
