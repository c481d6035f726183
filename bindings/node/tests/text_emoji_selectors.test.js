// New text from the host (replaceText, variable values) loses a variation
// selector that only keeps an emoji from being one; other text is stored as
// given.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

// [given, stored, what]
const CASES = [
  ['\u{1F600}\uFE0E', '\u{1F600}', 'grinning face with the text selector'],
  ['\u263A\uFE0E', '\u263A', 'white smiling face with the text selector'],
  ['\u00A9\uFE0F', '\u00A9\uFE0F', 'copyright sign with the emoji selector (an emoji sequence)'],
  ['\u2764\uFE0F', '\u2764\uFE0F', 'heart with the emoji selector (an emoji sequence)'],
  ['A\uFE0E', 'A\uFE0E', 'a letter with a selector'],
  ['x\u{1F600}\uFE0Ey\u263A\uFE0E', 'x\u{1F600}y\u263A', 'every cluster on its own'],
  ['plain t\u00E9xt \u2713', 'plain t\u00E9xt \u2713', 'no selectors'],
  ['', '', 'empty'],
];

test('replaceText stores new text without stray emoji variation selectors', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = engine.create('text');
  engine.appendChild(page, block);
  for (const [given, stored, what] of CASES) {
    engine.replaceText(block, given);
    assert.equal(engine.getString(block, 'text/text'), stored, what);
    // Inserted into existing text, only the inserted part is cleaned.
    engine.replaceText(block, 'ab');
    engine.replaceText(block, given, 1);
    assert.equal(engine.getString(block, 'text/text'), `a${stored}b`, `${what}, inserted`);
  }
});

test('setVariableString stores its value without stray emoji variation selectors', (t) => {
  const engine = cpuEngine(t);
  for (const [given, stored, what] of CASES) {
    engine.setVariableString('v', given);
    assert.equal(engine.getVariableString('v'), stored, what);
  }
});
