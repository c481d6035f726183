// Colours as numbers, spot colours and gradient stops from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod, cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber } = require('./blocks_support.js');

test('RGBA reads and writes of block colours and colours by key', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.setStrokeColorRGBA(graphic, 0.1, 0.2, 0.3, 1);
  const rgba = engine.getStrokeColorRGBA(graphic);
  assert.deepEqual(Object.keys(rgba), ['r', 'g', 'b', 'a']);
  assert.equal(rgba.r, 0.10000000149011612);
  engine.setColorRGBA(graphic, 'dropShadow/color', 0, 0.5, 1, 0.25);
  assert.deepEqual(engine.getDropShadowColorRGBA(graphic), { r: 0, g: 0.5, b: 1, a: 0.25 });
  engine.setDropShadowColorRGBA(graphic, 1, 1, 1, 1);
  assert.deepEqual(engine.getColorRGBA(graphic, 'dropShadow/color'), { r: 1, g: 1, b: 1, a: 1 });
  assert.throws(() => engine.setColorRGBA(graphic, 'stroke/color', 1.5, 0, 0, 1),
    (error) => !(error instanceof TypeError) && error.message.startsWith('Red color component out of range'));
  throwsEngineError(() => engine.setColorRGBA(graphic, 'stroke/color', 0, 0, 0, NaN),
    'Alpha color component out of range [0, 1]: nan.');
  throwsEngineError(() => engine.getBackgroundColorRGBA(-1), 'Block 4294967295 is unknown.');
});

test('spot colours by key', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.setColorSpot(graphic, 'stroke/color', 'Gold', 0.5);
  assert.equal(engine.getColorSpotName(graphic, 'stroke/color'), 'Gold');
  assert.equal(engine.getColorSpotTint(graphic, 'stroke/color'), 0.5);
  throwsEngineError(() => engine.getColorRGBA(graphic, 'stroke/color'), 'The color is not in the \'sRGB\' color space.');
  engine.setColorRGBA(graphic, 'stroke/color', 0, 0, 0, 1);
  throwsEngineError(() => engine.getColorSpotName(graphic, 'stroke/color'),
    'The color is not in the \'SpotColor\' color space.');
});

test('these methods convert arguments in order without an up-front check', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const numberExpected = { name: 'TypeError', message: 'A number was expected' };
  const stringExpected = { name: 'TypeError', message: 'A string was expected' };
  assert.throws(() => engine.getFillColorRGBA(), numberExpected);
  assert.throws(() => engine.getColorRGBA(graphic), stringExpected);
  assert.throws(() => engine.setStrokeColorRGBA(graphic, 0, 0, 0), numberExpected);
  assert.throws(() => engine.getGradientColorStops(graphic, undefined), stringExpected);
  for (const args of [[], [1, 2]]) {
    assert.throws(() => engine.getSpotColorRGBA(...args), {
      message: 'getSpotColorRGBA is not supported in the node native binding. Use editor.getSpotColorDefinitions() instead.',
    });
  }
  const disposed = mod.createEngine('', 'cpu');
  disposed.dispose();
  assert.throws(() => disposed.getSpotColorRGBA(), { message: 'Engine has been disposed' });
});

test('gradient stops by key: objects in engine order, the engine\'s rules, nothing written on a bad element', (t) => {
  const engine = cpuEngine(t);
  const fill = engine.createFill('gradient/linear');
  const red = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 }, spotColorName: '', tint: 1, externalReference: '' };
  engine.setGradientColorStops(fill, 'fill/gradient/colors', [{ stop: 0, color: red }, { stop: 0.3, color: red }]);
  const stops = engine.getGradientColorStops(fill);
  assert.equal(stops.length, 2);
  assert.deepEqual(Object.keys(stops[1]), ['stop', 'color']);
  assert.equal(stops[1].stop, 0.30000001192092896);
  assert.deepEqual(stops[0].color, red);
  assert.deepEqual(engine.getGradientColorStops(fill, 'fill/gradient/colors'), stops);
  throwsEngineError(() => engine.setGradientColorStops(fill, 'fill/gradient/colors', [{ stop: 0.8, color: red }, { stop: 0.2, color: red }]),
    'Gradient color stops must be sorted in ascending order.');
  assert.throws(() => engine.setGradientColorStops(fill, 'fill/gradient/colors', [{ stop: 0.5, color: red }, { stop: 'x', color: red }]),
    { name: 'TypeError' });
  assert.throws(() => engine.setGradientColorStops(fill, 'fill/gradient/colors', 5), { name: 'TypeError', message: 'An array was expected' });
  assert.deepEqual(engine.getGradientColorStops(fill), stops);
  throwsEngineError(() => engine.getGradientColorStops(fill, 'stroke/dashArray'), 'Incorrect function used, expected getStruct.');
});

