// The media files of exports, read by strict outside readers over seeded
// pages: MP4 videos of sizes, frame rates, profiles, levels and bit rates
// drawn from a generator, with and without sound; M4A files mixed from
// audio blocks, and copied from a video's AAC track; WAV files mixed, and
// wrapped around raw samples. Every box and chunk size adds up; ffprobe,
// ffmpeg (decoding every frame and sample), gst-discoverer and soxi read
// them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, fileURI, runMediaExport, settle, timedPage, videoPage } = require('./media_engine.js');
const { generator } = require('./history_walk.js');
const { addSeededContent, randomSize } = require('./seeded_pages.js');
const { wavFile, beep } = require('./sound_files.js');
const { writeVideo } = require('./video_export_support.js');
const { skipWithoutTools, StrictReading } = require('./strict_readers.js');

const SEED = Number(process.env.VANTOR_STRICT_SEED ?? 96);
const MEDIA_TOOLS = ['ffmpeg', 'gst-discoverer-1.0'];

const tone = wavFile('strict-tone.wav', 2, (time) => 0.3 * Math.sin(2 * Math.PI * 440 * time) + beep(0.5)(time));

const pick = (random, list) => list[Math.floor(random() * list.length)];

// A page of a video scene of `size` lasting `seconds` with seeded content,
// and with an audio block playing the tone from `soundAt` when it is given.
function seededTimedPage(engine, random, size, seconds, soundAt) {
  const page = timedPage(engine, size, seconds);
  addSeededContent(engine, random, page, size, { count: 1 + Math.floor(random() * 3) });
  if (soundAt !== undefined) {
    const audio = engine.create('audio');
    engine.setString(audio, 'audio/fileURI', fileURI(tone));
    engine.appendChild(page, audio);
    engine.setTimeOffset(audio, soundAt);
  }
  return page;
}

async function exportedVideo(engine, page, seconds, options) {
  const { error, data } = await runMediaExport(engine, (progress, result) =>
    engine.exportVideoToBuffer(page, 0, seconds, 'video/mp4', progress, result, options), 120000);
  assert.equal(error, null);
  return Buffer.from(data);
}

async function exportedAudio(engine, block, mime, { timeOffset = 0, duration = 0, options = {} } = {}) {
  const { error, data } = await runMediaExport(engine, (progress, result) =>
    engine.exportAudioToBuffer(block, timeOffset, duration, mime, progress, result, options), 120000);
  assert.equal(error, null);
  return Buffer.from(data);
}

const streamOf = (streams, type) => streams.find((stream) => stream.media_type === type);

// The `i`th seeded sound export: a page of 0.05 to 2.05 s with the tone
// from a random time, exported from its start for a random stretch (even
// cases) or from a random time for the page's duration (odd ones).
function seededSoundCase(engine, random, i) {
  const seconds = 0.05 + 2 * random();
  const page = seededTimedPage(engine, random, [16, 16], seconds, random() * seconds);
  const timeOffset = i % 2 ? random() * seconds / 2 : 0;
  const duration = i % 2 ? 0 : random() * seconds;
  const what = `from ${timeOffset.toFixed(3)} s for ${duration.toFixed(3)} s of ${seconds.toFixed(3)} s`;
  return { page, seconds, timeOffset, duration, what };
}

test('MP4 exports of seeded sizes, frame rates, profiles, levels and bit rates pass ffmpeg and gst-discoverer', async (t) => {
  if (skipWithoutTools(t, MEDIA_TOOLS)) return;
  const engine = cpuEngine(t);
  const random = generator(SEED + 20);
  const reading = new StrictReading();
  const files = [];
  const cases = 5;
  for (let i = 0; i < cases; i += 1) {
    const last = i === cases - 1;
    // The largest frame once, for one frame; the others small and medium.
    const size = last ? [2000, 2000] : randomSize(random, 16, i % 2 ? 400 : 64);
    const framerate = last ? 30 : pick(random, [1, 12.5, 24, 25, 29.97, 30, 60]);
    const seconds = last ? 1 / 30 : 0.2 + random();
    const options = {
      framerate,
      h264Profile: pick(random, [66, 77, 100]),
      h264Level: pick(random, [31, 40, 42, 51, 52]),
      videoBitrate: random() < 0.5 ? 0 : Math.floor(100000 + random() * 4000000),
      audioBitrate: pick(random, [0, 96000, 192000]),
    };
    const sound = random() < 0.6;
    const label = `seed ${SEED + 20}, case ${i}: ${size.join(' × ')}, ${seconds.toFixed(3)} s, ${JSON.stringify(options)}${sound ? ', with sound' : ''}`;
    const page = seededTimedPage(engine, random, size, seconds, sound ? random() * seconds : undefined);
    const file = reading.mp4(label, await exportedVideo(engine, page, seconds, options));
    assert.deepEqual(file.entries, ['avc1', 'mp4a'], `${label}: the tracks' sample entries`);
    files.push({ file, size, frames: Math.max(1, Math.trunc(seconds * framerate + 0.5)) });
  }
  reading.finish();
  for (const { file: { label, streams }, size, frames } of files) {
    const picture = streamOf(streams, 'video');
    assert.deepEqual([picture?.dimensions, picture?.frames], [`${size[0] & ~1}x${size[1] & ~1}`, frames],
      `${label}: the video stream`);
    const sound = streamOf(streams, 'audio');
    assert.deepEqual([sound?.sample_rate, sound?.channel_layout_name], ['48000', 'stereo'], `${label}: the sound stream`);
  }
});

