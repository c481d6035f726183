// Name, UUID, opacity, stroke flag and always-on flags from JavaScript:
// argument checks, engine errors and round trips.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber } = require('./blocks_support.js');

test('an unknown block id throws the engine error from every method; a refused call changes nothing', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const name = engine.getName(graphic);
  assert.throws(() => engine.setName(graphic, 7), TypeError);
  assert.throws(() => engine.setAlwaysOnTop(graphic, 'true'), TypeError);
  assert.equal(engine.getName(graphic), name);
  assert.equal(engine.isAlwaysOnTop(graphic), false);
  const calls = {
    getName: [], setName: ['x'], getUUID: [], getOpacity: [], setOpacity: [0.5], hasStroke: [],
    getStrokeEnabled: [], setStrokeEnabled: [true], isAlwaysOnTop: [], setAlwaysOnTop: [true],
    isAlwaysOnBottom: [], setAlwaysOnBottom: [true],
  };
  for (const [method, rest] of Object.entries(calls)) {
    throwsEngineError(() => engine[method](987654, ...rest), 'Block 987654 is unknown.', method);
  }
});

test('name and UUID round trips', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 2);
  const [a, b] = blocks;
  for (const name of ['Logo', '', '  spaced ', 'Grüße ✓']) {
    assert.equal(engine.setName(a, name), undefined);
    assert.equal(engine.getName(a), name);
  }
  engine.setName(b, 'same');
  engine.setName(a, 'same');
  assert.equal(engine.getName(b), 'same');
  assert.deepEqual(engine.findByName('same').sort(), [a, b].sort());

  const uuid = engine.getUUID(a);
  assert.equal(typeof uuid, 'string');
  assert.notEqual(uuid, '');
  assert.equal(engine.getUUID(a), uuid);
  assert.notEqual(engine.getUUID(b), uuid);
});

test('opacity is narrowed to single precision and checked by the engine', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [graphic] = blocks;
  for (const [value, read] of [[0.1, 0.10000000149011612], [1, 1], [0, 0], [0.5, 0.5]]) {
    assert.equal(engine.setOpacity(graphic, value, 'extra'), undefined);
    assert.equal(engine.getOpacity(graphic), read);
  }
  // Beyond 0 to 1 the engine refuses, not finite too, naming the key; a
  // finite number beyond the floats is refused as it was passed before it
  // is narrowed.
  for (const [value, message] of [[1.5, 'The value 1.5 must be a finite number in the range [0, 1].'],
    [-0.25, 'The value -0.25 must be a finite number in the range [0, 1].'],
    [Infinity, '[opacity] The value inf must be a finite number in the range [0, 1].'],
    [NaN, '[opacity] The value nan must be a finite number in the range [0, 1].'],
    [1e39, refusedNumber(1e39, 'opacity')]]) {
    throwsEngineError(() => engine.setOpacity(graphic, value), message, `setOpacity(${value})`);
    assert.equal(engine.getOpacity(graphic), 0.5);
  }
  const fill = engine.createFill('color');
  throwsEngineError(() => engine.getOpacity(fill), "The block doesn't have the requested properties.");
  throwsEngineError(() => engine.setOpacity(fill, 0.5), "The block doesn't have an opacity.");
});

test('stroke presence and enabled flag', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [graphic] = blocks;
  const fill = engine.createFill('color');
  assert.equal(engine.hasStroke(graphic), true);
  assert.equal(engine.hasStroke(fill), false);
  for (const flag of [true, false, true]) {
    assert.equal(engine.setStrokeEnabled(graphic, flag), undefined);
    assert.equal(engine.getStrokeEnabled(graphic), flag);
  }
  throwsEngineError(() => engine.getStrokeEnabled(fill), "The block doesn't have the requested properties.");
  throwsEngineError(() => engine.setStrokeEnabled(fill, true), "The block doesn't support strokes.");
});

test('always-on-top and always-on-bottom exclude each other only when set', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [graphic] = blocks;
  const state = () => [engine.isAlwaysOnTop(graphic), engine.isAlwaysOnBottom(graphic)];
  assert.deepEqual(state(), [false, false]);
  const steps = [
    ['setAlwaysOnTop', true, [true, false]],
    ['setAlwaysOnBottom', true, [false, true]],
    ['setAlwaysOnTop', false, [false, true]],
    ['setAlwaysOnTop', true, [true, false]],
    ['setAlwaysOnTop', false, [false, false]],
  ];
  for (const [method, value, expected] of steps) {
    assert.equal(engine[method](graphic, value), undefined);
    assert.deepEqual(state(), expected, `${method}(${value})`);
  }
});

