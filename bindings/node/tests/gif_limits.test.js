// Animated GIFs and PNGs keep to a frame limit (the setting
// imageDecoding/maxFrames) and large ones decode off the engine thread:
// update() stays short while they load.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod } = require('./support.js');
const { fileURI, loadTiming, settle, videoPage } = require('./media_engine.js');
const { animatedGif, animatedPng, dir, lottie, pngChunk, write } = require('./media_files.js');

// A GIF of `count` frames of 1 x 1 pixel, each `delay` hundredths of a
// second (10 ms by default).
function tinyFramesGif(count, delay = 1) {
  const header = Buffer.from([...Buffer.from('GIF89a', 'latin1'), 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255]);
  const frame = Buffer.from([0x21, 0xF9, 4, 0, delay & 0xFF, delay >> 8, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2,
    0x44, 0x01, 0]);
  return Buffer.concat([header, Buffer.alloc(frame.length * count, frame), Buffer.from([0x3B])]);
}

function cpuEngine(t) {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  return engine;
}

// An animated PNG of `count` frames of 1 x 1 pixel, 100 ms each unless
// `delay` says otherwise.
const tinyFramesPng = (count, delay) => animatedPng(1, 1, Array(count).fill([0, 0, 0, 255]), delay);

const gifRefusal = (limit) => `Failed to parse GIF file: more than ${limit} frames (the setting imageDecoding/maxFrames)`;
const pngRefusal = (limit) => `APNG has too many frames: more than ${limit} (the setting imageDecoding/maxFrames)`;

test('a GIF or animated PNG of more frames than the limit is refused with an error naming the setting', async (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.getSettingInt('imageDecoding/maxFrames'), 10000);
  // [file, imageDecoding/maxFrames, frames, outcome, duration in s]: files
  // from 256 KiB on decode in the background, smaller ones at once.
  const cases = [
    ['limit.gif', 10000, tinyFramesGif(10000), 'loaded', 100],
    ['over.gif', 10000, tinyFramesGif(10001), gifRefusal(10000)],
    ['million.gif', 10000, tinyFramesGif(1000000), gifRefusal(10000)],
    ['limit.png', 10000, tinyFramesPng(10000), 'loaded', 1000],
    ['over.png', 10000, tinyFramesPng(10001), pngRefusal(10000)],
    ['allowed.gif', 20000, tinyFramesGif(10001), 'loaded', 100.01],
    ['allowed.png', 20000, tinyFramesPng(10001), 'loaded', 1000.1],
    ['small.png', 3, tinyFramesPng(4), pngRefusal(3)],
    ['small-limit.png', 3, tinyFramesPng(3), 'loaded', 0.3],
  ];
  for (const [name, limit, bytes, expected, duration] of cases) {
    engine.setSettingInt('imageDecoding/maxFrames', limit);
    const uri = fileURI(write(name, bytes));
    const { fill } = videoPage(engine, uri, [8, 8]);
    const { outcome } = await loadTiming(engine, () => engine.forceLoadAVResource(fill));
    assert.equal(outcome, expected === 'loaded' ? expected : `Failed to load resource '${uri}': ${expected}\n`, name);
    if (duration !== undefined) assert.ok(Math.abs(engine.getAVResourceTotalDuration(fill) - duration) < 1e-6, name);
  }
});

// Frame times are whole milliseconds in 32 bits: an animation whose frame
// delays add up to more is refused, never wrapped or cut short.
test('a GIF or animated PNG whose frame delays add up past 2^31 - 1 ms is refused', async (t) => {
  const engine = cpuEngine(t);
  const tooLong = 'the frame delays add up to more than 2147483647 ms (24.8 days)';
  // [file, frames, outcome, duration in s]: the longest delays, 655.35 s
  // for a GIF frame and 65,535 s for a PNG frame.
  const cases = [
    ['longest.gif', tinyFramesGif(3276, 0xFFFF), 'loaded', 3276 * 655.35],
    ['too-long.gif', tinyFramesGif(3277, 0xFFFF), `Failed to parse GIF file: ${tooLong}`],
    ['longest.png', tinyFramesPng(32, [0xFFFF, 1]), 'loaded', 32 * 65535],
    ['too-long.png', tinyFramesPng(33, [0xFFFF, 1]), `APNG animation is too long: ${tooLong}`],
  ];
  for (const [name, bytes, expected, duration] of cases) {
    const uri = fileURI(write(name, bytes));
    const { fill } = videoPage(engine, uri, [8, 8]);
    const { outcome } = await loadTiming(engine, () => engine.forceLoadAVResource(fill));
    assert.equal(outcome, expected === 'loaded' ? expected : `Failed to load resource '${uri}': ${expected}\n`, name);
    if (duration !== undefined) assert.ok(Math.abs(engine.getAVResourceTotalDuration(fill) - duration) < 1e-6, name);
  }
});

