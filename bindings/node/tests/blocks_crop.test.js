// Content fill mode, alignments and crop from JavaScript: names in and out,
// single-precision values, the optional ratio of adjustCropToFillFrame, the
// flips, and the same values by key.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber } = require('./blocks_support.js');
const { encodePng } = require('./image_files.js');

test('content fill mode and alignments round trip by name, and unknown names are refused', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.update();
  assert.equal(engine.supportsContentFillMode(graphic), true);
  assert.equal(engine.hasContentFillMode(graphic), true);
  assert.equal(engine.getContentFillMode(graphic), 'Cover');
  const cases = [
    ['setContentFillMode', 'getContentFillMode', 'contentFill/mode', ['Contain', 'Cover', 'Crop']],
    ['setContentFillHorizontalAlignment', 'getContentFillHorizontalAlignment', 'contentFill/horizontalAlignment',
      ['Left', 'Right', 'Center']],
    ['setContentFillVerticalAlignment', 'getContentFillVerticalAlignment', 'contentFill/verticalAlignment',
      ['Top', 'Bottom', 'Center']],
  ];
  const order = {
    'contentFill/mode': ['Crop', 'Cover', 'Contain'],
    'contentFill/horizontalAlignment': ['Left', 'Center', 'Right'],
    'contentFill/verticalAlignment': ['Top', 'Center', 'Bottom'],
  };
  for (const [set, get, key, names] of cases) {
    for (const name of names) {
      engine[set](graphic, name);
      assert.equal(engine[get](graphic), name, `${get} after ${name}`);
      assert.equal(engine.getEnum(graphic, key), name, key);
    }
    assert.deepEqual(engine.getEnumValues(key), order[key], key);
  }
  // An unknown name is refused as by key, and the block keeps its value.
  engine.setContentFillMode(graphic, 'Contain');
  engine.setContentFillVerticalAlignment(graphic, 'Top');
  for (const set of [(name) => engine.setContentFillMode(graphic, name),
    (name) => engine.setEnum(graphic, 'contentFill/mode', name)]) {
    throwsEngineError(() => set('Fill'), "Invalid enum value, expected one of: ['Crop', 'Cover', 'Contain']");
  }
  throwsEngineError(() => engine.setContentFillVerticalAlignment(graphic, 'Middle'),
    "Invalid enum value, expected one of: ['Top', 'Center', 'Bottom']");
  assert.equal(engine.getContentFillMode(graphic), 'Contain');
  assert.equal(engine.getContentFillVerticalAlignment(graphic), 'Top');
});

test('blocks without a content fill mode and unknown blocks answer the engine errors', (t) => {
  const engine = cpuEngine(t);
  const fill = engine.createFill('color');
  assert.equal(engine.supportsContentFillMode(fill), false);
  throwsEngineError(() => engine.getContentFillMode(fill), 'The block doesn\'t have the requested properties.');
  throwsEngineError(() => engine.setContentFillMode(fill, 'Cover'), 'The block doesn\'t have a content fill mode.');
  throwsEngineError(() => engine.setContentFillHorizontalAlignment(fill, 'Left'),
    'The block doesn\'t support content fill alignment.');
  assert.equal(engine.supportsCrop(fill), false);
  for (const name of ['supportsCrop', 'hasCrop', 'supportsContentFillMode', 'getCropScaleX', 'resetCrop']) {
    throwsEngineError(() => engine[name](987654), 'Block 987654 is unknown.', name);
  }
  throwsEngineError(() => engine.isCropAspectRatioLocked(987654), 'Block is not valid.');
  throwsEngineError(() => engine.setCropAspectRatioLocked(987654, true), 'Block is not valid.');
});

test('crop values are single-precision, switch the mode to Crop and read back by key', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.update();
  assert.equal(engine.supportsCrop(graphic), false);
  assert.equal(engine.getCropScaleX(graphic), 1);
  assert.equal(engine.getCropScaleRatio(graphic), 1);
  const values = [
    ['ScaleX', 'crop/scaleX', 1.1], ['ScaleY', 'crop/scaleY', -0.7],
    ['TranslationX', 'crop/translationX', -0.1], ['TranslationY', 'crop/translationY', 0.3],
  ];
  for (const [member, key, value] of values) {
    engine.setContentFillMode(graphic, 'Cover');
    engine[`setCrop${member}`](graphic, value);
    assert.equal(engine[`getCrop${member}`](graphic), Math.fround(value), member);
    assert.equal(engine.getFloat(graphic, key), Math.fround(value), key);
    assert.equal(engine.getContentFillMode(graphic), 'Crop', member);
  }
  assert.equal(engine.hasCrop(graphic), true);
  assert.equal(engine.getCropScaleRatio(graphic), Math.fround(0.7));
  engine.setContentFillMode(graphic, 'Cover');
  engine.setCropRotation(graphic, 0.1);
  assert.equal(engine.getCropRotation(graphic), 0.10000000149011612);
  assert.equal(engine.getContentFillMode(graphic), 'Cover');
  throwsEngineError(() => engine.setCropScaleX(graphic, NaN), '[crop/scaleX] The value nan must be a finite number.');
  throwsEngineError(() => engine.setFloat(graphic, 'crop/rotation', Infinity),
    '[crop/rotation] The value inf must be a finite number.');
  throwsEngineError(() => engine.setFloat(graphic, 'crop/rotation', 1e39), refusedNumber(1e39, 'crop/rotation'));
  assert.ok(engine.findAllProperties(graphic).includes('crop/scaleRatio'));
});

