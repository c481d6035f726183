// referencesAnyVariables: a "{{" with a "}}" after it in a block's text;
// and the values of variables in the text as drawn.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor } = require('./support.js');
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

test('variables are substituted in the drawn text and follow their values', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setWidth(block, 400);
  engine.setHeightMode(block, 'Auto');
  engine.replaceText(block, 'Hi {{name}}!');
  engine.setVariableString('name', 'Ada');
  engine.update();
  await waitFor(() => engine.getHeight(block) > 0);
  assert.equal(engine.getTextVisibleLineContent(block, 0), 'Hi Ada!');
  // The block keeps the placeholder; the drawn line shows the value.
  assert.equal(engine.getString(block, 'text/text'), 'Hi {{name}}!');

  engine.setVariableString('name', 'Grace Hopper');
  engine.update();
  assert.equal(engine.getTextVisibleLineContent(block, 0), 'Hi Grace Hopper!');
  assert.equal(engine.getTextVisibleLineCount(block), 1);
});