test('a key of a fill, shape, blur or effect used on the block that has one names that block and its method', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const graphic = engine.create('graphic');
  const shape = engine.createShape('star');
  const fill = engine.createFill('color');
  const blur = engine.createBlur('uniform');
  const effect = engine.createEffect('pixelize');
  engine.setShape(graphic, shape);
  engine.setFill(graphic, fill);
  engine.setBlur(graphic, blur);
  engine.appendEffect(graphic, effect);
  engine.appendChild(page, graphic);
  const text = engine.create('text');
  engine.appendChild(page, text);
  const typed = (block, type) => `Entity ID ${block} of type "//velmar.qor/${type}" doesn't have component`;
  const cases = [
    [() => engine.setColorRGBA(graphic, 'fill/color/value', 1, 0, 0, 1),
      `[fill/color/value belongs to the block's fill (block ${fill}): getFill(${graphic}) names it] ` +
      `${typed(graphic, 'graphic')} "qor/designblocks/SolidColor".`],
    [() => engine.getColor(graphic, 'fill/color/value'),
      `[fill/color/value belongs to the block's fill (block ${fill}): getFill(${graphic}) names it] ` +
      `Component qor/designblocks/SolidColor is not set on entity ${graphic}.`],
    [() => engine.setFloat(graphic, 'shape/star/innerDiameter', 0.5),
      `[shape/star/innerDiameter belongs to the block's shape (block ${shape}): getShape(${graphic}) names it] ` +
      `${typed(graphic, 'graphic')} "qor/designblocks/StarShape".`],
    [() => engine.getFloat(graphic, 'blur/uniform/intensity'),
      `[blur/uniform/intensity belongs to the block's blur (block ${blur}): getBlur(${graphic}) names it] ` +
      `Component qor/designblocks/UniformBlur is not set on entity ${graphic}.`],
    [() => engine.setInt(graphic, 'effect/pixelize/horizontalPixelSize', 4),
      `[effect/pixelize/horizontalPixelSize belongs to one of the block's effects (the first that has it is block ${effect}): ` +
      `getEffects(${graphic}) names them] ${typed(graphic, 'graphic')} "qor/designblocks/Pixelize".`],
    // A block that has no such block hears only what it lacks.
    [() => engine.setFloat(text, 'shape/star/innerDiameter', 0.5),
      `${typed(text, 'text')} "qor/designblocks/StarShape".`],
    [() => engine.setColorRGBA(shape, 'fill/color/value', 1, 0, 0, 1),
      `Entity ID ${shape} of type "//velmar.qor/shape/star" doesn't have component "qor/designblocks/SolidColor".`],
  ];
  // A used block of another kind is not named as the one with the key:
  // the kind that has it is. The call on that block failed with "doesn't
  // have component" after the hint had named it.
  const gradient = engine.createFill('gradient/linear');
  const rectangle = engine.createShape('rect');
  const other = engine.create('graphic');
  engine.setFill(other, gradient);
  engine.setShape(other, rectangle);
  engine.appendEffect(other, engine.createEffect('glow'));
  const held = engine.createEffect('pixelize');
  engine.appendEffect(other, held);
  engine.appendChild(page, other);
  cases.push(
    [() => engine.setColorRGBA(other, 'fill/color/value', 1, 0, 0, 1),
      `[fill/color/value belongs to a color fill, which the block's fill (block ${gradient}) of type ` +
      `"//velmar.qor/fill/gradient/linear" is not] ${typed(other, 'graphic')} "qor/designblocks/SolidColor".`],
    [() => engine.getInt(other, 'shape/star/points'),
      `[shape/star/points belongs to a star shape, which the block's shape (block ${rectangle}) of type ` +
      `"//velmar.qor/shape/rect" is not] Component qor/designblocks/StarShape is not set on entity ${other}.`],
    [() => engine.setInt(other, 'effect/pixelize/horizontalPixelSize', 4),
      `[effect/pixelize/horizontalPixelSize belongs to one of the block's effects (the first that has it is block ${held}): ` +
      `getEffects(${other}) names them] ${typed(other, 'graphic')} "qor/designblocks/Pixelize".`],
    [() => engine.setFloat(graphic, 'effect/glow/size', 4),
      `[effect/glow/size belongs to a glow effect, which none of the block's effects is] ` +
      `${typed(graphic, 'graphic')} "qor/designblocks/Glow".`],
  );
  for (const [call, message] of cases) {
    throwsEngineError(call, message, message);
  }
  // The fill took nothing of what was refused.
  assert.deepEqual(engine.getColor(fill, 'fill/color/value'), engine.getColor(engine.createFill('color'), 'fill/color/value'));
});
