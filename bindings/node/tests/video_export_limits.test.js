// The options of a video export are checked against what the H.264 encoder,
// the MP4 file and the settings take before any work starts; each refusal
// names the option. A block id that is refused throws, and no callback
// follows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod } = require('./support.js');
const { refusedNumber, INTEGER, UNSIGNED } = require('./blocks_support.js');
const { timedPage } = require('./media_engine.js');
const { dir } = require('./media_files.js');
const { exportVideo, writeVideo, discover } = require('./video_export_support.js');

function cpuEngine(t) {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  return engine;
}

const target = (width, height) => ({ useTargetSize: true, targetWidth: width, targetHeight: height });

// [label, page size, options, message, duration of the export]; every
// page lasts 1 s.
const refused = [
  ['a frame rate above the setting', [64, 48], { framerate: 1e9 },
    /^The video export option framerate is 1000000000; it must be from 1 to 240 frames per second \(the settings videoExport\/minFramerate and videoExport\/maxFramerate\)/],
  ['a frame rate below the setting', [64, 48], { framerate: 0.001 }, /option framerate is 0\.001; it must be from 1 to 240/],
  ['an unknown profile', [64, 48], { h264Profile: 999 }, /option h264Profile is 999; it must be one of the H\.264 profile numbers 44, 66, 77/],
  ['level 0', [64, 48], { h264Level: 0 }, /option h264Level is 0; it must be one of the H\.264 level numbers/],
  ['level 53', [64, 48], { h264Level: 53 }, /option h264Level is 53/],
  ['a negative bit rate', [64, 48], { videoBitrate: -1 }, /option videoBitrate is -1; it must be 0 \(chosen from the frame size\) or 1000 to 288000000/],
  ['a bit rate beyond H.264', [64, 48], { videoBitrate: 2e9 }, /option videoBitrate is 2000000000/],
  ['a bit rate of 5 bit/s', [64, 48], { videoBitrate: 5 }, /option videoBitrate is 5/],
  ['the largest bit rate of H.264, more than openh264 takes', [64, 48], { videoBitrate: 800000000 },
    /option videoBitrate is 800000000; it must be 0 \(chosen from the frame size\) or 1000 to 288000000 bits per second, what the H\.264 encoder openh264enc takes/],
  ['one bit per second more than openh264 takes', [64, 48], { videoBitrate: 288000001 }, /option videoBitrate is 288000001/],
  ['an AAC bit rate beyond AAC', [64, 48], { audioBitrate: 1e7 },
    /option audioBitrate is 10000000; it must be 0 or less \(128000\) or 10 to 576000 bits per second, what the AAC encoder avenc_aac takes/],
  ['an AAC bit rate of 1 bit/s', [64, 48], { audioBitrate: 1 }, /option audioBitrate is 1; it must be 0 or less \(128000\) or 10 to 576000/],
  ['an AAC bit rate of 9 bit/s', [64, 48], { audioBitrate: 9 }, /option audioBitrate is 9/],
  ['a span longer than the sound an export mixes', [64, 48], { framerate: 1 },
    /^The duration of 2147483646 seconds is more than the 86400 seconds \(24 hours\) of sound an export mixes\./, 2 ** 31 - 2],
  ['a span whose sound is larger than the setting', [64, 48], { framerate: 1 },
    /^The sound to mix in MiB 3296 is above the limit of 2048 set by "audioExport\/maxOutputMiB"\./, 9000],
  ['a target that covers 17000 x 12750', [64, 48], target(17000, 2),
    /^A video export of 17000 x 12750 pixels is more than the H\.264 encoder openh264enc takes: sides of 16 to 16880 pixels and at most 36864 macroblocks/],
  ['an 8K frame', [64, 36], target(7680, 4320),
    /^A video export of 7680 x 4320 pixels is more than the H\.264 encoder openh264enc takes: .*such as 4096 x 2304/],
  ['a frame of 8 x 8', [8, 8], {}, /^A video export of 8 x 8 pixels is less than the H\.264 encoder openh264enc takes: sides of 16 to/],
  ['a frame of 8 x 4000', [8, 4000], {}, /^A video export of 8 x 4000 pixels is less than the H\.264 encoder openh264enc takes/],
];

test('video export options beyond what the encoder and the file take are refused before the export starts', async (t) => {
  const engine = cpuEngine(t);
  for (const [label, size, options, message, duration = 1] of refused) {
    const page = timedPage(engine, size, 1);
    const { error, progress } = await exportVideo(engine, page, { duration, options });
    assert.ok(error instanceof Error, label);
    assert.match(error.message, message, label);
    assert.deepEqual(progress, [], `${label}: nothing was started`);
    engine.destroy(engine.getParent(page));
  }
});

