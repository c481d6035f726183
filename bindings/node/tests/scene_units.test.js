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
  // An unknown font size unit warns and becomes Point.
  engine.setFontSizeUnit(scene, 'Pixel');
  engine.setFontSizeUnit(scene, 'pica');
  assert.equal(engine.getFontSizeUnit(scene), 'Point');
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
