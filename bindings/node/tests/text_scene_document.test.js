// A scene document with text blocks, as a host hands it over: loaded from
// its text, laid out, resized and exported.
//   fixtures/text_scene.json: a page of 400 x 300 with three text blocks,
//   each 360 wide with an automatic height, saved by this engine in a scene
//   of 300 dpi: "Quarterly" (7 pt, at 20/20), "Sales" (4 pt, at 20/80,
//   "grew" red at 5 pt) and "Dear" (4 pt, at 20/200, a "{{" that never
//   closes).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine, waitFor } = require('./support.js');
const { decodePng } = require('./image_files.js');
const { pdfText, skipsWithoutPdfToText } = require('./pdf_text.js');

const document = fs.readFileSync(path.join(__dirname, 'fixtures', 'text_scene.json'), 'utf8');

async function loadedTextScene(t) {
  const engine = cpuEngine(t);
  await engine.loadSceneFromString(document);
  const [page] = engine.findByType('page');
  const named = (name) => engine.findByName(name)[0];
  const blocks = { title: named('Quarterly'), body: named('Sales'), letter: named('Dear') };
  await waitFor(() => engine.getHeight(blocks.body) > 5);
  return { engine, page, blocks };
}

// The bounds of the dark or red pixels of a PNG export.
function inkBounds(png) {
  const ink = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity, count: 0 };
  for (let y = 0; y < png.height; y++) {
    for (let x = 0; x < png.width; x++) {
      const [r, g, b, a] = png.at(x, y);
      if (a < 200 || (g > 120 && b > 120)) continue;
      ink.count++;
      ink.left = Math.min(ink.left, x);
      ink.top = Math.min(ink.top, y);
      ink.right = Math.max(ink.right, x + 1);
      ink.bottom = Math.max(ink.bottom, y + 1);
    }
  }
  return ink;
}

test('a loaded scene document lays its texts out, and a narrower frame gives more lines and a taller block', async (t) => {
  const { engine, blocks } = await loadedTextScene(t);
  assert.equal(engine.getString(blocks.title, 'text/text'), 'Quarterly report');
  assert.deepEqual(engine.getTextFontSizes(blocks.body), [4, 5]);
  assert.equal(engine.getTextVisibleLineCount(blocks.body), 1);
  const oneLine = engine.getHeight(blocks.body);
  assert.ok(oneLine > 15 && oneLine < 40, `${oneLine}`);

  engine.setWidth(blocks.body, 120);
  engine.update();
  const lines = engine.getTextVisibleLineCount(blocks.body);
  assert.ok(lines >= 3, `${lines} lines at 120`);
  assert.ok(engine.getHeight(blocks.body) > 2.5 * oneLine, `${engine.getHeight(blocks.body)} high`);
  engine.setWidth(blocks.body, 360);
  engine.update();
  assert.equal(engine.getTextVisibleLineCount(blocks.body), 1);
  assert.equal(engine.getHeight(blocks.body), oneLine);
});

test('a malformed "{{" in a loaded document keeps the text as written', async (t) => {
  const { engine, blocks } = await loadedTextScene(t);
  engine.setVariableString('name', 'Ada');
  engine.update();
  assert.equal(engine.getString(blocks.letter, 'text/text'), 'Dear {{name, welcome');
  assert.deepEqual(engine.getTextVisibleLineContent(blocks.letter, 0), 'Dear {{name, welcome');
});

