// Text blocks: their keys, their height following the laid-out lines, and
// their text in saved documents.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod, cpuEngine, waitFor } = require('./support.js');
const { pump } = require('../../../index.js');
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

// Fonts named below the base path of the engines of the test.
const DEJAVU = '/usr/share/fonts/truetype/dejavu';
const SANS = {
  name: 'DejaVu Sans',
  fonts: [
    { uri: 'DejaVuSans.ttf', subFamily: 'Book', weight: 'normal', style: 'normal' },
    { uri: 'DejaVuSans-Bold.ttf', subFamily: 'Bold', weight: 'bold', style: 'normal' },
  ],
};
const RED = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 } };
const BLUE = { colorSpace: 0, components: { x: 0, y: 0, z: 1, w: 1 } };

// [what, style given to the old text, the same style given to a new text
// afterwards]: text that replaces the whole text keeps the style its first
// character had.
const STYLES = [
  ['plain', () => {}, () => {}],
  ['coloured', (e, b) => e.setTextColor(b, RED), (e, b) => e.setTextColor(b, RED)],
  ['in two colours', (e, b) => { e.setTextColor(b, RED, 0, 1); e.setTextColor(b, BLUE, 1, -1); },
    (e, b) => e.setTextColor(b, RED)],
  ['with a font size', (e, b) => e.setTextFontSize(b, 14), (e, b) => e.setTextFontSize(b, 14)],
  ['bold in part', (e, b) => { e.setFont(b, SANS.fonts[0].uri, SANS); e.setTextFontWeight(b, 'bold', 0, 2); },
    (e, b) => { e.setFont(b, SANS.fonts[0].uri, SANS); e.setTextFontWeight(b, 'bold'); }],
];
// [what, old text, the texts written in turn].
const TEXTS = [
  ['a longer ASCII text', 'Title', ['Hello wonderful world']],
  ['a shorter ASCII text', 'Title', ['Hi']],
  ['a longer Arabic text', 'Title', ['مرحبا بالعالم']],
  ['a shorter Arabic text', 'Title', ['لا']],
  ['a longer Japanese text', 'Title', ['こんにちは世界']],
  ['a shorter Japanese text', 'Title', ['は']],
  ['a longer text with emoji', 'Title', ['🌞 sunny 🌈']],
  ['a shorter emoji', 'Title', ['🌞']],
  ['a price one byte longer', '€ 0.00', ['€ 12.90']],
  ['an empty text, then a longer one', 'Title', ['', 'Hello wonderful world']],
];

function styledText(engine, page, text, style) {
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setWidth(block, 400);
  engine.setHeightMode(block, 'Auto');
  engine.setString(block, 'text/text', text);
  style(engine, block);
  return block;
}

// What the block's text looks like: its text, its colours, sizes and
// weights over the whole text.
function looks(engine, block) {
  return { text: engine.getString(block, 'text/text'), colors: engine.getTextColors(block),
    sizes: engine.getTextFontSizes(block), weights: engine.getTextFontWeights(block) };
}

async function drawn(engine, block) {
  return Buffer.from(await pump(engine, engine.exportToBuffer(block, 'application/octet-stream')));
}

test('writing "text/text" replaces the whole text in the style it had, also after a save and a load', async (t) => {
  const [engine, other] = [0, 1].map(() => mod.createEngine(DEJAVU, 'cpu'));
  t.after(() => { engine.dispose(); other.dispose(); });
  const { page } = sceneWithPage(engine);
  const { page: otherPage } = sceneWithPage(other);
  for (const [styleName, styleOld, styleNew] of STYLES) {
    for (const [textName, before, writes] of TEXTS) {
      const what = `${textName}, ${styleName}`;
      const after = writes.at(-1);
      const written = styledText(engine, page, before, styleOld);
      for (const text of writes) {
        engine.setString(written, 'text/text', text);
        assert.equal(engine.getString(written, 'text/text'), text, what);
      }
      const reference = styledText(engine, page, after, styleNew);
      assert.deepEqual(looks(engine, written), looks(engine, reference), what);
      const [loaded, loadedReference] = await other.loadBlocksFromString(
        await engine.saveBlocksToString([written, reference]));
      other.appendChild(otherPage, loaded);
      other.appendChild(otherPage, loadedReference);
      assert.deepEqual(looks(other, loaded), looks(other, loadedReference), `${what}, loaded`);
      if (after.length > before.length) {
        assert.ok((await drawn(engine, reference)).equals(await drawn(engine, written)), `${what}: drawn whole`);
        assert.ok((await drawn(other, loadedReference)).equals(await drawn(other, loaded)),
          `${what}: drawn whole once loaded`);
      }
    }
  }
});

// A text measured in one scene, or outside any (in a page copied on its
// own, which has no scene's resolution), is measured again when it moves
// into the scene or out of it: its frame, which a save writes, is the one a
// load of that save lays out.
for (const into of [true, false]) {
  test(`a self-sizing text moved ${into ? 'from a page copied on its own into the scene' : 'into a page copied on its own'} is laid out where it went`, async (t) => {
    const engine = cpuEngine(t);
    const { scene, page } = sceneWithPage(engine);
    const original = engine.create('text');
    engine.appendChild(page, original);
    engine.replaceText(original, 'gamma zeta epsilon');
    engine.update();
    const detached = engine.duplicate(page, false);
    engine.update();
    const moved = into ? engine.getChildren(detached).find((block) => engine.getType(block) === '//velmar.qor/text')
      : original;
    engine.setWidthMode(moved, 'Auto');
    engine.setHeightMode(moved, 'Auto');
    engine.update();
    engine.appendChild(into ? page : detached, moved);
    engine.update();
    const saved = await engine.saveSceneToString(scene);
    const reader = cpuEngine(t);
    await reader.loadSceneFromString(saved);
    reader.update();
    assert.equal(await reader.saveSceneToString(reader.findByType('scene')[0]), saved);
  });
}
