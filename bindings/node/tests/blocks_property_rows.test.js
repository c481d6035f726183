// Every key a block lists can be read with its typed getter, and the rows
// of the property table that stand for media, camera and text methods read
// and write what those methods read and write.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError, EFFECTS, BLURS, ANIMATIONS } = require('./blocks_support.js');
const media = require('./media_engine.js');
const { greyVideo } = require('./media_files.js');

const BLOCKS = ['page', 'text', 'audio', 'track', 'cutout', 'caption', 'metrics', 'graphic', 'captionTrack'];
const FILLS = ['color', 'image', 'video', 'pixelStream', 'gradient/linear', 'gradient/radial', 'gradient/conical'];
const SHAPES = ['rect', 'ellipse', 'line', 'star', 'polygon', 'vector_path'];

// The typed read of a key of the given type.
function readByKey(engine, block, key, type) {
  switch (type) {
    case 'Struct':
      if (key === 'fill/gradient/colors') return engine.getGradientColorStops(block, key);
      if (key === 'fill/video/sourceSet') return engine.getSourceSet(block, key);
      if (key === 'stroke/dashArray') return engine.getStrokeDashArray(block);
      throw new Error(`no getter for the Struct key ${key}`);
    case 'SourceSet':
      return engine.getSourceSet(block, key);
    default:
      return engine[`get${type}`](block, key);
  }
}

// Every block of every kind the module makes, with a note of what it is.
function everyBlock(engine) {
  engine.setSettingBool('features/videoCaptionsEnabled', true);
  const { scene, page } = sceneWithPage(engine, 0);
  const blocks = [['scene', scene]];
  const cameras = engine.findByType('//velmar.qor/camera');
  assert.ok(cameras.length > 0, 'the scene has a camera');
  blocks.push(['camera', cameras[0]]);
  for (const type of BLOCKS) {
    const block = engine.create(type);
    if (type !== 'page') engine.appendChild(type === 'page' ? scene : page, block);
    blocks.push([type, block]);
  }
  const graphics = [engine.create('graphic'), engine.create('graphic')];
  for (const graphic of graphics) engine.appendChild(page, graphic);
  blocks.push(['group', engine.group(graphics)]);
  for (const [method, family, names] of [['createFill', 'fill', FILLS], ['createShape', 'shape', SHAPES],
    ['createEffect', 'effect', EFFECTS], ['createBlur', 'blur', BLURS], ['createAnimation', 'animation', ANIMATIONS]]) {
    for (const name of names) blocks.push([`${family}/${name}`, engine[method](name)]);
  }
  return blocks;
}

test('the typed getter of every key a block lists answers, on every kind of block', (t) => {
  const engine = cpuEngine(t);
  let reads = 0;
  for (const [what, block] of everyBlock(engine)) {
    const keys = engine.findAllProperties(block);
    assert.ok(keys.includes('type'), what);
    for (const key of keys) {
      if (!engine.isPropertyReadable(key)) continue;
      const type = engine.getPropertyType(key);
      try {
        readByKey(engine, block, key, type);
      } catch (error) {
        assert.ok(!(error instanceof TypeError), `${what} ${key}: ${error.message}`);
        assert.doesNotMatch(error.message, /not implemented|not available in this build/i, `${what} ${key}`);
      }
      ++reads;
    }
  }
  assert.ok(reads > 1000, `${reads} reads`);
});

test('the camera rows read and write the zoom level and the clear colour setting', (t) => {
  const engine = cpuEngine(t);
  const { scene } = sceneWithPage(engine, 0);
  const [camera] = engine.findByType('//velmar.qor/camera');
  assert.ok(engine.findAllProperties(camera).includes('camera/zoomLevel'));
  engine.setFloat(camera, 'camera/zoomLevel', 2);
  assert.equal(engine.getZoomLevel(scene), 2);
  engine.setZoomLevel(scene, 0.5);
  assert.equal(engine.getFloat(camera, 'camera/zoomLevel'), 0.5);

  const red = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 }, spotColorName: '', tint: 1, externalReference: '' };
  engine.setColor(camera, 'camera/clearColor', red);
  assert.deepEqual(engine.getSettingColor('clearColor'), red);
  assert.deepEqual(engine.getColor(camera, 'camera/clearColor'), red);
  // The setting's own checks answer.
  throwsEngineError(() => engine.setColor(camera, 'camera/clearColor', { components: { x: 0, y: 2, z: 0, w: 1 } }),
    'Green color component out of range [0, 1]: 2.');
});

