// Two ways to one picture: frame k of an MP4 export, decoded by ffmpeg,
// against the page exported as a still at k / rate seconds and put
// through ffmpeg's conversion to the same 4:2:0 pixels. Pages of seeded
// sizes (odd halves included), frame rates and timelines: blocks that
// start late and end early (some after a few hundredths of a second) with
// in, out and loop animations of seeded kinds and lengths.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, runMediaExport, timedPage } = require('./media_engine.js');
const { generator } = require('./history_walk.js');
const { addSeededContent } = require('./seeded_pages.js');
const { writeVideo } = require('./video_export_support.js');
const { skipWithoutTools } = require('./strict_readers.js');
const { runTool } = require('./run_tool.js');

const SEED = Number(process.env.VANTOR_TWO_WAYS_SEED ?? 3);
const CASES = 4;
const IN_OUT = ['fade', 'slide', 'pan', 'wipe', 'zoom', 'grow', 'pop', 'spin', 'blur', 'crop_zoom', 'baseline', 'ken_burns'];
const LOOPS = ['breathing_loop', 'fade_loop', 'jump_loop', 'pulsating_loop', 'sway_loop', 'spin_loop', 'squeeze_loop',
  'scale_loop', 'blur_loop'];
const RATES = [23.976, 29.97, 60, 24, 25, 12.5, 7];
const pick = (random, list) => list[Math.floor(random() * list.length)];

function splitFrames(raw, size) {
  assert.equal(raw.length % size, 0, 'whole frames');
  const frames = [];
  for (let at = 0; at < raw.length; at += size) frames.push(raw.subarray(at, at + size));
  return frames;
}

// ffmpeg's planes are packed whatever the width (GStreamer pads their rows).
const decodeFrames = (file, width, height) => splitFrames(runTool('ffmpeg', ['-v', 'error', '-i', file, '-f', 'rawvideo',
  '-pix_fmt', 'yuv420p', '-'], { maxBuffer: 1 << 28 }), width * height * 3 / 2);
const toI420 = (rgba, width, height) => runTool('ffmpeg', ['-v', 'error', '-f', 'rawvideo', '-pix_fmt', 'rgba', '-s',
  `${width}x${height}`, '-i', '-', '-f', 'rawvideo', '-pix_fmt', 'yuv420p', '-'], { input: Buffer.from(rgba), maxBuffer: 1 << 28 });

function meanDifference(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; i++) sum += Math.abs(a[i] - b[i]);
  return sum / a.length;
}

// Seeded timing and animations for each block of a page of `seconds`.
function animate(engine, random, blocks, seconds) {
  for (const block of blocks) {
    engine.setTimeOffset(block, random() * seconds * 0.6);
    engine.setDuration(block, random() < 0.2 ? random() * 0.05 : random() * seconds);
    // Always a loop, so that the frames differ from their neighbours.
    for (const [kind, set] of [[IN_OUT, 'setInAnimation'], [IN_OUT, 'setOutAnimation'], [LOOPS, 'setLoopAnimation']]) {
      if (kind !== LOOPS && random() < 0.5) continue;
      const animation = engine.createAnimation(pick(random, kind));
      engine[set](block, animation);
      engine.setDuration(animation, 0.05 + random());
    }
  }
}

test('frame k of a seeded animated page exported as MP4 is the page exported as a still at k / rate seconds', async (t) => {
  if (skipWithoutTools(t, ['ffmpeg'])) return;
  const engine = cpuEngine(t);
  for (let i = 0; i < CASES; i += 1) {
    const random = generator(SEED * 100 + i);
    const [width, height] = [0, 1].map(() => 2 * (8 + Math.floor(random() * 40)));
    const framerate = pick(random, RATES);
    const seconds = 0.3 + 2 * random();
    const label = `seed ${SEED * 100 + i}: ${width} × ${height} at ${framerate} fps for ${seconds.toFixed(3)} s`;
    const page = timedPage(engine, [width, height], seconds);
    animate(engine, random, addSeededContent(engine, random, page, [width, height], { count: 2 + Math.floor(random() * 3) }),
      seconds);
    const { error, data } = await runMediaExport(engine, (progress, result) =>
      engine.exportVideoToBuffer(page, 0, seconds, 'video/mp4', progress, result, { framerate }), 120000);
    assert.equal(error, null, label);
    const frames = decodeFrames(writeVideo(data, 'two-ways.mp4'), width, height);
    assert.equal(frames.length, Math.max(1, Math.round(seconds * framerate)), `${label}: frames`);
    const stillAt = async (k) => {
      engine.setPlaybackTime(page, k / framerate);
      return toI420(await engine.exportToBuffer(page, 'application/octet-stream'), width, height);
    };
    for (const k of [0, frames.length - 1, Math.floor(random() * frames.length)]) {
      const difference = meanDifference(frames[k], await stillAt(k));
      assert.ok(difference <= 2, `${label}: frame ${k} against the still at its time differs by ${difference.toFixed(2)}`);
      // The still of its own time is the nearest: not one of a frame before or after.
      for (const other of [k - 1, k + 1].filter((j) => j >= 0 && j < frames.length)) {
        const otherDifference = meanDifference(frames[k], await stillAt(other));
        assert.ok(difference <= otherDifference + 0.05,
          `${label}: frame ${k} is nearer the still of frame ${other} (${otherDifference.toFixed(2)}) than its own (${difference.toFixed(2)})`);
      }
    }
    engine.destroy(engine.getParent(page));
  }
});