test('integer options that do not fit 32 bits are refused naming the option, never wrapped', (t) => {
  const engine = cpuEngine(t);
  const page = timedPage(engine, [64, 48], 1);
  const values = [2 ** 32 + 5, 1e12, -1e12, NaN, Infinity];
  for (const option of ['videoBitrate', 'audioBitrate', 'h264Profile', 'h264Level']) {
    for (const value of values) {
      let called = false;
      assert.throws(() => engine.exportVideoToBuffer(page, 0, 1, 'video/mp4', () => {}, () => { called = true; },
        { [option]: value }),
      { name: 'Error', code: 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE', message: `${refusedNumber(value, option, INTEGER)}\n` },
      `${option} ${value}`);
      assert.equal(called, false);
    }
  }
  // A target size is an unsigned integer, as in an image export: a
  // negative one or NaN was taken as it came.
  for (const [option, value] of [['targetWidth', -5], ['targetHeight', -1], ['targetWidth', 2 ** 32], ['targetHeight', NaN],
    ['targetWidth', Infinity]]) {
    const options = { useTargetSize: true, targetWidth: 64, targetHeight: 48, [option]: value };
    let called = false;
    assert.throws(() => engine.exportVideoToBuffer(page, 0, 1, 'video/mp4', () => {}, () => { called = true; }, options),
      { name: 'Error', code: 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE', message: `${refusedNumber(value, option, UNSIGNED)}\n` },
      `${option} ${value}`);
    assert.equal(called, false);
  }
});

test('the specified defaults stay: bit rate 0, an AAC bit rate below 1 and a negative duration export', async (t) => {
  const engine = cpuEngine(t);
  const page = timedPage(engine, [64, 48], 1);
  const { error, progress } = await exportVideo(engine, page, { duration: -1,
    options: { videoBitrate: 0, audioBitrate: -1, h264Profile: 100, h264Level: 9 } });
  assert.equal(error, null);
  assert.deepEqual(progress.at(-1), [1, 1, 1], 'a negative duration gives one frame');
});

test('the largest bit rates the encoders take export', async (t) => {
  const engine = cpuEngine(t);
  const page = timedPage(engine, [64, 48], 1);
  for (const options of [{ videoBitrate: 288000000, audioBitrate: 10 }, { videoBitrate: 1000, audioBitrate: 576000 }]) {
    const { error, progress } = await exportVideo(engine, page, { duration: 0.1, options });
    assert.equal(error, null, JSON.stringify(options));
    assert.deepEqual(progress.at(-1), [3, 3, 3]);
  }
});

test('the frame rate limits are settings, within what the file can time', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingFloat('videoExport/maxFramerate', 1000);
  const page = timedPage(engine, [64, 48], 1);
  const fast = await exportVideo(engine, page, { duration: 0.02, options: { framerate: 300 } });
  assert.equal(fast.error, null);
  assert.deepEqual(fast.progress.at(-1), [6, 6, 6]);
  engine.setSettingFloat('videoExport/maxFramerate', 0);
  const unbounded = await exportVideo(engine, page, { options: { framerate: 1e5 } });
  assert.match(unbounded.error.message, /option framerate is 100000; it must be from 1 to 48000 frames per second \(the settings/);
  // openh264 wants at least a bit per frame.
  const starved = await exportVideo(engine, page, { options: { framerate: 3000, videoBitrate: 2999 } });
  assert.match(starved.error.message, /option videoBitrate is 2999; it must be 0 \(chosen from the frame size\) or 3000 to 288000000/);
  assert.deepEqual(starved.progress, []);
});

test('a frame the encoder takes at its largest exports', async (t) => {
  const engine = cpuEngine(t);
  const page = timedPage(engine, [64, 36], 1);
  const { error, data } = await exportVideo(engine, page, { duration: 0, options: target(4096, 2304) });
  assert.equal(error, null);
  const { report } = discover(writeVideo(data, 'largest.mp4'));
  assert.match(report, /Width: 4096/);
  assert.match(report, /Height: 2304/);
});

// A block id out of range was refused with a throw, and the result
// callback, made before the id was read, heard "Engine has been disposed"
// when it was let go.
test('a media export whose block id is refused throws at once and never calls back', async (t) => {
  const engine = cpuEngine(t);
  const page = timedPage(engine, [64, 48], 0.2);
  const calls = [];
  for (const [method, mime] of [['exportVideoToBuffer', 'video/mp4'], ['exportAudioToBuffer', 'audio/wav']]) {
    for (const block of [2 ** 40, page + 0.5, -2]) {
      assert.throws(() => engine[method](block, 0, 0.2, mime, () => calls.push(`${method} ${block} progress`),
        (error) => calls.push(`${method} ${block}: ${error?.message}`), {}),
      { message: new RegExp(`^The value ${block} of the block id is out of range`) }, `${method} ${block}`);
    }
  }
  for (let i = 0; i < 20; i++) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  await new Promise((resolve) => setTimeout(resolve, 50));
  assert.deepEqual(calls, []);
});
