// Where the engine tests a number for being finite itself, NaN and the
// infinities reach that test and are answered with its own error: its id as
// `code` and its words, with the key in brackets before words that give the
// number alone ("[position/x] The value nan must be a finite number."). The
// module's own check still refuses what no test of the engine's sees: a
// finite number beyond the floats, a fraction for an integer, a NaN where the
// engine would store it. Nothing a refused call was given is kept.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { refusedNumber, shownNumber, DOUBLE, INTEGER, UNSIGNED } = require('./blocks_support.js');

const NOT_FINITE = [NaN, Infinity, -Infinity];

// A scene with a rectangle of a colour fill, a text, a gradient-filled
// rectangle and an audio block, laid out once.
function sceneOf(engine) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 100);
  engine.setHeight(page, 100);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setFill(graphic, engine.createFill('color'));
  engine.appendChild(page, graphic);
  engine.setWidth(graphic, 10);
  engine.setHeight(graphic, 10);
  engine.setDuration(graphic, 4);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.replaceText(text, 'Hello');
  const gradient = engine.createFill('gradient/linear');
  const shaded = engine.create('graphic');
  engine.setShape(shaded, engine.createShape('rect'));
  engine.setFill(shaded, gradient);
  engine.appendChild(page, shaded);
  const audio = engine.create('audio');
  engine.appendChild(page, audio);
  engine.update();
  return { scene, page, graphic, text, gradient, audio };
}

const rgb = (x) => ({ colorSpace: 0, components: { x, y: 0, z: 0, w: 1 } });
// A promise of what a method hands its callback: rejected with an error, or
// resolved with the first value.
const answered = (start) => new Promise((resolve, reject) => {
  start((error, value) => (error ? reject(error) : resolve(value)));
});
const keyed = (key, words) => (v) => `[${key}] The value ${shownNumber(v)} ${words}`;
const same = (words) => () => words;
const PADDING = 'The padding values must be finite numbers.';

