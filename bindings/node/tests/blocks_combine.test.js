// Boolean combination of blocks and cut-outs from path data and operations,
// from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber } = require('./blocks_support.js');
const { textBlockOn } = require('./text_support.js');

// The polygons of SVG path data made of M, L and Z commands (curves are
// taken by their end points), each a list of [x, y] points.
function polygonsOf(pathData) {
  const tokens = pathData.match(/[MLQCZ]|-?[\d.]+(?:e[-+]?\d+)?/gi) ?? [];
  const polygons = [];
  let command = null;
  const numbers = [];
  const flush = () => {
    const arity = { M: 2, L: 2, Q: 4, C: 6 }[command];
    for (let i = 0; arity && i + arity <= numbers.length; i += arity) {
      const point = [numbers[i + arity - 2], numbers[i + arity - 1]];
      if (command === 'M' && i === 0) polygons.push([point]);
      else polygons[polygons.length - 1].push(point);
    }
    numbers.length = 0;
  };
  for (const token of tokens) {
    if (/^[MLQCZ]$/i.test(token)) {
      flush();
      command = token.toUpperCase();
    } else {
      numbers.push(Number(token));
    }
  }
  flush();
  return polygons;
}

// The area the path data encloses, contours of opposite turning taken as
// holes.
function areaOf(pathData) {
  let signed = 0;
  for (const polygon of polygonsOf(pathData)) {
    for (let i = 0; i < polygon.length; ++i) {
      const [x1, y1] = polygon[i];
      const [x2, y2] = polygon[(i + 1) % polygon.length];
      signed += x1 * y2 - x2 * y1;
    }
  }
  return Math.abs(signed) / 2;
}

// The SVG path data a block keeps under its "…/path" property.
function pathDataOf(engine, block) {
  const key = engine.findAllProperties(block).find((name) => name.endsWith('/path'));
  assert.ok(key, `block ${block} has a path property`);
  return engine.getString(block, key);
}

// A rectangle graphic with a colour fill on the page.
function rect(engine, page, x, y, width, height) {
  const block = engine.create('graphic');
  engine.appendChild(page, block);
  engine.setShape(block, engine.createShape('rect'));
  engine.setFill(block, engine.createFill('color'));
  engine.setPositionX(block, x);
  engine.setPositionY(block, y);
  engine.setWidth(block, width);
  engine.setHeight(block, height);
  return block;
}

test('combine merges two rectangles into one vector path block with the right outline', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const a = rect(engine, page, 0, 0, 100, 100);
  const b = rect(engine, page, 50, 50, 100, 100);
  engine.update();
  assert.equal(engine.isCombinable([a, b]), true);
  const result = engine.combine([a, b], 'Difference');
  assert.equal(engine.getType(result), '//velmar.qor/graphic');
  assert.equal(engine.getType(engine.getShape(result)), '//velmar.qor/shape/vector_path');
  assert.equal(engine.isValid(a), false);
  assert.equal(engine.isValid(b), false);
  assert.deepEqual(engine.getChildren(page), [result]);
  engine.update();
  assert.equal(engine.getWidth(result), 100);
  assert.equal(engine.getHeight(result), 100);
  // The outline itself: one L-shaped contour of area 7500 whose inner
  // corner lies at (50, 50), in the block's own coordinates.
  const outline = pathDataOf(engine, engine.getShape(result));
  assert.equal(polygonsOf(outline).length, 1);
  assert.ok(Math.abs(areaOf(outline) - 7500) < 0.5, `area ${areaOf(outline)}`);
  const corners = polygonsOf(outline)[0].map(([x, y]) => `${Math.round(x)},${Math.round(y)}`);
  for (const corner of ['0,0', '100,0', '100,50', '50,50', '50,100', '0,100']) {
    assert.ok(corners.includes(corner), `corner ${corner} in ${outline}`);
  }

  // A minus B is an L of area 7500: the square minus its lower right
  // quarter. Taking that quarter away once more leaves the L; taking the L's
  // two arms away leaves nothing.
  const arms = [rect(engine, page, 0, 0, 100, 50), rect(engine, page, 0, 0, 50, 100)];
  engine.update();
  const probe = engine.duplicate(result);
  const armsCopy = arms.map((arm) => engine.duplicate(arm));
  engine.update();
  throwsEngineError(() => engine.combine([probe, ...armsCopy], 'Difference'), 'Result is an empty shape.');
  const quarter = rect(engine, page, 50, 50, 50, 50);
  engine.update();
  const again = engine.combine([result, quarter], 'Difference');
  engine.update();
  assert.equal(engine.getWidth(again), 100);
  assert.equal(engine.getHeight(again), 100);
  const halfArm = rect(engine, page, 0, 0, 100, 50);
  engine.update();
  // Without the lower arm something is left: the L is not just the upper bar.
  const rest = engine.combine([again, halfArm], 'Difference');
  engine.update();
  assert.equal(engine.getWidth(rest), 50);
  assert.equal(engine.getHeight(rest), 50);
  assert.equal(engine.getPositionY(rest), 50);
});

