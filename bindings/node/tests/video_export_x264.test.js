// A video export through x264, named by the encoder override: x264 holds
// frames back for its look-ahead unless told otherwise, and the export
// draws at most five frames ahead of its file, so the encoder runs without
// latency and the export ends with every frame.
'use strict';
process.env.QOR_AV_OVERRIDE_H264_ENCODER = 'x264enc';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod } = require('./support.js');
const { dir } = require('./media_files.js');
const { WIDTH, HEIGHT, animatedPage, exportVideo, writeVideo, decodeFrames } = require('./video_export_support.js');

test('an export through x264 ends with every frame in the file', async (t) => {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const { page } = animatedPage(engine, 1);
  const { error, data, progress } = await exportVideo(engine, page, { duration: 0.5 });
  assert.equal(error, null);
  assert.deepEqual(progress.at(-1), [15, 15, 15]);
  assert.equal(decodeFrames(writeVideo(data, 'page-x264.mp4'), WIDTH, HEIGHT).length, 15);
});

// The frame check follows the encoder chosen: x264 takes 8K frames, which
// openh264 does not; sides above 16384 pixels x264 itself fails on only
// after close to 2 GB ("Can not initialize x264 encoder."), so they are
// refused before.
test('through x264 an 8K frame exports, and a side above 16384 pixels is refused up front', async (t) => {
  const { timedPage } = require('./media_engine.js');
  const { discover } = require('./video_export_support.js');
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const page = timedPage(engine, [64, 36], 1);
  const options = { useTargetSize: true, targetWidth: 7680, targetHeight: 4320 };
  const { error, data } = await exportVideo(engine, page, { duration: 0, options });
  assert.equal(error, null);
  const { report } = discover(writeVideo(data, 'page-8k.mp4'));
  assert.match(report, /Width: 7680/);
  assert.match(report, /Height: 4320/);
  const wide = await exportVideo(engine, page, { options: { useTargetSize: true, targetWidth: 16400, targetHeight: 2 } });
  assert.match(wide.error.message,
    /^A video export of 16400 x 9224 pixels is more than the H\.264 encoder x264enc takes: sides of 2 to 16384 pixels/);
});

// The bit rate check follows the encoder chosen too: x264 takes the largest
// bit rate of H.264, more than openh264 does.
test('through x264 the largest bit rate of H.264 exports, and more is refused naming the encoder', async (t) => {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const { page } = animatedPage(engine, 1);
  const largest = await exportVideo(engine, page, { duration: 0.1, options: { videoBitrate: 800000000 } });
  assert.equal(largest.error, null);
  const more = await exportVideo(engine, page, { duration: 0.1, options: { videoBitrate: 800000001 } });
  assert.match(more.error.message,
    /option videoBitrate is 800000001; it must be 0 \(chosen from the frame size\) or 1000 to 800000000 bits per second, what the H\.264 encoder x264enc takes/);
});