// [method, call(engine, blocks, value), code, message(value), values]: each
// is called with NaN, Infinity and -Infinity, or with `values` where the
// engine's test is a bound that the others would pass unnoticed (those are
// refused by the module, below).
const OWN_CHECKS = [
  ['setPositionX', (e, b, v) => e.setPositionX(b.graphic, v), 'EDITOR.VALUE_NOT_FINITE',
    keyed('position/x', 'must be a finite number.')],
  ['setPositionY', (e, b, v) => e.setPositionY(b.graphic, v), 'EDITOR.VALUE_NOT_FINITE',
    keyed('position/y', 'must be a finite number.')],
  ['setWidth', (e, b, v) => e.setWidth(b.graphic, v), 'EDITOR.VALUE_NOT_FINITE', keyed('width', 'must be a finite number.')],
  ['setHeight', (e, b, v) => e.setHeight(b.graphic, v), 'EDITOR.VALUE_NOT_FINITE',
    keyed('height', 'must be a finite number.')],
  ['setRotation', (e, b, v) => e.setRotation(b.graphic, v), 'EDITOR.VALUE_NOT_FINITE',
    keyed('rotation', 'must be a finite number.')],
  ['setOpacity', (e, b, v) => e.setOpacity(b.graphic, v), 'BLOCK.VALUE_NOT_FINITE_IN_UNIT_RANGE',
    keyed('opacity', 'must be a finite number in the range [0, 1].')],
  ['setFloat', (e, b, v) => e.setFloat(b.graphic, 'rotation', v), 'BLOCK.VALUE_NOT_FINITE',
    keyed('rotation', 'must be a finite number.')],
  ['setDouble', (e, b, v) => e.setDouble(b.graphic, 'playback/timeOffset', v), 'BLOCK.VALUE_NOT_FINITE',
    keyed('playback/timeOffset', 'must be a finite number.')],
  ['setStrokeWidth', (e, b, v) => e.setStrokeWidth(b.graphic, v), 'BLOCK.STROKE_WIDTH_INVALID',
    same('The stroke width must be a finite number greater than or equal to 0.')],
  ['setStrokeDashOffset', (e, b, v) => e.setStrokeDashOffset(b.graphic, v), 'BLOCK.STROKE_DASH_OFFSET_INVALID',
    same('Stroke dash offset must be a finite number.')],
  ['setStrokeDashArray', (e, b, v) => e.setStrokeDashArray(b.graphic, [2, v]), 'BLOCK.STROKE_DASH_ARRAY_INVALID',
    same('Stroke dash array values must be finite numbers.')],
  ['setDropShadowOffsetX', (e, b, v) => e.setDropShadowOffsetX(b.graphic, v), 'BLOCK.SHADOW_X_OFFSET_INVALID',
    same('The x-offset must be a finite number.')],
  ['setDropShadowOffsetY', (e, b, v) => e.setDropShadowOffsetY(b.graphic, v), 'BLOCK.SHADOW_Y_OFFSET_INVALID',
    same('The y-offset must be a finite number.')],
  ['setDropShadowBlurRadiusX', (e, b, v) => e.setDropShadowBlurRadiusX(b.graphic, v), 'BLOCK.SHADOW_X_BLUR_INVALID',
    same('The x-blur radius must be a finite number greater than or equal to 0.')],
  ['setDropShadowBlurRadiusY', (e, b, v) => e.setDropShadowBlurRadiusY(b.graphic, v), 'BLOCK.SHADOW_Y_BLUR_INVALID',
    same('The y-blur radius must be a finite number greater than or equal to 0.')],
  ['setCropRotation', (e, b, v) => e.setCropRotation(b.graphic, v), 'BLOCK.VALUE_NOT_FINITE',
    keyed('crop/rotation', 'must be a finite number.')],
  ['setCropScaleX', (e, b, v) => e.setCropScaleX(b.graphic, v), 'BLOCK.VALUE_NOT_FINITE',
    keyed('crop/scaleX', 'must be a finite number.')],
  ['setCropScaleY', (e, b, v) => e.setCropScaleY(b.graphic, v), 'BLOCK.VALUE_NOT_FINITE',
    keyed('crop/scaleY', 'must be a finite number.')],
  ['setCropScaleRatio', (e, b, v) => e.setCropScaleRatio(b.graphic, v), 'BLOCK.VALUE_NOT_FINITE',
    keyed('crop/scaleRatio', 'must be a finite number.')],
  ['setCropTranslationX', (e, b, v) => e.setCropTranslationX(b.graphic, v), 'BLOCK.VALUE_NOT_FINITE',
    keyed('crop/translationX', 'must be a finite number.')],
  ['setCropTranslationY', (e, b, v) => e.setCropTranslationY(b.graphic, v), 'BLOCK.VALUE_NOT_FINITE',
    keyed('crop/translationY', 'must be a finite number.')],
  ['adjustCropToFillFrame', (e, b, v) => e.adjustCropToFillFrame(b.graphic, v), 'BLOCK.VALUE_NOT_FINITE',
    keyed('minScaleRatio', 'must be a finite number.')],
  ['scale', (e, b, v) => e.scale(b.graphic, v), 'BLOCK.VALUES_NOT_FINITE_THREE',
    (v) => `The values ${shownNumber(v)}, 0.5, and 0.5 must be finite numbers.`],
  ['scale (anchor)', (e, b, v) => e.scale(b.graphic, 2, 0, v), 'BLOCK.VALUES_NOT_FINITE_THREE',
    (v) => `The values 2, 0, and ${shownNumber(v)} must be finite numbers.`],
  ['resizeContentAware', (e, b, v) => e.resizeContentAware([b.page], 50, v), 'BLOCK.VALUES_NOT_FINITE_TWO',
    (v) => `The values 50 and ${shownNumber(v)} must be a finite number.`],
  ['setTextFontSize', (e, b, v) => e.setTextFontSize(b.text, v), 'BLOCK.TEXT_INVALID_FONT_SIZE',
    same('The font size must be a positive finite number.')],
  ['setTextKerning', (e, b, v) => e.setTextKerning(b.text, v), 'BLOCK.TEXT_INVALID_KERNING',
    same('Kerning must be a finite number.')],
  ['setFillSolidColor', (e, b, v) => e.setFillSolidColor(b.graphic, { r: 0, g: v, b: 0, a: 1 }),
    'BLOCK.COLOR_COMPONENT_OUT_OF_RANGE', (v) => `Green color component out of range [0, 1]: ${shownNumber(v)}.`],
  ['setFillColorRGBA', (e, b, v) => e.setFillColorRGBA(b.graphic, v, 0, 0, 1), 'BLOCK.COLOR_COMPONENT_OUT_OF_RANGE',
    (v) => `Red color component out of range [0, 1]: ${shownNumber(v)}.`],
  ['setStrokeColorRGBA', (e, b, v) => e.setStrokeColorRGBA(b.graphic, 0, 0, v, 1), 'BLOCK.COLOR_COMPONENT_OUT_OF_RANGE',
    (v) => `Blue color component out of range [0, 1]: ${shownNumber(v)}.`],
  ['setDropShadowColorRGBA', (e, b, v) => e.setDropShadowColorRGBA(b.graphic, 0, 0, 0, v),
    'BLOCK.COLOR_COMPONENT_OUT_OF_RANGE', (v) => `Alpha color component out of range [0, 1]: ${shownNumber(v)}.`],
  ['setBackgroundColorRGBA', (e, b, v) => e.setBackgroundColorRGBA(b.text, 0, v, 0, 1),
    'BLOCK.COLOR_COMPONENT_OUT_OF_RANGE', (v) => `Green color component out of range [0, 1]: ${shownNumber(v)}.`],
  ['setColorRGBA', (e, b, v) => e.setColorRGBA(b.graphic, 'fill/solid/color', v, 0, 0, 1),
    'BLOCK.COLOR_COMPONENT_OUT_OF_RANGE', (v) => `Red color component out of range [0, 1]: ${shownNumber(v)}.`],
  ['setColorSpot', (e, b, v) => e.setColorSpot(b.graphic, 'fill/solid/color', 'Varnish', v),
    'BLOCK.COLOR_COMPONENT_OUT_OF_RANGE', (v) => `Alpha color component out of range [0, 1]: ${shownNumber(v)}.`],
  ['setColor (spot tint)', (e, b, v) => e.setColor(b.graphic, 'fill/solid/color',
    { colorSpace: 2, spotColorName: 'Varnish', tint: v }), 'BLOCK.COLOR_TINT_OUT_OF_RANGE',
  (v) => `Tint out of range [0, 1]: ${shownNumber(v)}.`],
  ['setColor (component)', (e, b, v) => e.setColor(b.graphic, 'fill/solid/color', rgb(v)),
    'BLOCK.COLOR_COMPONENT_OUT_OF_RANGE', (v) => `Red color component out of range [0, 1]: ${shownNumber(v)}.`],
  ['setStrokeColor', (e, b, v) => e.setStrokeColor(b.graphic, rgb(v)), 'BLOCK.COLOR_COMPONENT_OUT_OF_RANGE',
    (v) => `Red color component out of range [0, 1]: ${shownNumber(v)}.`],
  ['setDropShadowColor (CMYK tint)', (e, b, v) => e.setDropShadowColor(b.graphic,
    { colorSpace: 1, components: { x: 0, y: 0, z: 0, w: 1 }, tint: v }), 'BLOCK.COLOR_TINT_OUT_OF_RANGE',
  (v) => `Tint out of range [0, 1]: ${shownNumber(v)}.`],
  ['setGradientColorStops', (e, b, v) => e.setGradientColorStops(b.gradient, 'fill/gradient/colors',
    [{ stop: 0, color: rgb(0) }, { stop: v, color: rgb(1) }]), 'BLOCK.GRADIENT_COLOR_STOPS_OUT_OF_RANGE',
  same('Gradient color stops must be between 0 and 1.')],
  ['setState', (e, b, v) => e.setState(b.graphic, { type: 'Pending', progress: v }), 'BLOCK.PENDING_PROGRESS_INVALID',
    same('Pending progress must be between 0 and 1.')],
  ['setSettingFloat', (e, b, v) => e.setSettingFloat('positionSnappingThreshold', v), 'EDITOR.VALUE_NOT_FINITE',
    keyed('positionSnappingThreshold', 'must be a finite number.')],
  ['setSettingColor', (e, b, v) => e.setSettingColor('clearColor', rgb(v)), 'BLOCK.COLOR_COMPONENT_OUT_OF_RANGE',
    (v) => `Red color component out of range [0, 1]: ${shownNumber(v)}.`],
  ['setSettingColorRGBA', (e, b, v) => e.setSettingColorRGBA('clearColor', 0, 0, 0, v),
    'BLOCK.COLOR_COMPONENT_OUT_OF_RANGE', (v) => `Alpha color component out of range [0, 1]: ${shownNumber(v)}.`],
  ['setSafeAreaInsets', (e, b, v) => e.setSafeAreaInsets(0, 0, v, 0), 'EDITOR.SAFE_AREA_INSETS_NOT_FINITE',
    same('Safe area inset values must be finite numbers.')],
  ['setZoomLevel', (e, b, v) => e.setZoomLevel(b.scene, v), 'EDITOR.VALUE_NOT_FINITE',
    keyed('camera/zoomLevel', 'must be a finite number.')],
  ['zoomToBlock', (e, b, v) => e.zoomToBlock(b.page, 0, v), 'EDITOR.PADDING_NOT_FINITE', same(PADDING)],
  ['zoomToBlockWithAnimation', (e, b, v) => e.zoomToBlockWithAnimation(b.page, 0, 0, v), 'EDITOR.PADDING_NOT_FINITE',
    same(PADDING)],
  ['immediateZoomToBlock', (e, b, v) => e.immediateZoomToBlock(b.page, 0, 0, 0, v), 'EDITOR.PADDING_NOT_FINITE',
    same(PADDING)],
  ['enableZoomAutoFit', (e, b, v) => e.enableZoomAutoFit(b.page, 'Both', v), 'EDITOR.PADDING_NOT_FINITE', same(PADDING)],
  ['unstable_enableCameraZoomClamping (limit)', (e, b, v) => e.unstable_enableCameraZoomClamping([b.page], v, 4),
    'EDITOR.CAMERA_ZOOM_LIMITS_NOT_FINITE', same('The zoom limits must be finite numbers.')],
  ['unstable_enableCameraZoomClamping (padding)',
    (e, b, v) => e.unstable_enableCameraZoomClamping([b.page], 0.5, 4, 0, 0, 0, v), 'EDITOR.PADDING_NOT_FINITE',
    same(PADDING)],
  ['split', (e, b, v) => e.split(b.graphic, v), 'EDITOR.SPLIT_BLOCK_FAILED',
    same('Could not split block of type "//velmar.qor/graphic": Split time must be within the block\'s duration bounds'),
    [Infinity, -Infinity]],
  ['generateVideoThumbnailSequence (begin)',
    (e, b, v) => answered((done) => e.generateVideoThumbnailSequence(b.page, 10, v, 1, 1, done)),
    'MEDIA.NEGATIVE_TIME_RANGE', same('A negative time range is not allowed.'), [Infinity, -Infinity]],
  ['generateVideoThumbnailSequence (end)',
    (e, b, v) => answered((done) => e.generateVideoThumbnailSequence(b.page, 10, 0, v, 1, done)),
    'MEDIA.NEGATIVE_TIME_RANGE', same('A negative time range is not allowed.'), [-Infinity]],
  ['generateAudioThumbnailSequence (begin)',
    (e, b, v) => answered((done) => e.generateAudioThumbnailSequence(b.audio, 10, v, 1, 10, 1, done)),
    'MEDIA.NEGATIVE_TIME_RANGE', same('A negative time range is not allowed.'), [Infinity, -Infinity]],
  ['generateAudioThumbnailSequence (end)',
    (e, b, v) => answered((done) => e.generateAudioThumbnailSequence(b.audio, 10, 0, v, 10, 1, done)),
    'MEDIA.NEGATIVE_TIME_RANGE', same('A negative time range is not allowed.'), [-Infinity]],
  ['setDuration', (e, b, v) => e.setDuration(b.graphic, v), 'EDITOR.NEGATIVE_DURATION',
    same('Negative durations are not supported.'), [-Infinity]],
  ['setPlaybackSpeed', (e, b, v) => e.setPlaybackSpeed(b.audio, v), 'EDITOR.PLAYBACK_SPEED_TOO_LOW',
    (v) => `Invalid playback speed ${shownNumber(v)}. Must be at least 0.25.`, [-Infinity]],
  ['setTextLineHeight', (e, b, v) => e.setTextLineHeight(b.text, v), 'BLOCK.TEXT_LINE_HEIGHT_INVALID',
    same('lineHeight must be greater than zero.'), [-Infinity]],
  ['setMovementConstraint', (e, b, v) => e.setMovementConstraint([b.graphic], v), 'EDITOR.MOVEMENT_CONSTRAINT_NEGATIVE',
    same('setMovementConstraint value must be non-negative; call removeMovementConstraint to clear a constraint.'),
    [-Infinity]],
];