test('a text combines by its glyph outline, and a text lead gives the result its colour', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const text = await textBlockOn(engine, page, { x: 0, y: 0, width: 300, text: 'HI', fontSize: 40 });
  engine.setTextColor(text, { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 } }, 0, 2);
  const box = rect(engine, page, 0, 0, 20, 20);
  engine.update();
  assert.equal(engine.isCombinable([text, box]), true);
  // The text is the lead of a difference when it comes first in the page.
  engine.insertChild(page, text, 0);
  const result = engine.combine([text, box], 'Difference');
  engine.update();
  const outline = pathDataOf(engine, engine.getShape(result));
  // Glyphs are many contours, not one rectangle.
  assert.ok(polygonsOf(outline).length >= 2, outline);
  assert.ok(areaOf(outline) > 50, `area ${areaOf(outline)}`);
  assert.deepEqual(engine.getColorRGBA(engine.getFill(result), 'fill/color/value'), { r: 1, g: 0, b: 0, a: 1 });
  assert.equal(engine.isValid(text), false);
});

test('combine and isCombinable report their errors', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const a = rect(engine, page, 0, 0, 100, 100);
  const b = rect(engine, page, 200, 0, 100, 100);
  engine.update();
  assert.equal(engine.isCombinable([a]), false);
  assert.equal(engine.isCombinable([a, page]), false);
  assert.equal(engine.isCombinable([a, 987654]), false);
  throwsEngineError(() => engine.combine([a], 'Union'), 'Cannot combine fewer than two blocks.');
  throwsEngineError(() => engine.combine([a, page], 'Union'), `Block ${page} is not of a combinable type.`);
  throwsEngineError(() => engine.combine([a, b], 'Intersection'), 'Result is an empty shape.');
  throwsEngineError(() => engine.combine([a, b], 'union'),
    "Invalid enum value, expected one of: ['Difference', 'Intersection', 'Union', 'XOR']");
  // The list is converted before the operation name is read.
  assert.throws(() => engine.combine([a, 'b'], 'union'), { name: 'TypeError', message: 'A number was expected' });
  assert.equal(engine.isValid(a), true);
  assert.equal(engine.isValid(b), true);
});

test('cut-outs from a path and from an operation', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const one = engine.createCutoutFromPath('M0 0 L100 0 L100 100 L0 100 Z');
  assert.equal(engine.getType(one), '//velmar.qor/cutout');
  assert.equal(engine.getChildren(page).includes(one), false);
  const other = engine.createCutoutFromPath('M0 0 L100 0 L100 100 L0 100 Z');
  for (const [block, x] of [[one, 0], [other, 50]]) {
    engine.appendChild(page, block);
    engine.setPositionX(block, x);
    engine.setPositionY(block, 0);
    engine.setWidth(block, 100);
    engine.setHeight(block, 100);
  }
  engine.update();
  const union = engine.createCutoutFromOperation([one, other], 'Union');
  const difference = engine.createCutoutFromOperation([one, other], 'Difference');
  // Any other operation name is refused.
  const blocks = engine.findAll().length;
  throwsEngineError(() => engine.createCutoutFromOperation([one, other], 'union'),
    "Invalid enum value, expected one of: ['Difference', 'Intersection', 'Union', 'XOR']");
  assert.equal(engine.findAll().length, blocks);
  for (const block of [union, difference]) {
    assert.equal(engine.getChildren(page).includes(block), false);
    engine.appendChild(page, block);
  }
  engine.update();
  assert.equal(engine.getWidth(union), 150);
  assert.equal(engine.getWidth(difference), 50);
  assert.equal(engine.isValid(one), true);

  throwsEngineError(() => engine.createCutoutFromPath('M10 10 L'), 'The SVG path could not be parsed.');
  throwsEngineError(() => engine.createCutoutFromOperation([one], 'Union'),
    'Not enough blocks to perform operation. Must be at least two.');
  const graphic = rect(engine, page, 0, 0, 10, 10);
  throwsEngineError(() => engine.createCutoutFromOperation([one, graphic], 'Union'),
    `The block ${graphic} is not a Cutout block.`);
});

test('a cut-out from blocks follows the union of their outlines', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const a = rect(engine, page, 10, 20, 100, 100);
  const b = rect(engine, page, 60, 20, 100, 100);
  engine.update();
  const cutout = engine.createCutoutFromBlocks([a, b]);
  assert.equal(engine.getType(cutout), '//velmar.qor/cutout');
  assert.equal(engine.getChildren(page).includes(cutout), false);
  assert.equal(engine.isValid(a) && engine.isValid(b), true);
  const outline = pathDataOf(engine, cutout);
  assert.ok(Math.abs(areaOf(outline) - 15000) < 0.5, `area ${areaOf(outline)}`);
  engine.appendChild(page, cutout);
  engine.update();
  assert.deepEqual([engine.getPositionX(cutout), engine.getPositionY(cutout)], [10, 20]);
  assert.deepEqual([engine.getWidth(cutout), engine.getHeight(cutout)], [150, 100]);

  // Cut-outs in the list add nothing; explicit tolerances are accepted.
  const again = engine.createCutoutFromBlocks([a, cutout], 1, 0, true);
  assert.ok(Math.abs(areaOf(pathDataOf(engine, again)) - 10000) < 0.5);

  throwsEngineError(() => engine.createCutoutFromBlocks([]), 'No block selected can be given a cutout.');
  throwsEngineError(() => engine.createCutoutFromBlocks([cutout]), 'No block selected can be given a cutout.');
  throwsEngineError(() => engine.createCutoutFromBlocks([a], NaN), refusedNumber('nan', 'contourTolerance'));
  assert.throws(() => engine.createCutoutFromBlocks(a), { name: 'TypeError', message: 'Block IDs array expected' });
});
