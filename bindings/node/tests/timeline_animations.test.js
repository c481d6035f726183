// Durations, playback settings and the edit mode from the host, and what
// exports show of animations at a playback time.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod, cpuEngine } = require('./support.js');
const { sceneWithPage, colorFill, pageWithGraphic, throwsEngineError, refusedNumber, DOUBLE } = require('./blocks_support.js');
const { decodePng, assertPixel } = require('./image_files.js');

// A 100 x 50 page with a red 40 x 20 graphic at (40, 10).
function redOnPage(engine) {
  return pageWithGraphic(engine, [100, 50], 'rect', [40, 10, 40, 20], colorFill(engine, [1, 0, 0, 1]));
}

async function exportPng(engine, block) {
  return decodePng(await engine.exportToBuffer(block, 'image/png'));
}

test('a host sets durations and time offsets', (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.setDuration(graphic, 3);
  assert.equal(engine.getDuration(graphic), 3);
  engine.setDouble(graphic, 'playback/duration', 1.5);
  assert.equal(engine.getDouble(graphic, 'playback/duration'), 1.5);
  throwsEngineError(() => engine.setDuration(graphic, -1), 'Negative durations are not supported.');
  assert.equal(engine.getDuration(graphic), 1.5);
  throwsEngineError(() => engine.setDuration(engine.createFill('color'), 1), "The target block doesn't support durations.");
  assert.throws(() => engine.setDuration(graphic, '1'), { name: 'TypeError', message: 'Block ID and duration expected' });
  engine.setTimeOffset(graphic, 0.5);
  assert.equal(engine.getTimeOffset(graphic), 0.5);
  engine.setDuration(page, 4);
  assert.equal(engine.getDuration(scene), 4);
  assert.equal(engine.getTotalSceneDuration(scene), 4);
  throwsEngineError(() => engine.getTotalSceneDuration(page), 'No scene available.');
});

test('times that are not finite are refused with the value as given, and the block keeps its time', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.setDuration(graphic, 3);
  engine.setTimeOffset(graphic, 0.5);
  engine.setPlaybackTime(page, 1);
  const cases = [
    ['setTimeOffset', graphic, NaN, 'playback/timeOffset'],
    ['setTimeOffset', graphic, Infinity, 'playback/timeOffset'],
    ['setTimeOffset', graphic, -Infinity, 'playback/timeOffset'],
    ['setDuration', graphic, Infinity, 'playback/duration'],
    ['setDuration', page, Infinity, 'playback/duration'],
    ['setDuration', graphic, NaN, 'playback/duration'],
    ['setPlaybackTime', page, NaN, 'playback/time'],
    ['setPlaybackTime', page, Infinity, 'playback/time'],
  ];
  for (const [method, block, value, key] of cases) {
    throwsEngineError(() => engine[method](block, value), refusedNumber(value, key, DOUBLE), `${method}(${value})`);
  }
  // By key the engine tests the number itself, and the key is named.
  throwsEngineError(() => engine.setDouble(graphic, 'playback/duration', Infinity),
    '[playback/duration] The value inf must be a finite number.');
  assert.deepEqual([engine.getDuration(graphic), engine.getTimeOffset(graphic), engine.getPlaybackTime(page)], [3, 0.5, 1]);
  // A time beyond single precision is still a time: kept as given, and through a saved document.
  engine.setTimeOffset(graphic, -1e39);
  const text = await engine.saveSceneToString(scene);
  const other = mod.createEngine('', 'cpu');
  t.after(() => other.dispose());
  const loaded = await other.loadSceneFromString(text);
  assert.equal(typeof loaded, 'number');
  assert.deepEqual(other.findByType('graphic').map((block) => other.getTimeOffset(block)), [-1e39]);
});

test('pages carry playback settings and playing one enters the playback mode', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [graphic] } = sceneWithPage(engine, 1);
  assert.equal(engine.isLooping(page), true);
  engine.setLooping(page, false);
  assert.equal(engine.getBool(page, 'playback/looping'), false);
  engine.setVolume(page, 2);
  assert.equal(engine.getVolume(page), 1);
  engine.setVolume(page, 0.1);
  assert.equal(engine.getVolume(page), 0.10000000149011612);
  engine.setMuted(page, true);
  assert.equal(engine.isMuted(page), true);
  assert.equal(engine.isForceMuted(page), false);
  throwsEngineError(() => engine.isLooping(graphic), "The target block doesn't support playback control.");

  assert.equal(engine.getEditMode(), 'Transform');
  engine.setPlaying(page, true);
  assert.equal(engine.getEditMode(), 'Playback');
  engine.setEditMode('Crop');
  assert.equal(engine.isPlaying(page), false, 'another mode stops playback');
  engine.setEditMode('Sketch', 'Text');
  assert.equal(engine.getEditMode(), 'Sketch');
  assert.throws(() => engine.setEditMode(3), { name: 'TypeError', message: 'Edit mode expected' });
});

test('a fade-in exports at half opacity half way through', async (t) => {
  const engine = cpuEngine(t);
  const { page, graphic } = redOnPage(engine);
  const fade = engine.createAnimation('fade');
  engine.setInAnimation(graphic, fade);
  engine.setDuration(fade, 1);
  assert.equal(engine.getDuration(fade), 1);
  for (const [time, alpha] of [[0.5, 128], [2, 255]]) {
    engine.setPlaybackTime(page, time);
    const image = await exportPng(engine, graphic);
    assertPixel(image.at(image.width >> 1, image.height >> 1), [255, 0, 0, alpha], 3, `time ${time}`);
  }
});

test('a slide-in at time 0 lies outside the page', async (t) => {
  const engine = cpuEngine(t);
  const { page, graphic } = redOnPage(engine);
  const before = (await exportPng(engine, page)).at(60, 20);
  assert.equal(before[0], 255);
  const slide = engine.createAnimation('slide');
  engine.setInAnimation(graphic, slide);
  engine.setPlaybackTime(page, 0);
  const image = await exportPng(engine, page);
  const corner = image.at(2, 2);
  for (const [x, y] of [[60, 20], [5, 20], [95, 20]]) {
    assertPixel(image.at(x, y), corner, 2, `(${x}, ${y}) shows the page`);
  }
  engine.setPlaybackTime(page, 1);
  assertPixel((await exportPng(engine, page)).at(60, 20), before, 2, 'in place after the animation');
});

test('every new animation type can be created and attached', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  for (const name of ['pop', 'spin', 'ken_burns', 'merge_text', 'spread_text', 'typewriter_text']) {
    const animation = engine.createAnimation(name);
    assert.equal(engine.getType(animation), `//velmar.qor/animation/${name}`);
    if (!name.endsWith('_text')) {
      engine.setInAnimation(graphic, animation);
      assert.equal(engine.getInAnimation(graphic), animation, name);
    }
  }
  for (const name of ['fade_loop', 'jump_loop', 'pulsating_loop', 'sway_loop', 'spin_loop', 'squeeze_loop', 'scale_loop']) {
    const animation = engine.createAnimation(name);
    engine.setLoopAnimation(graphic, animation);
    assert.equal(engine.getLoopAnimation(graphic), animation, name);
  }
  const jump = engine.createAnimation('jump_loop');
  engine.setEnum(jump, 'animation/jump_loop/direction', 'Left');
  assert.equal(engine.getEnum(jump, 'animation/jump_loop/direction'), 'Left');
  engine.setDouble(engine.createAnimation('scale_loop'), 'animation/scale_loop/holdDuration', 2);
});
