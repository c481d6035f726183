// The sound of pages and blocks: audio blocks with WAV and MP3 files mixed
// offline at 48000 Hz stereo, exported as WAV and M4A; the argument and
// option checks of the export and the pause switch.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { mod } = require('./support.js');
const { refusedNumber, INTEGER } = require('./blocks_support.js');
const { runMediaExport, settle } = require('./media_engine.js');
const { dir } = require('./media_files.js');
const { runTool } = require('./run_tool.js');
const { wavSamples } = require('./sound_files.js');

// A 16-bit stereo WAV of a sine at 44100 Hz.
function toneWav(file, hz, seconds) {
  const rate = 44100, frames = Math.round(rate * seconds);
  const b = Buffer.alloc(44 + frames * 4);
  b.write('RIFF', 0); b.writeUInt32LE(36 + frames * 4, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(2, 22); b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 4, 28); b.writeUInt16LE(4, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36); b.writeUInt32LE(frames * 4, 40);
  for (let i = 0; i < frames; i++) {
    const v = Math.round(12000 * Math.sin(2 * Math.PI * hz * i / rate));
    b.writeInt16LE(v, 44 + i * 4); b.writeInt16LE(v, 46 + i * 4);
  }
  fs.writeFileSync(file, b);
  return file;
}

function toneMp3(file, hz) {
  runTool('gst-launch-1.0', ['-q', 'audiotestsrc', 'wave=sine', `freq=${hz}`, 'volume=0.4', 'num-buffers=48',
    'samplesperbuffer=1000', '!', 'audio/x-raw,rate=48000,channels=2', '!', 'lamemp3enc', '!', 'filesink',
    `location=${file}`], { stdio: ['ignore', 'ignore', 'inherit'] });
  return file;
}

const wavFile = toneWav(path.join(dir, 'tone440.wav'), 440, 2);
const mp3File = toneMp3(path.join(dir, 'tone880.mp3'), 880);

function cpuEngine(t) {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  return engine;
}

// A 4-s page: the WAV from 0.5 s for 2 s, the MP3 from 3 s for 1 s.
function audioPage(engine) {
  const scene = engine.createVideoScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setDuration(page, 4);
  const blocks = [[wavFile, 0.5, 2], [mp3File, 3, 1]].map(([file, offset, duration]) => {
    const audio = engine.create('audio');
    engine.setString(audio, 'audio/fileURI', `file://${file}`);
    engine.appendChild(page, audio);
    engine.setTimeOffset(audio, offset);
    engine.setDuration(audio, duration);
    return audio;
  });
  return { scene, page, blocks };
}

// Runs update() until the export's result arrives.
async function exportAudio(engine, block, mimeType, { timeOffset = 0, duration = 0, options = {} } = {}) {
  return runMediaExport(engine, (progress, result) =>
    engine.exportAudioToBuffer(block, timeOffset, duration, mimeType, progress, result, options));
}

// The peak and the frequency (by upward zero crossings) of the left channel
// between two times in seconds.
function measure(samples, from, to) {
  let peak = 0, crossings = 0;
  const a = Math.round(from * 48000), z = Math.round(to * 48000);
  for (let f = a; f < z; f++) {
    peak = Math.max(peak, Math.abs(samples[2 * f]));
    if (f > a && samples[2 * (f - 1)] < 0 && samples[2 * f] >= 0) crossings++;
  }
  return { peak, hz: crossings / (to - from) };
}

test('a page exports its sound as WAV: each tone where its block sits, silence elsewhere', async (t) => {
  const engine = cpuEngine(t);
  const { page } = audioPage(engine);
  const first = await exportAudio(engine, page, 'audio/wav');
  assert.equal(first.error, null);
  const samples = wavSamples(first.data);
  assert.equal(samples.length, 4 * 48000 * 2);
  assert.ok(measure(samples, 0, 0.45).peak < 1e-4, 'silent before the WAV block');
  const wav = measure(samples, 0.6, 2.4);
  assert.ok(Math.abs(wav.hz - 440) < 5, `440 Hz, got ${wav.hz}`);
  assert.ok(Math.abs(wav.peak - 12000 / 32768) < 0.03, `peak ${wav.peak}`);
  assert.ok(measure(samples, 2.55, 2.95).peak < 1e-4, 'silent between the blocks');
  const mp3 = measure(samples, 3.1, 3.9);
  assert.ok(Math.abs(mp3.hz - 880) < 9, `880 Hz, got ${mp3.hz}`);
  assert.ok(mp3.peak > 0.2, `mp3 peak ${mp3.peak}`);
  assert.deepEqual(first.progress.at(-1), [400, 400, 400]);

  const second = await exportAudio(engine, page, 'audio/wav');
  assert.ok(Buffer.from(second.data).equals(Buffer.from(first.data)), 'the same scene gives the same bytes');
});

