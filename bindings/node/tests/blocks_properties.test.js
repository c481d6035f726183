// Name, UUID, opacity, stroke flag and always-on flags from JavaScript:
// argument checks, engine errors and round trips.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod, cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

// name, argument kinds (n number, s string, b boolean), TypeError text.
const METHODS = [
  ['getName', 'n', 'Block ID expected'],
  ['setName', 'ns', 'Block ID and name string expected'],
  ['getUUID', 'n', 'Block ID expected'],
  ['getOpacity', 'n', 'Block ID expected'],
  ['setOpacity', 'nn', 'Block ID and opacity value expected'],
  ['hasStroke', 'n', 'Block ID expected'],
  ['getStrokeEnabled', 'n', 'Block ID expected'],
  ['setStrokeEnabled', 'nb', 'Block ID and enabled flag expected'],
  ['isAlwaysOnTop', 'n', 'Block ID expected'],
  ['setAlwaysOnTop', 'nb', 'Block ID and value expected'],
  ['isAlwaysOnBottom', 'n', 'Block ID expected'],
  ['setAlwaysOnBottom', 'nb', 'Block ID and value expected'],
];

const GOOD = { n: () => 1, s: () => 'text', b: () => true };
// Values of another type than the kind; numbers and strings are not coerced.
const WRONG = {
  n: () => ['5', true, null, undefined, {}, 5n],
  s: () => [5, false, null, {}],
  b: () => [1, 0, 'true', null, {}],
};

// Every argument list that must be refused: each prefix that is too short,
// and each position holding each wrong value.
function badArgumentLists(kinds) {
  const lists = [];
  for (let length = 0; length < kinds.length; ++length) {
    lists.push([...kinds].slice(0, length).map((k) => GOOD[k]()));
  }
  [...kinds].forEach((kind, position) => {
    for (const wrong of WRONG[kind]()) {
      const args = [...kinds].map((k) => GOOD[k]());
      args[position] = wrong;
      lists.push(args);
    }
  });
  return lists;
}

test('each method refuses missing and mistyped arguments with its TypeError', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [graphic] = blocks;
  const name = engine.getName(graphic);
  for (const [method, kinds, message] of METHODS) {
    for (const args of badArgumentLists(kinds)) {
      assert.throws(
        () => engine[method](...args),
        (error) => error instanceof TypeError && error.message === message,
        `${method}(${args.map(String).join(', ')}) throws TypeError "${message}"`,
      );
    }
  }
  // A refused call changes nothing.
  assert.throws(() => engine.setName(graphic, 7), TypeError);
  assert.throws(() => engine.setAlwaysOnTop(graphic, 'true'), TypeError);
  assert.equal(engine.getName(graphic), name);
  assert.equal(engine.isAlwaysOnTop(graphic), false);
});

test('after dispose each method throws "Engine has been disposed" whatever its arguments', () => {
  const engine = mod.createEngine('', 'cpu');
  engine.dispose();
  for (const [method] of METHODS) {
    for (const args of [[], ['wrong', 'types']]) {
      assert.throws(
        () => engine[method](...args),
        (error) => !(error instanceof TypeError) && error.message === 'Engine has been disposed',
        `${method} after dispose`,
      );
    }
  }
});

test('an unknown block id throws the engine error from every method', (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine);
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