// [method, call, value, code, message]: what the module's check refuses.
const MODULE_CHECKS = [
  ['setStrokeWidth', (e, b, v) => e.setStrokeWidth(b.graphic, v), 1e39, 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE',
    refusedNumber(1e39, 'stroke/width')],
  ['setPositionX', (e, b, v) => e.setPositionX(b.graphic, v), -1e39, 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE',
    refusedNumber(-1e39, 'position/x')],
  ['zoomToBlock', (e, b, v) => e.zoomToBlock(b.page, v), 3.5e38, 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE',
    refusedNumber(3.5e38, 'paddingLeft')],
  ['setColor (spot tint)', (e, b, v) => e.setColor(b.graphic, 'fill/solid/color',
    { colorSpace: 2, spotColorName: 'Varnish', tint: v }), 1e39, 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE',
  refusedNumber(1e39, 'tint')],
  ['unstable_enableCameraPositionClamping', (e, b, v) => e.unstable_enableCameraPositionClamping([b.page], v), NaN,
    'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE', refusedNumber(NaN, 'paddingLeft')],
  ['generateVideoThumbnailSequence', (e, b, v) => e.generateVideoThumbnailSequence(b.page, 10, v, 1, 1, () => {}), NaN,
    'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE', refusedNumber(NaN, 'timeBegin', DOUBLE)],
  ['generateAudioThumbnailSequence', (e, b, v) => e.generateAudioThumbnailSequence(b.audio, 10, 0, v, 10, 1, () => {}),
    Infinity, 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE', refusedNumber(Infinity, 'timeEnd', DOUBLE)],
  ['split', (e, b, v) => e.split(b.graphic, v), NaN, 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE',
    refusedNumber(NaN, 'time', DOUBLE)],
  ['setMovementConstraint', (e, b, v) => e.setMovementConstraint([b.graphic], v), NaN,
    'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE', refusedNumber(NaN, 'overshoot')],
  ['setMovementConstraint', (e, b, v) => e.setMovementConstraint([b.graphic], v), Infinity,
    'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE', refusedNumber(Infinity, 'overshoot')],
  ['setDuration', (e, b, v) => e.setDuration(b.graphic, v), Infinity, 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE',
    refusedNumber(Infinity, 'playback/duration', DOUBLE)],
  ['setPlaybackSpeed', (e, b, v) => e.setPlaybackSpeed(b.audio, v), NaN, 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE',
    refusedNumber(NaN, 'playback/speed')],
  ['setTextLineHeight', (e, b, v) => e.setTextLineHeight(b.text, v), Infinity, 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE',
    refusedNumber(Infinity, 'text/lineHeight')],
  ['setTextColor', (e, b, v) => e.setTextColor(b.text, rgb(v)), Infinity, 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE',
    refusedNumber(Infinity, 'components.x')],
  ['setInt', (e, b, v) => e.setInt(b.graphic, 'fill/solid/color', v), 2.5, 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE',
    refusedNumber(2.5, 'fill/solid/color', INTEGER)],
  ['convertColorToColorSpace', (e, b, v) => e.convertColorToColorSpace(rgb(0), v), 2.5,
    'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE', refusedNumber(2.5, 'colorSpace', UNSIGNED)],
  ['convertColorToColorSpace', (e, b, v) => e.convertColorToColorSpace(rgb(0), v), 258,
    'BLOCK.COLOR_SPACE_CONVERSION_NOT_SUPPORTED', 'Cannot convert to that color space.'],
];

// The error of a call, thrown or rejected (within a few updates), or null;
// whether the scene's document changed.
async function answerOf(engine, blocks, call) {
  const before = await engine.saveSceneToString(blocks.scene);
  let error = null;
  try {
    const result = call();
    if (result instanceof Promise) {
      let settled = false;
      result.then(() => { settled = true; }, (rejected) => { settled = true; error = rejected; });
      for (let turn = 0; turn < 200 && !settled; turn++) {
        engine.update();
        await new Promise((resolve) => setImmediate(resolve));
      }
    }
  } catch (thrown) {
    error = thrown;
  }
  engine.update();
  return { error, changed: await engine.saveSceneToString(blocks.scene) !== before };
}

test('NaN and the infinities reach the engine\'s own test of each method and get its id and words', async (t) => {
  const engine = cpuEngine(t);
  const blocks = sceneOf(engine);
  const failures = [];
  for (const [method, call, code, message, values = NOT_FINITE] of OWN_CHECKS) {
    for (const value of values) {
      const { error, changed } = await answerOf(engine, blocks, () => call(engine, blocks, value));
      const got = error ? `${error.code} ${JSON.stringify(error.message)}` : 'taken';
      const want = `${code} ${JSON.stringify(`${message(value)}\n`)}`;
      if (got !== want) failures.push(`${method}(${value}): ${got}, not ${want}`);
      if (changed) failures.push(`${method}(${value}) changed the scene`);
    }
  }
  assert.deepEqual(failures, []);
});

test('the module refuses the numbers no test of the engine sees, and reads a colour space as 32 bits', async (t) => {
  const engine = cpuEngine(t);
  const blocks = sceneOf(engine);
  const failures = [];
  for (const [method, call, value, code, message] of MODULE_CHECKS) {
    const { error, changed } = await answerOf(engine, blocks, () => call(engine, blocks, value));
    const got = error ? `${error.code} ${JSON.stringify(error.message)}` : 'taken';
    const want = `${code} ${JSON.stringify(`${message}\n`)}`;
    if (got !== want) failures.push(`${method}(${value}): ${got}, not ${want}`);
    if (changed) failures.push(`${method}(${value}) changed the scene`);
  }
  assert.deepEqual(failures, []);
  // The low 8 bits of the target name the colour space: 256 is sRGB, 257 CMYK.
  const cyan = { colorSpace: 1, components: { x: 1, y: 0, z: 0, w: 0 }, tint: 1 };
  assert.deepEqual(engine.convertColorToColorSpace(cyan, 256), engine.convertColorToColorSpace(cyan, 0));
  assert.deepEqual(engine.convertColorToColorSpace(rgb(1), 2 ** 32 - 255), engine.convertColorToColorSpace(rgb(1), 1));
});