// The page's playback time stayed at the end of the exported range, where
// video exports and thumbnails give it back.
test('an audio export leaves the page at the playback time it had, whatever the range and the result', async (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = audioPage(engine);
  for (const [time, options] of [[1.25, {}], [0, { timeOffset: 1, duration: 2 }], [3.5, { duration: 0.5 }]]) {
    engine.setPlaybackTime(page, time);
    for (const mime of ['audio/wav', 'audio/mp4']) {
      const { error } = await exportAudio(engine, page, mime, options);
      assert.equal(error, null);
      assert.equal(engine.getPlaybackTime(page), time, `${mime} ${JSON.stringify(options)}`);
    }
  }
  // Also when a block of the page cancels the export.
  engine.setString(blocks[0], 'audio/fileURI', `file://${path.join(dir, 'no-such-tone.wav')}`);
  engine.setPlaybackTime(page, 2.5);
  const { error } = await exportAudio(engine, page, 'audio/wav');
  assert.match(error.message, /cancelled/);
  assert.equal(engine.getPlaybackTime(page), 2.5);
});

test('speed 1.5 keeps the pitch and the export stays deterministic', async (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = audioPage(engine);
  engine.setFloat(blocks[0], 'playback/speed', 1.5);
  const first = await exportAudio(engine, page, 'audio/wav');
  const samples = wavSamples(first.data);
  const wav = measure(samples, 0.9, 1.8);
  assert.ok(Math.abs(wav.hz - 440) < 5, `440 Hz at speed 1.5, got ${wav.hz}`);
  const second = await exportAudio(engine, page, 'audio/wav');
  assert.ok(Buffer.from(second.data).equals(Buffer.from(first.data)));
});

test('an M4A export is a file that GStreamer reads with the page duration', async (t) => {
  const engine = cpuEngine(t);
  const { scene } = audioPage(engine);
  const { error, data } = await exportAudio(engine, scene, 'audio/mp4');
  assert.equal(error, null);
  const file = path.join(dir, 'page.m4a');
  fs.writeFileSync(file, data);
  const report = runTool('gst-discoverer-1.0', [file], { encoding: 'utf8' });
  const [, h, m, s] = report.match(/Duration: (\d+):(\d+):([\d.]+)/);
  const seconds = Number(h) * 3600 + Number(m) * 60 + Number(s);
  assert.ok(Math.abs(seconds - 4) < 0.05, `duration ${seconds}`);
  assert.match(report, /MPEG-4 AAC/);
});

test('an audio block with a WAV file exports its own window through the mix', async (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = audioPage(engine);
  const children = engine.getChildren(page);
  const { error, data } = await exportAudio(engine, blocks[0], 'audio/wav');
  assert.equal(error, null);
  const samples = wavSamples(data);
  assert.equal(samples.length, 2 * 48000 * 2);
  assert.ok(Math.abs(measure(samples, 0.1, 1.9).hz - 440) < 5);
  engine.update();
  assert.deepEqual(engine.getChildren(page), children, 'the page gets its children back');
  const m4a = await exportAudio(engine, blocks[0], 'audio/mp4');
  assert.equal(m4a.error, null);
  assert.equal(Buffer.from(m4a.data).toString('latin1', 4, 8), 'ftyp');
});