// 300,000 frames take giflib long enough (a third of a second and more in
// the optimised build) that the one step decoding them would stand out
// against the whole load; decoded in the background, no step waits for it.
test('update() stays short while a large GIF decodes', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingInt('imageDecoding/maxFrames', 400000);
  const { fill } = videoPage(engine, fileURI(write('large.gif', tinyFramesGif(300000))), [8, 8]);
  const { outcome, longest, updates, total } = await loadTiming(engine, () => engine.forceLoadAVResource(fill));
  assert.equal(outcome, 'loaded');
  assert.ok(Math.abs(engine.getAVResourceTotalDuration(fill) - 3000) < 1e-6);
  const timing = `longest step ${longest.toFixed(1)} ms of a ${total}-ms load over ${updates} update() calls`;
  assert.ok(longest < 250 && longest * 4 < total && updates >= 10, timing);
});

// `bytes` grown past 256 KiB by content every reader skips: a comment
// block after a GIF's colour table, a private chunk after an animated PNG's
// acTL chunk, a name member of a Lottie animation (whose text may be cut
// short after it).
function padded(name, bytes) {
  const size = 300 * 1024;
  if (name.endsWith('.gif')) {
    const table = bytes[10] & 0x80 ? 3 << ((bytes[10] & 7) + 1) : 0;
    const blocks = Array.from({ length: size / 250 }, () => Buffer.from([250, ...Array(250).fill(0x61)]));
    return Buffer.concat([bytes.subarray(0, 13 + table), Buffer.from([0x21, 0xFE]), ...blocks, Buffer.from([0]),
      bytes.subarray(13 + table)]);
  }
  if (name.endsWith('.png')) {
    const afterActl = 8 + 25 + 20;
    return Buffer.concat([bytes.subarray(0, afterActl), pngChunk('prVt', Buffer.alloc(size, 0x61)),
      bytes.subarray(afterActl)]);
  }
  const text = bytes.toString();
  return Buffer.from(`{"nm":"${'a'.repeat(size)}",${text.slice(1)}`);
}

// Files from 256 KiB on load on a thread of their own and their load ends
// in a later update() than that of a small file: the fill's state and the
// reasons the load and an export give are those of the small file.
test('a refused GIF, animated PNG or Lottie file puts its fill in the same error at any size', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingInt('imageDecoding/maxFrames', 3);
  const palette = [[255, 0, 0], [0, 0, 255], [0, 0, 0], [0, 0, 0]];
  // The acTL chunk (bytes 33 to 53 of the file) twice.
  const actl = (png) => Buffer.concat([png.subarray(0, 53), png.subarray(33)]);
  const cases = [
    ['frames.gif', tinyFramesGif(4), gifRefusal(3)],
    ['canvas.gif', animatedGif(1, 1, [0], palette, [65535, 65535]), 'Failed to parse GIF file: canvas exceeds the decode budget'],
    ['frames.png', tinyFramesPng(4), pngRefusal(3)],
    ['actl.png', actl(tinyFramesPng(2)), 'APNG has invalid or misplaced acTL chunk.'],
    ['frames.json', lottie(), 'Lottie animation has more than 3 frames (the setting imageDecoding/maxFrames).'],
    ['cut.json', lottie().subarray(0, -1), 'Failed to parse Lottie animation.'],
  ];
  for (const [name, bytes, reason] of cases) {
    for (const [size, file] of [['small', bytes], ['large', padded(name, bytes)]]) {
      const label = `${size} ${name}`;
      assert.equal(file.length >= 256 * 1024, size === 'large', label);
      const uri = fileURI(write(`${size}-${name}`, file));
      const { page, fill } = videoPage(engine, uri, [8, 8]);
      await assert.rejects(settle(engine, engine.forceLoadAVResource(fill)),
        { message: `Failed to load resource '${uri}': ${reason}\n` }, label);
      assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'VideoDecoding' }, label);
      await assert.rejects(settle(engine, engine.exportToBuffer(page, 'image/png')),
        { message: `The export was cancelled due to block ${fill} having an error: VIDEO_DECODING_UNSUPPORTED: ` +
          `${reason.replace(/\.$/, '')} (${uri})\n` },
        label);
      assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'VideoDecoding' }, label);
    }
  }
});
