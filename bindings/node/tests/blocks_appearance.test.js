// Fill, effects, blur, selection, visibility, clipping and shapes from
// JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

test('capability queries throw for an unknown block instead of answering false', (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine);
  for (const method of ['hasFill', 'hasEffects', 'hasBlur', 'supportsShape']) {
    throwsEngineError(() => engine[method](987654), 'Block 987654 is unknown.', method);
  }
});

test('capability queries answer per block type', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = sceneWithPage(engine, 1);
  const [graphic] = blocks;
  const fill = engine.createFill('color');
  for (const [block, method, expected] of [
    [graphic, 'hasFill', true],
    [graphic, 'hasEffects', true],
    [graphic, 'hasBlur', true],
    [graphic, 'supportsShape', true],
    [fill, 'hasFill', false],
    [fill, 'hasEffects', false],
    [fill, 'hasBlur', false],
    [page, 'supportsShape', false],
  ]) {
    assert.equal(engine[method](block), expected, `${method}(${engine.getType(block)})`);
  }
});

test('a fill block set on a graphic is its fill, with an enabled flag', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [graphic] = blocks;
  const fill = engine.createFill('color');
  assert.equal(engine.setFill(graphic, fill), undefined);
  assert.equal(engine.getFill(graphic), fill);
  assert.equal(engine.getFillEnabled(graphic), true);
  engine.setFillEnabled(graphic, false);
  assert.equal(engine.getFillEnabled(graphic), false);
  const shape = engine.createShape('rect');
  throwsEngineError(() => engine.setFill(graphic, shape), 'Specified fill is not a valid fill.');
  assert.equal(engine.getFill(graphic), fill);
});

test('effects and blur of a block without them', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [graphic] = blocks;
  assert.deepEqual(engine.getEffects(graphic), []);
  const fill = engine.createFill('color');
  throwsEngineError(() => engine.getEffects(fill), "Target block doesn't support effects.");
  throwsEngineError(() => engine.getBlurEnabled(fill), "Target block doesn't support blur.");
  throwsEngineError(() => engine.removeEffect(graphic, 0), 'Index 0 out of bounds (0).');
});

test('select replaces the selection and setSelected adds to it', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 3);
  const [a, b, c] = blocks;
  assert.deepEqual(engine.findAllSelected(), []);
  engine.setSelected(a, true);
  engine.setSelected(b, true);
  assert.equal(engine.select(c), undefined);
  assert.deepEqual(engine.findAllSelected(), [c]);
  engine.setSelected(a, true);
  engine.setSelected(b, true);
  assert.deepEqual(engine.findAllSelected().sort((x, y) => x - y), [...blocks].sort((x, y) => x - y));
  engine.setSelected(b, false);
  assert.deepEqual(blocks.map((block) => engine.isSelected(block)), [true, false, true]);
});

test('visibility and clipping flags round-trip', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = sceneWithPage(engine, 1);
  const [graphic] = blocks;
  for (const [setter, getter, block] of [
    ['setVisible', 'getVisible', graphic],
    ['setClipped', 'getClipped', page],
  ]) {
    const initial = engine[getter](block);
    assert.equal(typeof initial, 'boolean');
    assert.equal(engine[setter](block, !initial), undefined);
    assert.equal(engine[getter](block), !initial, setter);
    engine[setter](block, initial);
    assert.equal(engine[getter](block), initial, setter);
  }
});

test('createShape completes a short name to the shape type key', (t) => {
  const engine = cpuEngine(t);
  for (const type of ['rect', '//velmar.qor/shape/rect']) {
    const shape = engine.createShape(type);
    assert.equal(engine.getType(shape), '//velmar.qor/shape/rect', type);
  }
  // The message names the completed key, also for a full key of another kind.
  throwsEngineError(() => engine.createShape('square'), 'Unknown shape type: //velmar.qor/shape/square');
  throwsEngineError(() => engine.createShape('//velmar.qor/graphic'),
    'Unknown shape type: //velmar.qor/shape///velmar.qor/graphic');
});

test('setShape replaces the shape of a graphic and refuses other blocks', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = sceneWithPage(engine, 1);
  const [graphic] = blocks;
  const ellipse = engine.createShape('ellipse');
  assert.equal(engine.setShape(graphic, ellipse), undefined);
  assert.equal(engine.getShape(graphic), ellipse);
  const fill = engine.createFill('color');
  throwsEngineError(() => engine.setShape(graphic, fill), 'Specified shape is not a valid shape.');
  assert.equal(engine.getShape(graphic), ellipse);
  throwsEngineError(() => engine.getShape(page), 'Target block has no shape property.');
});
