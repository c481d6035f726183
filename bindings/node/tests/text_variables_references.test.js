// referencesAnyVariables: a "{{" with a "}}" after it in a block's text.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

test('referencesAnyVariables looks for a placeholder in the block\'s text', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = engine.create('text');
  engine.appendChild(page, block);
  const cases = [
    ['Hello {{name}}', true],
    ['{{}}', true],
    ['{{unknown variable}} is fine', true],
    ['no placeholder', false],
    ['}} before {{', false],
    ['{{ never closed', false],
    ['{ {x} }', false],
    ['', false],
  ];
  for (const [text, expected] of cases) {
    engine.setString(block, 'text/text', text);
    assert.equal(engine.referencesAnyVariables(block), expected, JSON.stringify(text));
  }
  // Blocks without text have no placeholders.
  assert.equal(engine.referencesAnyVariables(page), false);
});

test('referencesAnyVariables checks its argument and the block', (t) => {
  const engine = cpuEngine(t);
  assert.throws(() => engine.referencesAnyVariables('1'), { name: 'TypeError', message: 'Block ID expected' });
  assert.throws(() => engine.referencesAnyVariables(), { name: 'TypeError', message: 'Block ID expected' });
  assert.throws(() => engine.referencesAnyVariables(4294967295), /Block 4294967295 is unknown\./);
});
