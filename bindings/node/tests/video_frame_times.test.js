// The times of an MP4 export's frames as ffprobe reads them: frame k of an
// export at r frames a second is presented at k / r seconds (to the tick of
// the track's time scale), whatever the rate, also the rates of broadcast
// (23.976, 29.97, 59.94) whose frame is no whole number of ticks; the
// video track lasts the scene's frames and the sound track as long (a
// frame's sound is no whole number of samples at 29.97 fps). Rates
// and durations from a table, and seeded ones.
//
// Test seconds: 10
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, runMediaExport, timedPage } = require('./media_engine.js');
const { generator } = require('./history_walk.js');
const { writeVideo } = require('./video_export_support.js');
const { skipWithoutTools } = require('./strict_readers.js');
const { runTool } = require('./run_tool.js');

const SEED = Number(process.env.VANTOR_FRAME_TIMES_SEED ?? 7);

// The streams and the video packets of a file, as one run of ffprobe reads
// them (the packets of every stream, each naming its stream).
function probe(file) {
  const { streams, packets } = JSON.parse(runTool('ffprobe', ['-v', 'error', '-show_entries',
    'stream=index,codec_type,time_base,duration:packet=stream_index,pts', '-of', 'json', file],
  { encoding: 'utf8', maxBuffer: 1 << 26 }));
  const video = streams.find((s) => s.codec_type === 'video');
  const audio = streams.find((s) => s.codec_type === 'audio');
  const [num, den] = video.time_base.split('/').map(Number);
  const pts = packets.filter((p) => p.stream_index === video.index).map((p) => Number(p.pts)).sort((a, b) => a - b);
  return { tick: num / den, pts, videoSeconds: Number(video.duration), audioSeconds: Number(audio?.duration) };
}

// A frame rate and seconds of the table, and seeded ones.
const rows = [[23.976, 2.1], [29.97, 1.5], [59.94, 3], [29.97, 10], [24, 1], [7, 2], [60, 0.5], [12.5, 1.3]];
function seededRows(random, count) {
  const rates = [23.976, 29.97, 59.94, 25, 30, 15, 1, 50];
  return Array.from({ length: count }, () => [rates[Math.floor(random() * rates.length)],
    Math.round((0.3 + 1.7 * random()) * 1000) / 1000]);
}

test('frame k of an MP4 export is presented at k / rate seconds, and the tracks last the frames', async (t) => {
  if (skipWithoutTools(t, ['ffmpeg'])) return;
  const engine = cpuEngine(t);
  for (const [framerate, seconds] of [...rows, ...seededRows(generator(SEED), 3)]) {
    const label = `${framerate} fps for ${seconds} s`;
    const page = timedPage(engine, [16, 16], seconds);
    const { error, data } = await runMediaExport(engine, (progress, result) =>
      engine.exportVideoToBuffer(page, 0, seconds, 'video/mp4', progress, result, { framerate }), 120000);
    assert.equal(error, null, label);
    const { tick, pts, videoSeconds, audioSeconds } = probe(writeVideo(data, 'frame-times.mp4'));
    const frames = Math.max(1, Math.round(seconds * framerate));
    assert.equal(pts.length, frames, `${label}: frames`);
    // Half a tick of rounding, of the times of the rate as the engine takes
    // it (a 32-bit float).
    const rate = Math.fround(framerate);
    const worst = pts.reduce((most, p, k) => Math.max(most, Math.abs(p * tick - k / rate)), 0);
    assert.ok(worst <= tick / 2 + 1e-7, `${label}: a frame is ${(worst * 1e6).toFixed(1)} µs from its time`);
    assert.ok(Math.abs(videoSeconds - frames / framerate) <= tick, `${label}: the video lasts ${videoSeconds} s`);
    // To the millisecond the movie's time scale gives the sound track's edit.
    assert.ok(Math.abs(audioSeconds - frames / framerate) <= 0.0006, `${label}: the sound lasts ${audioSeconds} s`);
    engine.destroy(engine.getParent(page));
  }
});
