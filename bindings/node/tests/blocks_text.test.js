// Text blocks: their keys, their height following the laid-out lines, and
// their text in saved documents.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

// A 300-wide text block of automatic height on a page, in the default font.
function textBlock(engine) {
  const { page } = sceneWithPage(engine);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setWidth(block, 300);
  engine.setHeightMode(block, 'Auto');
  return { page, block };
}

// The laid-out height once the font has loaded and the frame follows it.
async function laidOutHeight(engine, block, previous) {
  await waitFor(() => {
    const height = engine.getHeight(block);
    return height > 0 && height !== previous;
  });
  return engine.getHeight(block);
}

test('text blocks list their text keys and grow and shrink with their lines', async (t) => {
  const engine = cpuEngine(t);
  const { block } = textBlock(engine);
  assert.equal(engine.getType(block), '//velmar.qor/text');
  const keys = engine.findAllProperties(block);
  for (const key of ['text/text', 'text/fontSize', 'text/lineHeight', 'text/horizontalAlignment']) {
    assert.ok(keys.includes(key), `${key} in ${keys.join(', ')}`);
  }

  engine.setString(block, 'text/text', 'one');
  assert.equal(engine.getString(block, 'text/text'), 'one');
  const one = await laidOutHeight(engine, block, 0);
  assert.ok(one > 5 && one < 100, `one line is ${one} high`);

  engine.setString(block, 'text/text', 'one\ntwo\nthree');
  const three = await laidOutHeight(engine, block, one);
  assert.ok(Math.abs(three - 3 * one) < 1, `three lines are ${three} high, one is ${one}`);

  engine.setString(block, 'text/text', 'one');
  assert.ok(Math.abs((await laidOutHeight(engine, block, three)) - one) < 0.01, 'shrinks back');
});

test('a text block keeps its text and typography through a saved document', async (t) => {
  const engine = cpuEngine(t);
  const { block } = textBlock(engine);
  engine.setString(block, 'text/text', 'Hello\nworld');
  engine.setFloat(block, 'text/fontSize', 24);
  const document = await engine.saveBlocksToString([block]);

  const other = cpuEngine(t);
  const { page } = textBlock(other);
  const [loaded] = await other.loadBlocksFromString(document);
  other.appendChild(page, loaded);
  assert.equal(other.getType(loaded), '//velmar.qor/text');
  assert.equal(other.getString(loaded, 'text/text'), 'Hello\nworld');
  assert.equal(other.getFloat(loaded, 'text/fontSize'), 24);
  assert.ok((await laidOutHeight(other, loaded, 0)) > 0);
});