// A fill, shape, effect, blur or animation keeps no crop in its document:
// a crop written to one would read back, and come back with an undo, but
// not with a load.
test('the crop writers refuse the blocks whose document keeps no crop', async (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine);
  const blocks = [['color fill', engine.createFill('color')], ['image fill', engine.createFill('image')],
    ['video fill', engine.createFill('video')], ['shape', engine.createShape('rect')],
    ['effect', engine.createEffect('adjustments')], ['blur', engine.createBlur('uniform')],
    ['animation', engine.createAnimation('fade')]];
  const writes = [['ScaleX', 'crop/scaleX', 1], ['ScaleY', 'crop/scaleY', 1], ['TranslationX', 'crop/translationX', 0],
    ['TranslationY', 'crop/translationY', 0], ['Rotation', 'crop/rotation', 0], ['ScaleRatio', 'crop/scaleRatio', 1]];
  const refused = (fn, operation, what) => assert.throws(fn,
    { message: 'This element can\'t be cropped.\n', code: 'EDITOR.CROP_ELEMENT_NOT_CROPPABLE' }, `${what} ${operation}`);
  for (const [what, block] of blocks) {
    assert.equal(engine.supportsCrop(block), false, what);
    for (const [member, key, unchanged] of writes) {
      refused(() => engine[`setCrop${member}`](block, 0.5), `setCrop${member}`, what);
      refused(() => engine.setFloat(block, key, 0.5), key, what);
      assert.equal(engine[`getCrop${member}`](block), unchanged, `${what} ${member}`);
    }
    refused(() => engine.adjustCropToFillFrame(block, 1), 'adjustCropToFillFrame', what);
    refused(() => engine.flipCropVertical(block), 'flipCropVertical', what);
    const [loaded] = await engine.loadBlocksFromString(await engine.saveBlocksToString([block]));
    assert.equal(engine.getCropScaleX(loaded), engine.getCropScaleX(block), what);
  }
});

test('adjustCropToFillFrame takes an optional numeric ratio; flips mirror in place', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.update();
  const zoomed = () => {
    engine.setCropScaleX(graphic, 2);
    engine.setCropScaleY(graphic, 2);
    engine.setCropTranslationX(graphic, -0.5);
    engine.setCropTranslationY(graphic, -0.5);
  };
  // Without a usable second argument the minimum ratio is 1.
  for (const extra of [[], ['2'], [null], [{}]]) {
    zoomed();
    engine.adjustCropToFillFrame(graphic, ...extra);
    assert.equal(engine.getCropScaleRatio(graphic), 1, JSON.stringify(extra));
    assert.equal(engine.getCropTranslationX(graphic), 0, JSON.stringify(extra));
  }
  zoomed();
  engine.adjustCropToFillFrame(graphic, 1.5);
  assert.equal(engine.getCropScaleRatio(graphic), 1.5);
  throwsEngineError(() => engine.adjustCropToFillFrame(graphic, NaN),
    '[minScaleRatio] The value nan must be a finite number.');

  engine.resetCrop(graphic);
  assert.equal(engine.getContentFillMode(graphic), 'Cover');
  engine.flipCropHorizontal(graphic);
  assert.deepEqual([engine.getCropScaleX(graphic), engine.getCropTranslationX(graphic)], [-1, 1]);
  engine.flipCropVertical(graphic);
  assert.deepEqual([engine.getCropScaleY(graphic), engine.getCropTranslationY(graphic)], [-1, 1]);
  engine.flipCropHorizontal(graphic);
  engine.flipCropVertical(graphic);
  assert.deepEqual([engine.getCropScaleX(graphic), engine.getCropScaleY(graphic)], [1, 1]);
  throwsEngineError(() => engine.flipCropHorizontal(engine.createFill('color')), 'This element can\'t be cropped.');

  assert.equal(engine.isCropAspectRatioLocked(graphic), false);
  engine.setCropAspectRatioLocked(graphic, true);
  assert.equal(engine.isCropAspectRatioLocked(graphic), true);
});

test('Cover and Contain fit an image by its decoded size, and its source set while it is not there', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine, 0);
  const picture = engine.createBuffer();
  engine.setBufferData(picture, 0, new Uint8Array(encodePng(40, 40, () => [200, 0, 0, 255])));
  const graphic = engine.create('graphic');
  engine.appendChild(page, graphic);
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setWidth(graphic, 100);
  engine.setHeight(graphic, 50);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', picture);
  engine.setFill(graphic, fill);
  const crop = () => [engine.getCropScaleX(graphic), engine.getCropScaleY(graphic),
    engine.getCropTranslationX(graphic), engine.getCropTranslationY(graphic)];
  engine.setContentFillMode(graphic, 'Cover');
  await waitFor(() => { engine.update(); return engine.getCropScaleY(graphic) !== 1; });
  // A square picture covers 100 × 50 at 100 × 100, centred.
  assert.deepEqual(crop(), [1, 2, 0, -0.5]);
  engine.setContentFillMode(graphic, 'Contain');
  engine.update();
  assert.deepEqual(crop(), [0.5, 1, 0.25, 0]);

  // A picture that is not there yet is fitted by the widest source of the
  // fill's source set.
  const pending = engine.createFill('image');
  engine.setString(pending, 'fill/image/imageFileURI', 'https://127.0.0.1:9/never.png');
  engine.setSourceSet(pending, 'fill/image/sourceSet', [{ uri: 'https://127.0.0.1:9/a.png', width: 20, height: 80 }]);
  engine.setFill(graphic, pending);
  engine.setContentFillMode(graphic, 'Cover');
  engine.update();
  // 20 × 80 covers 100 × 50 at 100 × 400.
  assert.deepEqual(crop(), [1, 8, 0, -3.5]);
});
