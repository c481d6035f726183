// The length limit of texts ("text/maxLength", 1 MiB of UTF-8 by default):
// held by every way a text reaches a block (setters, range edits, variables,
// loaded documents and blocks, assets), checked before anything changes.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { throwsEngineError } = require('./blocks_support.js');

const above = (length, max = 1 << 20) => `Text length ${length} is above the limit of ${max} set by "text/maxLength".`;

function textPage(engine) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 400);
  engine.setHeight(page, 400);
  engine.appendChild(scene, page);
  const text = engine.create('text');
  engine.setWidth(text, 400);
  engine.appendChild(page, text);
  return { scene, page, text };
}

test('setters and range edits refuse a text above the limit and leave the text as it was', (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.getSettingInt('text/maxLength'), 1 << 20);
  const { text } = textPage(engine);
  const longest = 'é'.repeat((1 << 19) - 1) + 'ab';  // 2^20 bytes, fewer characters
  engine.setString(text, 'text/text', longest);
  assert.equal(engine.getString(text, 'text/text'), longest);
  // [the call, the length it would give]
  const cases = [
    [() => engine.setString(text, 'text/text', `${longest}x`), (1 << 20) + 1],
    [() => engine.replaceText(text, 'x', 5), (1 << 20) + 1],
    [() => engine.replaceText(text, 'x'.repeat((1 << 20) + 5), 0, -1), (1 << 20) + 5],
    [() => engine.replaceText(text, 'xyz', 0, 1), (1 << 20) + 1],
    [() => engine.setVariableString('name', 'v'.repeat(3 << 20)), 3 << 20],
  ];
  for (const [call, length] of cases) throwsEngineError(call, above(length));
  assert.equal(engine.getString(text, 'text/text'), longest);
  assert.deepEqual(engine.findAllVariables(), []);
  // An edit that keeps within the limit goes through.
  engine.replaceText(text, 'xy', 0, 1);
  assert.equal(engine.getString(text, 'text/text').length, longest.length + 1);
  // 0 or less sets no limit.
  engine.setSettingInt('text/maxLength', 0);
  engine.setString(text, 'text/text', `${longest}x`);
});

test('loaded scenes, blocks and their variables, and assets keep to the limit', async (t) => {
  const engine = cpuEngine(t);
  const { scene, text } = textPage(engine);
  engine.setString(text, 'text/text', 'a'.repeat(60));
  const blocks = await engine.saveBlocksToString([text]);
  const withText = await engine.saveSceneToString(scene);
  engine.setString(text, 'text/text', 'short');
  engine.setVariableString('name', 'v'.repeat(70));
  const withVariable = await engine.saveSceneToString(scene);
  engine.setSettingInt('text/maxLength', 50);
  await assert.rejects(engine.loadSceneFromString(withText), { message: `${above(60, 50)}\n` });
  await assert.rejects(engine.loadBlocksFromString(blocks), { message: `${above(60, 50)}\n` });
  await assert.rejects(engine.applyTemplateFromString(withText), { message: `${above(60, 50)}\n` });
  // Variables come with the document's settings.
  await assert.rejects(engine.loadSceneFromString(withVariable, true), { message: `${above(70, 50)}\n` });
  assert.equal(engine.getString(text, 'text/text'), 'short');
  await assert.rejects(engine.defaultApplyAsset({ id: 'a', label: 'l'.repeat(51), meta: { blockType: '//velmar.qor/text' } }),
    { message: `${above(51, 50)}\n` });
  engine.setSettingInt('text/maxLength', 60);
  assert.equal(engine.getString((await engine.loadBlocksFromString(blocks))[0], 'text/text'), 'a'.repeat(60));
});

test('variable values go into a shown text only while it keeps to the limit', (t) => {
  const engine = cpuEngine(t);
  const { text } = textPage(engine);
  engine.setSettingInt('text/maxLength', 12);
  engine.setString(text, 'text/text', '{{a}} {{a}}');
  engine.setVariableString('a', 'hello');
  engine.update();
  assert.equal(engine.getTextVisibleLineContent(text, 0), 'hello hello');
  // A second value would pass 12 bytes: that reference stays as written.
  engine.setVariableString('a', 'hello!');
  engine.update();
  assert.equal(engine.getTextVisibleLineContent(text, 0), 'hello! {{a}}');
});
