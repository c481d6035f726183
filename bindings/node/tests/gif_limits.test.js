// Animated GIFs keep to a frame limit (the setting imageDecoding/maxFrames)
// and large ones decode off the engine thread: update() stays short while
// they load.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod } = require('./support.js');
const { fileURI, videoPage } = require('./media_engine.js');
const { dir, write } = require('./media_files.js');

// A GIF of `count` frames of 1 x 1 pixel, 10 ms each.
function tinyFramesGif(count) {
  const header = Buffer.from([...Buffer.from('GIF89a', 'latin1'), 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255]);
  const frame = Buffer.from([0x21, 0xF9, 4, 0, 1, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0]);
  return Buffer.concat([header, Buffer.alloc(frame.length * count, frame), Buffer.from([0x3B])]);
}

function cpuEngine(t) {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  return engine;
}

// Runs update() until `promise` settles; the outcome and the longest
// update() on the way.
async function loadTiming(engine, promise) {
  let outcome;
  promise.then(() => { outcome = 'loaded'; }, (error) => { outcome = error.message; });
  let longest = 0;
  const start = Date.now();
  while (outcome === undefined && Date.now() - start < 60000) {
    const before = process.hrtime.bigint();
    engine.update();
    longest = Math.max(longest, Number(process.hrtime.bigint() - before) / 1e6);
    await new Promise((resolve) => setImmediate(resolve));
  }
  return { outcome, longest, total: Date.now() - start };
}

test('a GIF of more frames than the limit is refused with an error naming the setting', async (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.getSettingInt('imageDecoding/maxFrames'), 10000);
  const cases = [
    ['limit.gif', 10000, 'loaded'],
    ['over.gif', 10001, 'Failed to parse GIF file: more than 10000 frames (the setting imageDecoding/maxFrames)'],
    ['million.gif', 1000000, 'Failed to parse GIF file: more than 10000 frames (the setting imageDecoding/maxFrames)'],
  ];
  for (const [name, count, reason] of cases) {
    const uri = fileURI(write(name, tinyFramesGif(count)));
    const { fill } = videoPage(engine, uri, [8, 8]);
    const { outcome } = await loadTiming(engine, engine.forceLoadAVResource(fill));
    assert.equal(outcome, reason === 'loaded' ? reason : `Failed to load resource '${uri}': ${reason}\n`, name);
  }
  engine.setSettingInt('imageDecoding/maxFrames', 20000);
  const { fill } = videoPage(engine, fileURI(write('allowed.gif', tinyFramesGif(10001))), [8, 8]);
  assert.equal((await loadTiming(engine, engine.forceLoadAVResource(fill))).outcome, 'loaded');
  assert.ok(Math.abs(engine.getAVResourceTotalDuration(fill) - 100.01) < 1e-6);
});

test('update() stays short while a large GIF decodes', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingInt('imageDecoding/maxFrames', 400000);
  const { fill } = videoPage(engine, fileURI(write('large.gif', tinyFramesGif(300000))), [8, 8]);
  const { outcome, longest, total } = await loadTiming(engine, engine.forceLoadAVResource(fill));
  assert.equal(outcome, 'loaded');
  assert.ok(Math.abs(engine.getAVResourceTotalDuration(fill) - 3000) < 1e-6);
  assert.ok(longest < 250 && longest * 3 < total, `longest update ${longest} ms of a ${total}-ms load`);
});
