// Scene mode, layout and units by name from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

test('layout and units round trip by name and agree with their property keys', (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine, 0);
  // A scene made without a mode has none until one is written.
  throwsEngineError(() => engine.getSceneMode(scene), 'Scene has no mode set.');
  engine.setEnum(scene, 'scene/mode', 'Video');
  assert.equal(engine.getSceneMode(scene), 'Video');
  for (const layout of ['VerticalStack', 'HorizontalStack', 'DepthStack', 'Free']) {
    engine.setSceneLayout(scene, layout);
    assert.equal(engine.getSceneLayout(scene), layout);
  }
  for (const unit of ['Millimeter', 'Inch', 'Pixel']) {
    engine.setDesignUnit(scene, unit);
    assert.equal(engine.getDesignUnit(scene), unit);
    assert.equal(engine.getEnum(scene, 'scene/designUnit'), unit);
  }
  for (const unit of ['Pixel', 'Point']) {
    engine.setFontSizeUnit(scene, unit);
    assert.equal(engine.getFontSizeUnit(scene), unit);
    assert.equal(engine.getEnum(scene, 'scene/fontSizeUnit'), unit);
  }
  // An unknown font size unit is refused and the unit stays.
  engine.setFontSizeUnit(scene, 'Pixel');
  throwsEngineError(() => engine.setFontSizeUnit(scene, 'pica'), "Invalid enum value, expected one of: ['Pixel', 'Point']");
  assert.equal(engine.getFontSizeUnit(scene), 'Pixel');
  throwsEngineError(() => engine.getSceneMode(987654), 'Block 987654 is unknown.');
  assert.throws(() => engine.getDesignUnit(page), (error) => !(error instanceof TypeError));
});

test('a new resolution of a scene in pixels rescales the font sizes of its texts once', (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine, 0);
  engine.setDesignUnit(scene, 'Pixel');
  engine.setFloat(scene, 'scene/dpi', 300);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.setFloat(text, 'text/fontSize', 48);
  engine.update();
  assert.equal(engine.getFloat(text, 'text/fontSize'), 48);
  engine.setFloat(scene, 'scene/dpi', 600);
  engine.update();
  assert.equal(engine.getFloat(text, 'text/fontSize'), 24);
  engine.update();
  assert.equal(engine.getFloat(text, 'text/fontSize'), 24);
  // In millimetres the sizes stay.
  engine.setDesignUnit(scene, 'Millimeter');
  engine.update();
  engine.setFloat(scene, 'scene/dpi', 300);
  engine.update();
  assert.equal(engine.getFloat(text, 'text/fontSize'), 24);
});

// A scene of the given unit and DPI with one page, in an engine of its own.
function unitScene(t, unit, dpi) {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine, 0);
  engine.setDesignUnit(scene, unit);
  engine.setFloat(scene, 'scene/dpi', dpi);
  engine.setFontSizeUnit(scene, 'Point');
  return { engine, scene, page };
}

test('blocks saved in millimetres load into a scene in pixels scaled into pixels', async (t) => {
  const from = unitScene(t, 'Millimeter', 300);
  const graphic = from.engine.create('graphic');
  from.engine.appendChild(from.page, graphic);
  from.engine.setWidth(graphic, 10);
  from.engine.setHeight(graphic, 10);
  from.engine.setPositionX(graphic, 2);
  const document = await from.engine.saveBlocksToString([graphic]);

  const into = unitScene(t, 'Pixel', 300);
  const [loaded] = await into.engine.loadBlocksFromString(document);
  const px = 10 * 300 / 25.4;
  assert.ok(Math.abs(into.engine.getWidth(loaded) - px) < 1e-3, `${into.engine.getWidth(loaded)}`);
  assert.ok(Math.abs(into.engine.getHeight(loaded) - 118.11) < 0.01);
  assert.ok(Math.abs(into.engine.getPositionX(loaded) - 2 * 300 / 25.4) < 1e-3);

  // Into a scene in millimetres nothing changes, whatever its DPI.
  const same = unitScene(t, 'Millimeter', 72);
  const [kept] = await same.engine.loadBlocksFromString(document);
  assert.equal(same.engine.getWidth(kept), 10);
  // Into inches: 10 mm are 10 / 25.4 in.
  const inches = unitScene(t, 'Inch', 300);
  const [scaled] = await inches.engine.loadBlocksFromString(document);
  assert.ok(Math.abs(inches.engine.getWidth(scaled) - 10 / 25.4) < 1e-5);
});

