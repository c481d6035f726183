// Variable references in a block's text: referencesAnyVariables finds a "{{"
// with a "}}" after it, the text methods count each reference as one
// character, and the drawn text shows the variables' values.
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

test('the text methods count a variable reference as one character, as text blocks find them', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setVariableString('b', 'B');
  const cases = [
    // text, the character range removed, what is left
    ['{{x}}y', 0, 1, 'y'],
    ['x{{ y }}z', 1, 2, 'xz'],  // not a variable name, still one reference
    ['{{a{{b}}', 3, 4, '{{a'],  // the opening nearest to the "}}" counts
    ['a}}b{{c}}', 4, 5, 'a}}b'],
    ['{{b}}{{b}}!', 1, 2, '{{b}}!'],
    ['{{ never closed', 0, 2, ' never closed'],
  ];
  for (const [text, from, to, left] of cases) {
    engine.setString(block, 'text/text', text);
    engine.removeText(block, from, to);
    assert.equal(engine.getString(block, 'text/text'), left, JSON.stringify(text));
  }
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
