// Name, UUID, opacity, stroke flag and always-on flags from JavaScript:
// argument checks, engine errors and round trips.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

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
  for (const [value, text] of [[1.5, '1.5'], [-0.25, '-0.25'], [Infinity, 'inf'], [NaN, 'nan']]) {
    assert.throws(
      () => engine.setOpacity(graphic, value),
      (error) => !(error instanceof TypeError) && error.message.startsWith('The value ') &&
        error.message.toLowerCase().includes(text) &&
        error.message.includes('must be a finite number in the range [0, 1].'),
      `setOpacity(${value})`,
    );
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