test('texts saved in pixels at 72 DPI keep their size in pixels in a scene of 300 DPI', async (t) => {
  const from = unitScene(t, 'Pixel', 72);
  const text = from.engine.create('text');
  from.engine.appendChild(from.page, text);
  from.engine.replaceText(text, 'Hello');
  from.engine.setFloat(text, 'text/fontSize', 30);
  from.engine.setWidth(text, 200);
  const document = await from.engine.saveBlocksToString([text]);

  const into = unitScene(t, 'Pixel', 300);
  const [loaded] = await into.engine.loadBlocksFromString(document);
  assert.ok(Math.abs(into.engine.getFloat(loaded, 'text/fontSize') - 30 * 72 / 300) < 1e-4,
    `${into.engine.getFloat(loaded, 'text/fontSize')}`);
  assert.equal(into.engine.getWidth(loaded), 200, 'lengths stay');

  // The same DPI changes nothing.
  const same = unitScene(t, 'Pixel', 72);
  const [kept] = await same.engine.loadBlocksFromString(document);
  assert.equal(same.engine.getFloat(kept, 'text/fontSize'), 30);
});

// What a text's frame and layout read: its size and font size, its frame
// (laid out in a scene only) and the box of each line, to a thousandth.
function textReads(engine, text) {
  const reads = {
    width: engine.getWidth(text),
    height: engine.getHeight(text),
    fontSize: engine.getFloat(text, 'text/fontSize'),
    frame: engine.hasParent(text) ? [engine.getLastFrameWidth(text), engine.getLastFrameHeight(text)] : null,
    lines: Array.from({ length: engine.getTextVisibleLineCount(text) },
      (_, line) => engine.getTextVisibleLineGlobalBoundingBoxXYWH(text, line)),
  };
  return JSON.parse(JSON.stringify(reads, (key, value) => (typeof value === 'number' ? Math.round(value * 1e3) / 1e3
    : value)));
}

// After each change of the design unit (by either setter) or the DPI, read
// at once, the texts of a scene (one sized by its content, one of a fixed
// width) and a text outside any scene read as the same texts do in a fresh
// load of their saved documents.
test('texts read after a design unit change as a fresh load of the saved scene reads them', async (t) => {
  for (const seed of [1, 2, 3]) {
    let state = seed;
    const random = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
    const engine = cpuEngine(t);
    const { scene, page } = sceneWithPage(engine, 0);
    const texts = ['Auto', 'Absolute'].map((mode, i) => {
      const text = engine.create('text');
      engine.appendChild(page, text);
      engine.replaceText(text, `Words that wrap over lines ${i}`);
      engine.setWidthMode(text, mode);
      if (mode === 'Absolute') engine.setWidth(text, 120);
      engine.setHeightMode(text, 'Auto');
      engine.setName(text, `text ${i}`);
      return text;
    });
    const loose = engine.create('text');
    engine.replaceText(loose, 'A text outside any scene');
    engine.update();
    const steps = [];
    for (let step = 0; step < 5; ++step) {
      const unit = ['Pixel', 'Millimeter', 'Inch'][Math.floor(random() * 3)];
      if (random() < 0.5) engine.setDesignUnit(scene, unit); else engine.setEnum(scene, 'scene/designUnit', unit);
      steps.push(unit);
      if (random() < 0.3) {
        const dpi = [72, 150, 300][Math.floor(random() * 3)];
        engine.setFloat(scene, 'scene/dpi', dpi);
        steps.push(`${dpi} DPI`);
      }
      const what = `seed ${seed}: ${steps.join(', ')}`;
      const here = texts.map((text) => textReads(engine, text));
      const looseHere = textReads(engine, loose);
      const fresh = cpuEngine(t);
      await fresh.loadSceneFromString(await engine.saveSceneToString(scene));
      const [looseThere] = await fresh.loadBlocksFromString(await engine.saveBlocksToString([loose]));
      assert.deepEqual(here, texts.map((_, i) => textReads(fresh, fresh.findByName(`text ${i}`)[0])), what);
      assert.deepEqual(looseHere, textReads(fresh, looseThere), `${what}: the text outside the scene`);
      fresh.dispose();
    }
  }
});