test('M4A exports, mixed from audio blocks and copied from a video\'s AAC track, pass ffmpeg and gst-discoverer', async (t) => {
  if (skipWithoutTools(t, MEDIA_TOOLS)) return;
  const engine = cpuEngine(t);
  const random = generator(SEED + 21);
  const reading = new StrictReading();
  const files = [];
  for (let i = 0; i < 4; i += 1) {
    const { page, timeOffset, duration, what } = seededSoundCase(engine, random, i);
    const mime = i % 2 ? 'audio/mp4' : 'audio/x-m4a';
    const label = `seed ${SEED + 21}, case ${i}: ${mime} ${what}`;
    files.push(reading.mp4(label, await exportedAudio(engine, page, mime, { timeOffset, duration })));
  }
  // A video the engine wrote, as a video fill whose sound is copied.
  const source = await exportedVideo(engine, seededTimedPage(engine, random, [32, 32], 1, 0), 1, {});
  const { fill, graphic } = videoPage(engine, fileURI(writeVideo(source, 'strict-source.mp4')));
  await settle(engine, engine.forceLoadAVResource(fill));
  engine.setDuration(graphic, 0.2 + 0.7 * random());
  const label = `seed ${SEED + 21}: the copied track of ${engine.getDuration(graphic).toFixed(3)} s`;
  files.push(reading.mp4(label, await exportedAudio(engine, graphic, 'audio/mp4')));
  reading.finish();
  for (const { label, entries, streams } of files) {
    assert.deepEqual(entries, ['mp4a'], `${label}: one sound track`);
    assert.deepEqual(streams.map((stream) => [stream.media_type, stream.sample_rate, stream.channel_layout_name]),
      [['audio', '48000', 'stereo']], `${label}: one sound stream`);
  }
});

test('WAV exports, mixed and wrapped around raw samples, have sizes that add up and pass soxi and ffmpeg', async (t) => {
  if (skipWithoutTools(t, ['soxi', 'ffmpeg'])) return;
  const engine = cpuEngine(t);
  const random = generator(SEED + 22);
  const reading = new StrictReading();
  const files = [];
  for (let i = 0; i < 4; i += 1) {
    const { page, seconds, timeOffset, duration, what } = seededSoundCase(engine, random, i);
    const label = `seed ${SEED + 22}, case ${i}: ${what}`;
    const file = reading.wav(label, await exportedAudio(engine, page, 'audio/wav', { timeOffset, duration }));
    const { format, channels, rate, bits, frames } = file.format;
    assert.deepEqual([format, channels, rate, bits], [3, 2, 48000, 32], `${label}: format`);
    // A duration of 0 is the page's, to the frame.
    const expected = (duration > 0 ? duration : seconds) * 48000;
    assert.equal(frames, Math.max(1, Math.round(expected)), `${label}: ${frames} frames for ${expected}`);
    files.push(file);
  }
  // Raw stereo samples in a buffer, wrapped as they are.
  const page = timedPage(engine, [16, 16], 2);
  const frames = 1 + Math.floor(random() * 48000);
  const samples = new Float32Array(2 * frames).map(() => random() - 0.5);
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(samples.buffer));
  const audio = engine.create('audio');
  engine.setString(audio, 'audio/fileURI', uri);
  engine.appendChild(page, audio);
  const label = `seed ${SEED + 22}: ${frames} raw frames`;
  const raw = reading.wav(label, await exportedAudio(engine, audio, 'audio/wav', { options: { skipEncoding: true } }));
  assert.equal(raw.format.frames, frames, label);
  files.push(raw);
  reading.finish();
  for (const { label, format, streams } of files) {
    assert.deepEqual(streams.map((stream) => [stream.media_type, stream.sample_rate, stream.channel_layout_name, stream.duration]),
      [['audio', '48000', 'stereo', format.frames]], `${label}: ffmpeg decodes every frame`);
  }
});
