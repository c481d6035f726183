// Text range methods from JavaScript: their TypeError texts, the engine's
// errors, the retired character methods and the disposed engine.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod, cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

// name, arguments that pass the checks on a graphic block, TypeError text
// and the argument lists that must raise it.
const METHODS = [
  ['replaceText', (b) => [b, 'x'], 'Block ID and text string expected', [[], [1], ['1', 'x'], [1, 2]]],
  ['removeText', (b) => [b], 'Block ID expected', [[], ['1'], [null]]],
  ['setTextColor', (b) => [b, { components: { x: 1, y: 0, z: 0, w: 1 } }], 'Block ID and color expected',
    [[], [1], [1, 'red'], [1, 3], [1, null], ['1', {}]]],
  ['getTextColors', (b) => [b], 'Block ID expected', [[], ['1'], [true]]],
  ['setTextCase', (b) => [b, 'Uppercase'], 'Block ID and text case expected', [[], [1], [1, 1], ['1', 'Normal']]],
  ['getTextCases', (b) => [b], 'Block ID expected', [[], ['1']]],
  ['setTextKerning', (b) => [b, 0.5], 'Block ID and kerning value expected', [[], [1], [1, '2'], ['1', 2]]],
  ['getTextKernings', (b) => [b], 'Block ID expected', [[], ['1']]],
];

test('text range methods refuse missing and mistyped arguments with their TypeError', (t) => {
  const engine = cpuEngine(t);
  for (const [name, , message, badLists] of METHODS) {
    for (const args of badLists) {
      assert.throws(() => engine[name](...args),
        (error) => error instanceof TypeError && error.message === message,
        `${name}(${args.map(String).join(', ')})`);
    }
  }
});

test('text range methods check the block before the range', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  for (const [name, good] of METHODS) {
    throwsEngineError(() => engine[name](...good(graphic)), 'block is not a text block.', name);
    // Out-of-range indices do not get past the block check, and an index of
    // another type counts as absent.
    throwsEngineError(() => engine[name](...good(graphic), 99, 99), 'block is not a text block.', name);
    throwsEngineError(() => engine[name](...good(graphic), 'a', 'b'), 'block is not a text block.', name);
    throwsEngineError(() => engine[name](...good(0x000ffff0)), 'Block 1048560 is unknown.', name);
  }
});

test('the retired character methods name their successors', (t) => {
  const engine = cpuEngine(t);
  for (const [name, message] of [
    ['getTextCharacters', "getTextCharacters API has been removed, use getString with 'text/string' property"],
    ['setTextCharacters', "setTextCharacters API has been removed, use setString with 'text/string' property"],
  ]) {
    for (const args of [[], [1, 'x']]) {
      assert.throws(() => engine[name](...args),
        (error) => !(error instanceof TypeError) && error instanceof Error && error.message === message, name);
    }
  }
});

test('after dispose the text range methods throw before looking at arguments', () => {
  const engine = mod.createEngine('', 'cpu');
  engine.dispose();
  for (const name of [...METHODS.map(([name]) => name), 'getTextCharacters', 'setTextCharacters']) {
    assert.throws(() => engine[name](),
      (error) => !(error instanceof TypeError) && error.message === 'Engine has been disposed', name);
  }
});
