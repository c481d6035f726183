// Drop shadow, blend mode and the capability queries from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber } = require('./blocks_support.js');

test('drop shadow round trips through its methods and by key', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  assert.equal(engine.supportsDropShadow(graphic), true);
  const numbers = [
    ['OffsetX', 'dropShadow/offset/x', -1000], ['OffsetY', 'dropShadow/offset/y', 0.1],
    ['BlurRadiusX', 'dropShadow/blurRadius/x', 3], ['BlurRadiusY', 'dropShadow/blurRadius/y', 0],
  ];
  for (const [member, key, value] of numbers) {
    engine[`setDropShadow${member}`](graphic, value);
    assert.equal(engine[`getDropShadow${member}`](graphic), Math.fround(value), member);
    assert.equal(engine.getFloat(graphic, key), Math.fround(value), key);
  }
  for (const [member, key] of [['Enabled', 'dropShadow/enabled'], ['Clip', 'dropShadow/clip']]) {
    engine[member === 'Enabled' ? 'setDropShadowEnabled' : 'setDropShadowClip'](graphic, true);
    assert.equal(engine[member === 'Enabled' ? 'isDropShadowEnabled' : 'getDropShadowClip'](graphic), true);
    assert.equal(engine.getBool(graphic, key), true);
  }
  const spot = { colorSpace: 2, components: { x: 0, y: 0, z: 0, w: 0 }, spotColorName: 'Ink', tint: 0.5, externalReference: '' };
  engine.setDropShadowColor(graphic, spot);
  assert.deepEqual(engine.getDropShadowColor(graphic), spot);
  assert.deepEqual(engine.getColor(graphic, 'dropShadow/color'), spot);
  throwsEngineError(() => engine.setDropShadowOffsetX(graphic, NaN), 'The x-offset must be a finite number.');
  throwsEngineError(() => engine.setDropShadowOffsetX(graphic, 1e39), refusedNumber(1e39, 'dropShadow/offset/x'));
  throwsEngineError(() => engine.setDropShadowBlurRadiusY(graphic, -1),
    'The y-blur radius must be a finite number greater than or equal to 0.');
});

test('blend mode by name and the capability queries', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [graphic] } = sceneWithPage(engine, 1);
  assert.equal(engine.supportsBlendMode(graphic), true);
  assert.equal(engine.getBlendMode(graphic), 'Normal');
  engine.setBlendMode(graphic, 'Luminosity');
  assert.equal(engine.getBlendMode(graphic), 'Luminosity');
  assert.equal(engine.getEnum(graphic, 'blend/mode'), 'Luminosity');
  for (const name of ['supportsFill', 'supportsStroke', 'supportsEffects', 'supportsBlur', 'supportsOpacity']) {
    assert.equal(typeof engine[name](graphic), 'boolean', name);
    assert.equal(engine[name](graphic), true, name);
    throwsEngineError(() => engine[name](987654), 'Block 987654 is unknown.', name);
  }
  assert.equal(typeof engine.supportsDropShadow(page), 'boolean');
});

test('background colour: a graphic has none; the flag methods report the engine errors', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  assert.equal(engine.supportsBackgroundColor(graphic), false);
  throwsEngineError(() => engine.setBackgroundColorEnabled(graphic, true), 'The block doesn\'t have a background color.');
  assert.ok(!engine.findAllProperties(graphic).includes('backgroundColor/enabled'));
  throwsEngineError(() => engine.supportsBackgroundColor(987654), 'Block 987654 is unknown.');
});