test('a loaded text scene exports to PNG with ink inside each frame and to PDF with its text', async (t) => {
  const { engine, page, blocks } = await loadedTextScene(t);
  engine.setWidth(blocks.body, 120);
  engine.update();
  for (const [name, block] of Object.entries(blocks)) {
    const png = decodePng(await engine.exportToBuffer(block, 'image/png'));
    const ink = inkBounds(png);
    assert.ok(ink.count > 50, `${name}: ${ink.count} inked pixels`);
    // The export is the frame: the ink stays inside it, and fills most of
    // its height.
    assert.ok(ink.left >= 0 && ink.right <= png.width && ink.top >= 0 && ink.bottom <= png.height, name);
    assert.ok(ink.bottom - ink.top > 0.5 * png.height, `${name}: ink ${ink.top}..${ink.bottom} of ${png.height}`);
  }
  const pagePng = decodePng(await engine.exportToBuffer(page, 'image/png'));
  const ink = inkBounds(pagePng);
  const frames = Object.values(blocks).map((b) => ({
    left: engine.getPositionX(b), top: engine.getPositionY(b),
    right: engine.getPositionX(b) + engine.getWidth(b), bottom: engine.getPositionY(b) + engine.getHeight(b),
  }));
  assert.ok(ink.left >= Math.min(...frames.map((f) => f.left)) - 1, `ink from x ${ink.left}`);
  assert.ok(ink.right <= Math.max(...frames.map((f) => f.right)) + 1, `ink to x ${ink.right}`);
  assert.ok(ink.top >= frames[0].top - 1 && ink.bottom <= Math.max(...frames.map((f) => f.bottom)) + 1);

  if (skipsWithoutPdfToText(t)) return;
  const text = pdfText(t, await engine.exportToBuffer(page, 'application/pdf')).replace(/\s+/g, ' ');
  assert.match(text, /Quarterly report/);
  assert.match(text, /Sales grew in every region this quarter/);
  assert.match(text, /Dear \{\{name, welcome/);
});

test('a text saved before its first update holds the fill flag its getter gives, and save, load and save agree', async (t) => {
  const engine = cpuEngine(t);
  const elementOf = (saved) => JSON.parse(Buffer.from(saved.slice(4), 'base64').toString('utf8'))
    .designElements.find((element) => element.id === '//velmar.qor/text');
  for (const enabled of [true, false]) {
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.replaceText(text, 'Filled');
    if (!enabled) engine.setFillEnabled(text, false);
    assert.equal(engine.getFillEnabled(text), enabled);
    const first = await engine.saveSceneToString(scene);
    assert.equal(elementOf(first).block_fill.enabled, enabled, `enabled ${enabled}`);
    const loaded = await engine.loadSceneFromString(first);
    engine.update();
    const [again] = engine.findByType('text');
    assert.equal(engine.getFillEnabled(again), enabled);
    const second = await engine.saveSceneToString(loaded);
    assert.deepEqual(elementOf(second).block_fill, elementOf(first).block_fill, `enabled ${enabled}`);
    // Turned on again before any update.
    engine.setFillEnabled(again, true);
    assert.equal(elementOf(await engine.saveSceneToString(loaded)).block_fill.enabled, true);
  }
});

// Seeded texts saved before their first update, or changed after it (their
// content, size, place or font size), without another: the document holds
// the frame a load lays them out in, so that a load and a save of it write
// the same texts again. A text saved before its first update held
// "hasLayoutReferenceFrame": false where its load and save held true.
test('texts saved before an update hold the frames their load gives, and save, load and save agree', async (t) => {
  const engine = cpuEngine(t);
  const textsOf = (saved) => JSON.parse(Buffer.from(saved.slice(4), 'base64').toString('utf8'))
    .designElements.filter((element) => element.id === '//velmar.qor/text')
    .map(({ hasLayoutReferenceFrame, layoutReferenceOrigin, layoutReferenceDimensions, text }) =>
      JSON.stringify({ hasLayoutReferenceFrame, layoutReferenceOrigin, layoutReferenceDimensions, text }))
    .sort();
  for (let seed = 1; seed <= 12; seed++) {
    let state = seed * 2654435761 % 4294967296;
    const random = () => {
      state = (state * 1664525 + 1013904223) % 4294967296;
      return state / 4294967296;
    };
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.setWidth(page, 400);
    engine.setHeight(page, 300);
    engine.appendChild(scene, page);
    const texts = [];
    for (let i = 0; i < 1 + Math.floor(random() * 4); i++) {
      const text = engine.create('text');
      engine.appendChild(page, text);
      engine.replaceText(text, ['Hi', 'Quarterly report', 'Two\nlines', 'A longer sentence that wraps'][i % 4]);
      engine.setPositionX(text, Math.round(random() * 200));
      engine.setPositionY(text, Math.round(random() * 200));
      if (random() < 0.5) engine.setWidth(text, 40 + Math.round(random() * 200));
      else engine.setWidthMode(text, 'Auto');
      engine.setHeightMode(text, 'Auto');
      texts.push(text);
    }
    // Half the seeds lay the texts out once and change them after.
    if (seed % 2 === 0) {
      engine.update();
      for (const text of texts) {
        if (random() < 0.5) engine.replaceText(text, 'Changed after the update');
        if (random() < 0.5) engine.setTextFontSize(text, 8 + Math.round(random() * 30));
        if (random() < 0.5) engine.setPositionX(text, Math.round(random() * 100));
      }
    }
    const first = await engine.saveSceneToString(scene);
    const loaded = await engine.loadSceneFromString(first);
    const second = await engine.saveSceneToString(loaded);
    assert.deepEqual(textsOf(second), textsOf(first), `seed ${seed}`);
    assert.ok(textsOf(first).every((text) => JSON.parse(text).hasLayoutReferenceFrame), `seed ${seed}`);
  }
});
