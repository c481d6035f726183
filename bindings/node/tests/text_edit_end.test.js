// Leaving the text edit mode from JavaScript: a block whose text the edit
// emptied goes when its "lifecycle/destroy" scope allows it; the other
// blocks stay with their text.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { laidOutText, textBlockOn } = require('./text_support.js');

function editText(engine, block) {
  engine.select(block);
  engine.setEditMode('Text');
  engine.update();
}

function leaveTextMode(engine) {
  engine.setEditMode('Transform');
  engine.update();
}

test('leaving text edit mode removes a block emptied by the edit unless its scope forbids it', async (t) => {
  // [what the edit does, global destroy scope, block kept, text left]
  const cases = [
    ['removes all text', (engine, block) => engine.removeText(block), 'Allow', false, null],
    ['replaces all text by nothing', (engine, block) => engine.replaceText(block, ''), 'Allow', false, null],
    ['removes all text, destroy denied', (engine, block) => engine.removeText(block), 'Deny', true, ''],
    ['removes part of the text', (engine, block) => engine.removeText(block, 0, 2), 'Allow', true, 'c'],
    ['only moves the caret', (engine) => engine.setTextCursorRange(0, 1), 'Allow', true, 'abc'],
  ];
  for (const [what, edit, scope, kept, textLeft] of cases) {
    const engine = cpuEngine(t);
    const block = await laidOutText(engine, 'abc');
    editText(engine, block);
    edit(engine, block);
    engine.update();
    assert.equal(engine.isValid(block), true, `${what}: kept while editing`);
    engine.setGlobalScope('lifecycle/destroy', scope);
    leaveTextMode(engine);
    assert.equal(engine.getEditMode(), 'Transform', what);
    assert.equal(engine.isValid(block), kept, what);
    if (kept) assert.equal(engine.getString(block, 'text/text'), textLeft, what);
    assert.deepEqual(engine.getTextCursorRange(), { from: -1, to: -1 }, what);
  }
});

test('an emptied block outside text edit mode stays', async (t) => {
  const engine = cpuEngine(t);
  const block = await laidOutText(engine, 'abc');
  engine.removeText(block);
  engine.update();
  assert.equal(engine.isValid(block), true);
  assert.equal(engine.getString(block, 'text/text'), '');
});

test('deselecting a block emptied by its edit removes it unless its scope forbids it', async (t) => {
  for (const [scope, kept] of [['Allow', false], ['Deny', true]]) {
    const engine = cpuEngine(t);
    const block = await laidOutText(engine, 'abc');
    const other = await textBlockOn(engine, engine.getParent(block), { width: 300, text: 'def' });
    editText(engine, block);
    engine.removeText(block);
    engine.update();
    engine.setGlobalScope('lifecycle/destroy', scope);
    engine.setSelected(block, false);
    assert.equal(engine.isValid(block), kept, scope);
    // A text with content, or one not being edited, stays.
    engine.select(other);
    engine.setSelected(other, false);
    assert.equal(engine.isValid(other), true, scope);
  }
});
