// The video export of a page: an MP4 file that GStreamer reads as H.264 and
// AAC of the page's duration, whose frames are the page drawn at their
// times; the refusals, and an export without an audio context.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod } = require('./support.js');
const { refusedNumber, DOUBLE } = require('./blocks_support.js');
const { dir } = require('./media_files.js');
const { WIDTH, HEIGHT, animatedPage, exportVideo, writeVideo, discover, decodeFrames, toI420 } =
  require('./video_export_support.js');

function cpuEngine(t) {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  return engine;
}

function meanDifference(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; i++) sum += Math.abs(a[i] - b[i]);
  return sum / a.length;
}

// The luma at the square's centre: about 204 for the background, 61 for the
// square.
const centreLuma = (frame) => frame[(HEIGHT / 2) * WIDTH + WIDTH / 2];
const BACKGROUND = 204, SQUARE = 61;

test('a 3-s page at 30 fps exports 90 H.264 frames with AAC sound, each the page at its time', async (t) => {
  const engine = cpuEngine(t);
  const { page } = animatedPage(engine, 3);
  const { error, data, progress } = await exportVideo(engine, page, { duration: 3 });
  assert.equal(error, null);
  const file = writeVideo(data, 'page-3s.mp4');
  const { seconds, report } = discover(file);
  assert.ok(Math.abs(seconds - 3) <= 1 / 30 + 1e-3, `duration ${seconds}`);
  assert.match(report, /H\.264/);
  assert.match(report, /MPEG-4 AAC/);

  const frames = decodeFrames(file, WIDTH, HEIGHT);
  assert.equal(frames.length, 90);
  engine.setPlaybackTime(page, 1.5);
  const still = await engine.exportToBuffer(page, 'application/octet-stream');
  const difference = meanDifference(frames[45], toI420(still, WIDTH, HEIGHT));
  assert.ok(difference <= 3, `frame 45 against the page at 1.5 s: mean difference ${difference}`);
  // The fade-in: the square is not there at the start and fully there after 1 s.
  assert.ok(Math.abs(centreLuma(frames[0]) - BACKGROUND) < 8, `first frame ${centreLuma(frames[0])}`);
  assert.ok(Math.abs(centreLuma(frames[45]) - SQUARE) < 8, `frame 45 ${centreLuma(frames[45])}`);
  const halfway = centreLuma(frames[15]);
  assert.ok(halfway > SQUARE + 20 && halfway < BACKGROUND - 20, `frame 15 ${halfway}`);

  assert.deepEqual(progress[0], [0, 0, 90]);
  assert.deepEqual(progress.at(-1), [90, 90, 90]);
  for (let rendered = 0; rendered < 90; rendered += 10) {
    assert.ok(progress.some(([r]) => r >= rendered && r < rendered + 10), `progress near frame ${rendered}`);
  }
  assert.equal(engine.getPlaybackTime(page), 1.5, 'the page keeps the time it had before the export');
});

test('odd sizes export at the even size below; a time offset picks the frames', async (t) => {
  const engine = cpuEngine(t);
  const { page } = animatedPage(engine, 2);
  engine.setWidth(page, WIDTH + 1);
  engine.setHeight(page, HEIGHT + 1);
  const { error, data } = await exportVideo(engine, page, { timeOffset: 1, duration: 0.2 });
  assert.equal(error, null);
  const frames = decodeFrames(writeVideo(data, 'page-odd.mp4'), WIDTH, HEIGHT);
  assert.equal(frames.length, 6);
  assert.ok(Math.abs(centreLuma(frames[0]) - SQUARE) < 8, 'frames from 1 s on show the square');
  // A duration of 0 or less is the one frame at the time offset, not the
  // whole page as in a sound export.
  for (const duration of [0, -1]) {
    const single = await exportVideo(engine, page, { timeOffset: 1, duration });
    assert.equal(single.error, null);
    const [frame, ...more] = decodeFrames(writeVideo(single.data, 'page-one-frame.mp4'), WIDTH, HEIGHT);
    assert.equal(more.length, 0, `duration ${duration}`);
    assert.ok(Math.abs(centreLuma(frame) - SQUARE) < 8, `duration ${duration}: the frame at 1 s`);
  }
});

test('video exports refuse what they cannot export', async (t) => {
  const engine = cpuEngine(t);
  const { page, square } = animatedPage(engine, 1);
  const cases = [
    [square, {}, /The block to export must be a page\./],
    [page, { mimeType: 'video/MP4' }, /Mime type is not "video\/mp4"\./],
    [page, { options: { framerate: 0 } }, /frame rate of a video export must be a positive finite number/],
    [page, { duration: 1e12 }, /fewer than 2\^31 frames/],
    [4242, {}, /Invalid block|is unknown|not valid/i],
  ];
  for (const [block, args, message] of cases) {
    const { error } = await exportVideo(engine, block, args);
    assert.ok(error instanceof Error, String(message));
    assert.match(error.message, message);
  }
  // Numbers that are not finite are refused as they were passed, before
  // anything starts: no answer follows.
  for (const [args, message] of [[[0, 1, { framerate: NaN }], refusedNumber(NaN, 'framerate')],
    [[0, Infinity, {}], refusedNumber(Infinity, 'duration', DOUBLE)], [[NaN, 1, {}], refusedNumber(NaN, 'timeOffset', DOUBLE)]]) {
    const [timeOffset, duration, options] = args;
    let called = false;
    assert.throws(() => engine.exportVideoToBuffer(page, timeOffset, duration, 'video/mp4', () => {}, () => { called = true; },
      options), { message: `${message}\n`, code: 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE' }, message);
    assert.equal(called, false, message);
  }
  assert.throws(() => engine.exportVideoToBuffer(page, 0, 1, 'video/mp4', () => {}, () => {}),
    { name: 'TypeError', message: /^Expected 7 arguments/ });
  assert.throws(() => engine.exportVideoToBuffer(page, 0, 1, 'video/mp4', () => {}, () => {}, null),
    { name: 'TypeError', message: 'Invalid argument types' });

  const running = exportVideo(engine, page, { duration: 0.2 });
  let refused;
  engine.exportVideoToBuffer(page, 0, 1, 'video/mp4', () => {}, (e) => { refused = e; }, {});
  assert.equal((await running).error, null, 'the running export completes');
  assert.match(refused.message, /Concurrent encoding is not supported/);
});

// Without an audio context the export still ends: the sound track is silence
// that keeps pace with the frames, which the file's interleaving waits for.
test('a paused app exports more than six frames with a silent sound track', async (t) => {
  const engine = cpuEngine(t);
  const { page } = animatedPage(engine, 1);
  engine.setAppIsPaused(true);
  const { error, data } = await exportVideo(engine, page, { duration: 0.4 });
  assert.equal(error, null);
  const file = writeVideo(data, 'page-paused.mp4');
  assert.match(discover(file).report, /MPEG-4 AAC/);
  assert.equal(decodeFrames(file, WIDTH, HEIGHT).length, 12);
});