test('exports refuse bad options and arguments, and a paused app has no audio', async (t) => {
  const engine = cpuEngine(t);
  const { page } = audioPage(engine);
  const cases = [
    ['audio/mpeg', {}, 'Mime type must be "audio/wav" or "audio/mp4".'],
    ['audio/wav', { sampleRate: 44100 }, 'Sample rate must be 48000.'],
    ['audio/wav', { numberOfChannels: 1 }, 'Number of audio channels must be 2.'],
  ];
  for (const [mime, options, message] of cases) {
    const { error } = await exportAudio(engine, page, mime, { options });
    assert.ok(error instanceof Error);
    assert.match(error.message, new RegExp(message.replace(/[.()"]/g, '\\$&')));
  }
  assert.throws(() => engine.exportAudioToBuffer(page, 0, 0, 'audio/wav', () => {}, () => {}),
    { name: 'TypeError', message: /^Expected 7 arguments/ });
  assert.throws(() => engine.exportAudioToBuffer(page, 0, 0, 'audio/wav', () => {}, () => {}, null),
    { name: 'TypeError', message: 'Invalid argument types' });
  assert.throws(() => engine.setAppIsPaused(1), { name: 'TypeError', message: 'Paused state expected' });
  engine.setAppIsPaused(true);
  assert.equal(engine.startAudioOutputDevice(), undefined);
  const paused = await exportAudio(engine, page, 'audio/wav');
  assert.match(paused.error.message, /No audio context available for export\./);
  engine.setAppIsPaused(false);
  assert.equal((await exportAudio(engine, page, 'audio/wav')).error, null);
});

// 2^32 more than the one value taken: wrapped to 32 bits it would pass.
test('integer options of an audio export beyond 32 bits are refused naming the option, never wrapped', (t) => {
  const engine = cpuEngine(t);
  const { page } = audioPage(engine);
  for (const [option, taken] of [['sampleRate', 48000], ['numberOfChannels', 2]]) {
    for (const value of [2 ** 32 + taken, -(2 ** 32) + taken, 1e12, NaN, Infinity]) {
      let called = false;
      assert.throws(() => engine.exportAudioToBuffer(page, 0, 0, 'audio/wav', () => {}, () => { called = true; },
        { [option]: value }),
      { name: 'Error', code: 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE', message: `${refusedNumber(value, option, INTEGER)}\n` },
      `${option} ${value}`);
      assert.equal(called, false, `${option} ${value}: no answer follows the refusal`);
    }
  }
});

test('a second audio export while one runs is refused and the first completes', async (t) => {
  const engine = cpuEngine(t);
  const { page } = audioPage(engine);
  const running = exportAudio(engine, page, 'audio/wav');
  let refused;
  engine.exportAudioToBuffer(page, 0, 0, 'audio/wav', () => {}, (error) => { refused = error; }, {});
  const first = await running;
  assert.equal(first.error, null);
  assert.match(refused.message, /Concurrent encoding is not supported/);
});

test('the audio track of a video fill sounds where its block sits', async (t) => {
  const file = path.join(dir, 'tone660.mp4');
  runTool('gst-launch-1.0', ['-q', 'videotestsrc', 'num-buffers=30', '!',
    'video/x-raw,width=32,height=32,framerate=15/1', '!', 'x264enc', '!', 'video/x-h264,profile=constrained-baseline', '!',
    'h264parse', '!', 'mp4mux', 'name=mux', '!',
    'filesink', `location=${file}`, 'audiotestsrc', 'wave=sine', 'freq=660', 'volume=0.4', 'num-buffers=96',
    'samplesperbuffer=1000', '!', 'audio/x-raw,rate=48000,channels=2', '!', 'avenc_aac', '!', 'aacparse', '!', 'mux.'],
  { stdio: ['ignore', 'ignore', 'inherit'] });
  const engine = cpuEngine(t);
  const scene = engine.createVideoScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setDuration(page, 3);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  const fill = engine.createFill('video');
  engine.setString(fill, 'fill/video/fileURI', `file://${file}`);
  engine.setFill(graphic, fill);
  engine.appendChild(page, graphic);
  engine.setTimeOffset(graphic, 1);
  engine.setDuration(graphic, 1.5);
  const { error, data } = await exportAudio(engine, page, 'audio/wav');
  assert.equal(error, null);
  const samples = wavSamples(data);
  assert.ok(measure(samples, 0, 0.9).peak < 1e-4, 'silent before the block');
  const tone = measure(samples, 1.2, 2.3);
  assert.ok(Math.abs(tone.hz - 660) < 7, `660 Hz, got ${tone.hz}`);
  assert.ok(measure(samples, 2.6, 3).peak < 1e-4, 'silent after the block');
});

test('a mixed export larger than "audioExport/maxOutputMiB", or longer than a day, is refused before it starts', async (t) => {
  const engine = cpuEngine(t);
  const { page } = audioPage(engine);
  const above = (mib, max) => `The sound to mix in MiB ${mib} is above the limit of ${max} set by "audioExport/maxOutputMiB".`;
  const longer = (seconds) => `The duration of ${seconds} seconds is more than the 86400 seconds (24 hours) of sound an export mixes.`;
  // [mime type, duration, limit or the one before, refusal]: 384,000 bytes a second.
  const cases = [
    ['audio/wav', 6000, null, above(2198, 2048)],
    ['audio/mp4', 6000, null, above(2198, 2048)],
    ['audio/wav', 2 ** 31 - 2, null, longer(2147483646)],
    ['audio/mp4', 86400.5, 0, longer(86400.5)],
    ['audio/wav', 3, 1, above(2, 1)],
    ['audio/mp4', 3, 1, above(2, 1)],
    ['audio/wav', 2, 1, null],
    ['audio/mp4', 2, 1, null],
  ];
  for (const [mime, duration, limit, message] of cases) {
    if (limit !== null) engine.setSettingInt('audioExport/maxOutputMiB', limit);
    const started = Date.now();
    const { error, progress } = await exportAudio(engine, page, mime, { duration });
    const what = `${mime} of ${duration} s`;
    if (message === null) {
      assert.equal(error, null, what);
      continue;
    }
    assert.equal(error?.message, `${message}\n`, what);
    assert.deepEqual(progress, [], what);
    assert.ok(Date.now() - started < 5000, what);
  }
});

// A 16-bit WAV of `frames` frames with a header that says `channels` and
// `rate`: 65,535 channels at 768 kHz and 10 frames is 1.3 MB.
function channelsWav(file, channels, rate, frames) {
  const frameBytes = channels * 2;
  const b = Buffer.alloc(44 + frames * frameBytes);
  b.write('RIFF', 0); b.writeUInt32LE(36 + frames * frameBytes, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(channels, 22); b.writeUInt32LE(rate, 24);
  // The byte rate does not fit 32 bits for such headers; readers ignore it.
  b.writeUInt32LE((rate * frameBytes) % 2 ** 32, 28); b.writeUInt16LE(frameBytes & 0xffff, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36); b.writeUInt32LE(frames * frameBytes, 40);
  fs.writeFileSync(file, b);
  return file;
}

function peakMemoryMB() {
  return Number(/VmHWM:\s+(\d+) kB/.exec(fs.readFileSync('/proc/self/status', 'utf8'))[1]) / 1024;
}

// The channel count of a WAV header sized the decoder's buffers: 65,535
// channels at 768 kHz took 2 GB to mix one second. A file beyond
// "audioDecoding/maxChannels" is refused; within it, read in slices.
test('a WAV file of more channels than "audioDecoding/maxChannels" is refused before its buffers are sized', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createVideoScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setDuration(page, 1);
  const file = channelsWav(path.join(dir, 'channels65535.wav'), 65535, 768000, 10);
  const audio = engine.create('audio');
  engine.appendChild(page, audio);
  engine.setDuration(audio, 1);
  engine.setString(audio, 'audio/fileURI', `file://${file}`);
  // The refusal ("The number of channels 65535 is above the limit of 64 set
  // by "audioDecoding/maxChannels".) goes to the log, and the failed block
  // cancels the export.
  const cases = [
    [64, { type: 'Error', errorType: 'AudioDecoding' },
      `The export was cancelled due to block ${audio} having an error: AUDIO_DECODING_UNSUPPORTED: The number of channels 65535 is above the limit of 64 set by "audioDecoding/maxChannels" (file://${file})\n`],
    // No limit: the ten frames decode, in slices.
    [0, { type: 'Ready' }, null],
  ];
  for (const [limit, state, refusal] of cases) {
    engine.setSettingInt('audioDecoding/maxChannels', limit);
    engine.update();
    fs.writeFileSync('/proc/self/clear_refs', '5');
    const before = peakMemoryMB();
    const { error } = await exportAudio(engine, page, 'audio/wav');
    const grown = peakMemoryMB() - before;
    assert.ok(grown < 100, `limit ${limit}: the process grew by ${grown.toFixed(0)} MB`);
    assert.equal(error?.message ?? null, refusal, `limit ${limit}`);
    assert.deepEqual(engine.getState(audio), state, `limit ${limit}`);
  }
});

// An audio block whose sound cannot be made cancels the audio export of its
// page, of itself and of its track, as it cancels the image export of the
// page: the error names the block and why, whether the block failed before
// the export started or while the export brought its sound up.
test('an audio export is cancelled by a failed audio block, naming the block and the reason', async (t) => {
  const notWav = path.join(dir, 'not-a-wav.wav');
  fs.writeFileSync(notWav, 'plain text where a WAV file should be');
  const wide = channelsWav(path.join(dir, 'channels200.wav'), 200, 48000, 10);
  const missing = path.join(dir, 'no-such-file.wav');
  const cases = [
    ['a missing file', missing, `FILE_FETCH_FAILED: No such file or directory (file://${missing})`],
    ['a file that is not a WAV', notWav, 'AUDIO_DECODING_UNSUPPORTED: [no WAV file: it does not begin with "RIFF"] ' +
      `WAV file truncated: not enough data to skip unknown chunk (file://${notWav})`],
    ['more channels than "audioDecoding/maxChannels"', wide, 'AUDIO_DECODING_UNSUPPORTED: The number of channels 200 ' +
      `is above the limit of 64 set by "audioDecoding/maxChannels" (file://${wide})`],
  ];
  for (const [what, file, reason] of cases) {
    const engine = cpuEngine(t);
    const { scene, page, blocks } = audioPage(engine);
    const failed = blocks[1];
    engine.setString(failed, 'audio/fileURI', `file://${file}`);
    const track = engine.create('track');
    engine.appendChild(page, track);
    engine.appendChild(track, failed);
    const refusal = `The export was cancelled due to block ${failed} having an error: ${reason}\n`;
    // The first export starts before any update has tried the file.
    for (const [target, mime] of [[page, 'audio/wav'], [page, 'audio/mp4'], [scene, 'audio/wav'], [failed, 'audio/wav'],
      [failed, 'audio/mp4'], [track, 'audio/wav']]) {
      const { error, data } = await exportAudio(engine, target, mime);
      assert.equal(error?.message, refusal, `${what}: ${mime} of block ${target}`);
      assert.equal(data, undefined, `${what}: ${mime} of block ${target}`);
    }
    await assert.rejects(settle(engine, engine.exportToBuffer(page, 'image/png')), { message: refusal }, what);
    // The other block still exports, and the track's export gave the page its children back.
    engine.update();
    assert.deepEqual(engine.getChildren(page), [blocks[0], track], what);
    assert.equal((await exportAudio(engine, blocks[0], 'audio/wav')).error, null, what);
  }
});

// Rows: what the progress callback destroys, and which block is exported.
// The sound export went on and delivered the rest of its span as silence.
test('a page or exported block destroyed while its sound or video is exported fails the export, naming the block', async (t) => {
  const engine = cpuEngine(t);
  const rows = [
    ['the page', 'exportAudioToBuffer', 'audio/wav', 'page', ({ page }) => page],
    ['the scene', 'exportAudioToBuffer', 'audio/mp4', 'page', ({ scene }) => scene],
    ['the exported audio block', 'exportAudioToBuffer', 'audio/wav', 'audio', ({ blocks }) => blocks[0]],
    ['the page', 'exportVideoToBuffer', 'video/mp4', 'page', ({ page }) => page],
  ];
  for (const [what, method, mime, exported, victim] of rows) {
    const made = audioPage(engine);
    engine.setDuration(made.page, 30);
    engine.setDuration(made.blocks[0], 30);
    const target = exported === 'page' ? made.page : made.blocks[0];
    const gone = victim(made);
    const page = made.page;
    let destroyed = false;
    const { error, data } = await runMediaExport(engine, (progress, result) =>
      engine[method](target, 0, 30, mime, (...counts) => {
        progress(...counts);
        if (!destroyed) { destroyed = true; engine.destroy(gone); }
      }, result, {}), 120000);
    assert.equal(data, undefined, `${method} ${mime}, ${what} destroyed: no file`);
    assert.match(error?.message ?? '', new RegExp(`^Block ${exported === 'page' ? page : target} is unknown\\.`),
      `${method} ${mime}, ${what} destroyed`);
    if (engine.isValid(made.scene)) engine.destroy(made.scene);
  }
});