test('the text rows read the font file of texts and captions; writing it is refused', (t) => {
  const engine = cpuEngine(t);
  engine.setSettingBool('features/videoCaptionsEnabled', true);
  const { page } = sceneWithPage(engine, 0);
  for (const [type, key] of [['text', 'text/fontFileUri'], ['caption', 'caption/fontFileUri']]) {
    const block = engine.create(type);
    engine.appendChild(page, block);
    assert.ok(engine.findAllProperties(block).includes(key), key);
    const before = engine.getString(block, key);
    assert.equal(typeof before, 'string', key);
    engine.setTypeface(block, { name: 'Roboto', fonts: [{ uri: 'file:///fonts/Roboto-Regular.ttf', subFamily: 'Regular', weight: 'normal', style: 'normal' }] });
    assert.equal(engine.getString(block, key), 'file:///fonts/Roboto-Regular.ttf', key);
    assert.equal(engine.isPropertyWritable(key), true);
    assert.throws(() => engine.setString(block, key, 'file:///other.ttf'), (error) => !(error instanceof TypeError), key);
    assert.equal(engine.getString(block, key), 'file:///fonts/Roboto-Regular.ttf', key);
  }
});

test('the media rows read the total duration and read and write the trim of a video fill and an audio block', async (t) => {
  const engine = media.cpuEngine(t);
  const { page, fill: video, graphic } = media.videoPage(engine, media.fileURI(greyVideo()));
  const keys = engine.findAllProperties(video);
  for (const key of ['playback/trimOffset', 'playback/trimLength', 'fill/video/totalDuration']) {
    assert.ok(keys.includes(key), key);
  }
  assert.equal(engine.supportsTrim(video), true);
  await media.settle(engine, engine.forceLoadAVResource(video));
  const total = engine.getDouble(video, 'fill/video/totalDuration');
  assert.ok(Math.abs(total - 1) < 1e-6, `${total}`);
  assert.equal(total, engine.getAVResourceTotalDuration(video));

  engine.setDouble(video, 'playback/trimOffset', 0.25);
  assert.equal(engine.getTrimOffset(video), 0.25);
  engine.setTrimLength(video, 0.5);
  assert.equal(engine.getDouble(video, 'playback/trimLength'), 0.5);
  engine.setTrimOffset(video, 0.125);
  assert.equal(engine.getDouble(video, 'playback/trimOffset'), 0.125);

  // A graphic has no trim: the keys are not listed, and a read answers the
  // facade's own error.
  assert.ok(!engine.findAllProperties(graphic).includes('playback/trimOffset'));
  for (const call of [() => engine.getDouble(graphic, 'playback/trimOffset'),
    () => engine.setDouble(graphic, 'playback/trimLength', 1)]) {
    assert.throws(call, (error) => !(error instanceof TypeError) && !/not implemented/.test(error.message));
  }
  assert.throws(() => engine.getTrimOffset(graphic), (error) => !(error instanceof TypeError));

  const audio = engine.create('audio');
  engine.appendChild(page, audio);
  for (const key of ['audio/totalDuration', 'playback/trimLength', 'playback/trimOffset']) {
    assert.ok(engine.findAllProperties(audio).includes(key), key);
  }
});

test('the solid fill colour row takes and gives a colour of any colour space', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.setFill(graphic, engine.createFill('color'));
  const cmyk = { colorSpace: 1, components: { x: 0.1, y: 0.2, z: 0.3, w: 0.4 }, spotColorName: '', tint: 1, externalReference: '' };
  engine.setColor(graphic, 'fill/solid/color', cmyk);
  const read = engine.getColor(graphic, 'fill/solid/color');
  assert.equal(read.colorSpace, 1);
  assert.deepEqual(Object.values(read.components).map((v) => Math.round(v * 10) / 10), [0.1, 0.2, 0.3, 0.4]);
  throwsEngineError(() => engine.getFillSolidColor(graphic), 'The color is not in the \'sRGB\' color space.');
});