test('source sets by key: one source per width, read widest first', (t) => {
  const engine = cpuEngine(t);
  const fill = engine.createFill('image');
  engine.setSourceSet(fill, 'fill/image/sourceSet', [
    { uri: 'a', width: 480, height: 270 }, { uri: 'b', width: 1920, height: 1080, extra: 1 },
    { uri: 'c', width: 960, height: 540 }, { uri: 'd', width: 480, height: 300 },
  ]);
  assert.deepEqual(engine.getSourceSet(fill, 'fill/image/sourceSet'), [
    { uri: 'b', width: 1920, height: 1080 }, { uri: 'c', width: 960, height: 540 }, { uri: 'a', width: 480, height: 270 },
  ]);
  assert.throws(() => engine.setSourceSet(fill, 'fill/image/sourceSet', [{ uri: 5, width: 1, height: 1 }]), TypeError);
  assert.equal(engine.getSourceSet(fill, 'fill/image/sourceSet').length, 3);
  engine.setSourceSet(fill, 'fill/image/sourceSet', []);
  assert.deepEqual(engine.getSourceSet(fill, 'fill/image/sourceSet'), []);
  engine.setString(fill, 'fill/image/imageFileURI', 'https://example.test/a.png');
  assert.equal(engine.getString(fill, 'fill/image/imageFileURI'), 'https://example.test/a.png');
});

test('video fill file URI and source set by key', (t) => {
  const engine = cpuEngine(t);
  const fill = engine.createFill('video');
  engine.setString(fill, 'fill/video/fileURI', 'https://a.test/clip.mp4');
  assert.equal(engine.getString(fill, 'fill/video/fileURI'), 'https://a.test/clip.mp4');
  engine.setSourceSet(fill, 'fill/video/sourceSet', [
    { uri: 'https://a.test/640.mp4', width: 640, height: 360 },
    { uri: 'https://a.test/960.mp4', width: 960, height: 540 },
  ]);
  assert.deepEqual(engine.getSourceSet(fill, 'fill/video/sourceSet').map((s) => s.width), [960, 640]);
  throwsEngineError(() => engine.setSourceSet(fill, 'fill/video/sourceSet', []), 'The source set is empty.');
  assert.equal(engine.getSourceSet(fill, 'fill/video/sourceSet').length, 2);
  throwsEngineError(() => engine.getString(engine.createFill('color'), 'fill/video/fileURI'),
    'The target block is not a video fill.');
});

test('every colour argument refuses an object that carries none of a colour\'s keys and keeps the colour', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const text = engine.create('text');
  engine.setString(text, 'text/text', 'abc');
  const fill = engine.createFill('gradient/linear');
  const red = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 }, spotColorName: '', tint: 1, externalReference: '' };
  // [what, write a colour, read back what the write would change]
  const writes = [
    ['setColor', (c) => engine.setColor(graphic, 'stroke/color', c), () => engine.getColor(graphic, 'stroke/color')],
    ['setStrokeColor', (c) => engine.setStrokeColor(graphic, c), () => engine.getStrokeColor(graphic)],
    ['setDropShadowColor', (c) => engine.setDropShadowColor(graphic, c), () => engine.getDropShadowColor(graphic)],
    ['setTextColor', (c) => engine.setTextColor(text, c, 1, 2), () => engine.getTextColors(text)],
    ['setSettingColor', (c) => engine.setSettingColor('highlightColor', c), () => engine.getSettingColor('highlightColor')],
    ['setGradientColorStops', (c) => engine.setGradientColorStops(fill, 'fill/gradient/colors', [{ stop: 0, color: c }]),
      () => engine.getGradientColorStops(fill)],
    ['setTextDecoration', (c) => engine.setTextDecoration(text, { lines: ['Underline'], underlineColor: c }),
      () => engine.getTextDecorations(text)],
  ];
  for (const [what, write, read] of writes) {
    write(red);
    const before = read();
    for (const wrong of [{ r: 1, g: 0, b: 0, a: 1 }, { foo: 1 }, {}]) {
      assert.throws(() => write(wrong), { name: 'TypeError', message: /^A color object was expected: \{ colorSpace, components/ },
        `${what}(${JSON.stringify(wrong)})`);
    }
    assert.deepEqual(read(), before, what);
  }
  // A colour with some of its keys still takes the defaults for the others.
  engine.setStrokeColor(graphic, { components: { x: 0, y: 1, z: 0, w: 1 } });
  assert.deepEqual(engine.getStrokeColor(graphic),
    { colorSpace: 0, components: { x: 0, y: 1, z: 0, w: 1 }, spotColorName: '', tint: 1, externalReference: '' });
});
