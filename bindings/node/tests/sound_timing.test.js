// Where sounds land in exports and how loud they are: audio blocks of a
// default (endless) duration, an M4A shorter than its page, audio blocks
// whose saved trim has no length, a beep at its time in WAV, M4A and MP4
// files (read back by GStreamer), also from a time offset between the mix's
// frames and from before the page's start (in audio exports too), and in an M4A whose edit list skips its encoder's priming,
// stretched sounds against the video time, and the same levels in WAV and
// M4A, also for a mix above full scale.
//
// Test seconds: 18
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine, fileURI, runMediaExport, timedPage } = require('./media_engine.js');
const { dir } = require('./media_files.js');
const { RATE, wavFile, beep, toneBurst, wavSamples, decodeAudio, writeFile, beepTime, onsetTime, toneLevel, peak,
  decibels } = require('./sound_files.js');
const { runTool } = require('./run_tool.js');
const { skipWithoutTools } = require('./strict_readers.js');

const BEEP_AT = 1.0027;
const beepWav = wavFile('beep.wav', 2, beep(BEEP_AT));

function exportAudio(engine, block, mimeType, timeOffset, duration) {
  return runMediaExport(engine, (progress, result) =>
    engine.exportAudioToBuffer(block, timeOffset, duration, mimeType, progress, result, {}));
}

function exportVideo(engine, page, duration) {
  return runMediaExport(engine, (progress, result) =>
    engine.exportVideoToBuffer(page, 0, duration, 'video/mp4', progress, result, {}), 120000);
}

// A page of a video scene with one audio block of `file`, lasting as long
// as the page unless `endless` keeps the block's default duration.
function audioPage(engine, file, seconds, { endless = false } = {}) {
  const page = timedPage(engine, [32, 32], seconds);
  const audio = engine.create('audio');
  engine.setString(audio, 'audio/fileURI', fileURI(file));
  engine.appendChild(page, audio);
  if (!endless) engine.setDuration(audio, seconds);
  return { page, audio };
}

// The page's sound as WAV, M4A and MP4 exports give it, each read back.
async function exportedSounds(engine, page, seconds) {
  const wav = await exportAudio(engine, page, 'audio/wav', 0, seconds);
  const m4a = await exportAudio(engine, page, 'audio/mp4', 0, seconds);
  const mp4 = await exportVideo(engine, page, seconds);
  for (const { error } of [wav, m4a, mp4]) assert.equal(error, null);
  return {
    wav: wavSamples(wav.data),
    m4a: decodeAudio(writeFile('sound.m4a', m4a.data)),
    mp4: decodeAudio(writeFile('sound.mp4', mp4.data)),
  };
}

test('an audio block with its default duration sounds to the end of its page in every export', async (t) => {
  const engine = cpuEngine(t);
  const sine = wavFile('sine440.wav', 3, (time) => 0.5 * Math.sin(2 * Math.PI * 440 * time));
  const { page, audio } = audioPage(engine, sine, 2, { endless: true });
  assert.equal(engine.getDuration(audio), Infinity);
  const sounds = await exportedSounds(engine, page, 2);
  for (const [format, samples] of Object.entries(sounds)) {
    const level = toneLevel(samples, 440, 0.2, 1.9);
    assert.ok(Math.abs(level - 0.5) < 0.03, `${format}: 440 Hz at ${level}`);
  }
  // Exported on its own, the block's window runs to the end of its page.
  const own = await exportAudio(engine, audio, 'audio/wav', 0, 0);
  assert.equal(own.error, null);
  const samples = wavSamples(own.data);
  assert.equal(samples.length, 2 * RATE * 2);
  assert.ok(Math.abs(toneLevel(samples, 440, 1, 1.9) - 0.5) < 0.03);
});

// The scene of `page` saved and loaded again with every trim of its
// document set to `offset` and a length of 0, as documents of earlier
// versions of the engine gave new audio blocks; the loaded page and its one
// audio block.
async function withTrimOfNoLength(engine, page, offset) {
  const text = await engine.saveSceneToString(engine.getParent(page));
  const json = Buffer.from(text.slice(4), 'base64').toString('utf8');
  const trims = /"block_trim": \{\n"version": 1,\n"offset": [^,]*,\n"length": [^\n]*\n\}/g;
  assert.equal(json.match(trims).length, 1);
  const edited = json.replace(trims, `"block_trim": {"version": 1, "offset": ${offset}, "length": 0.0}`);
  await engine.loadSceneFromString(`QOR1${Buffer.from(edited).toString('base64')}`, false, true);
  const [loaded] = engine.getPages();
  const [audio] = engine.findByType('audio');
  assert.equal(engine.getTrimLength(audio), 0);
  return { page: loaded, audio };
}

// The beep as an M4A file the engine exports (its packets last 2.027 s, of
// which the decoder gives 2.005 s), whose track an audio block's export
// copies.
async function beepM4a(engine, name) {
  const m4a = await exportAudio(engine, audioPage(engine, beepWav, 2).page, 'audio/mp4', 0, 2);
  assert.equal(m4a.error, null);
  return writeFile(name, m4a.data);
}

test('an M4A that ends before its page ends: the export ends too, with the sound in its place', async (t) => {
  const engine = cpuEngine(t);
  const { page } = audioPage(engine, await beepM4a(engine, 'beep-short.m4a'), 3, { endless: true });
  const wav = await exportAudio(engine, page, 'audio/wav', 0, 3);
  assert.equal(wav.error, null);
  const samples = wavSamples(wav.data);
  assert.equal(samples.length, 3 * RATE * 2);
  const at = beepTime(samples, 0.9, 1.1);
  assert.ok(Math.abs(at - BEEP_AT) <= 0.001, `the beep at ${at}`);
  assert.equal(peak(samples, 2.1, 3), 0);
});

test('an audio block whose saved trim has no length plays its file from the trim offset in every export', async (t) => {
  const engine = cpuEngine(t);
  const file = await beepM4a(engine, 'beep-for-trim.m4a');
  // A quarter of the file's track (95 packets of 1024 frames) in: the beep
  // sounds half a second early.
  const { page, audio } = await withTrimOfNoLength(engine, audioPage(engine, file, 2, { endless: true }).page, 0.25);
  const expected = BEEP_AT - 0.25 * (95 * 1024 / RATE);
  const sounds = await exportedSounds(engine, page, 2);
  const copied = await exportAudio(engine, audio, 'audio/mp4', 0, 0);
  assert.equal(copied.error, null);
  assert.deepEqual(copied.progress.at(-1), [1, 1, 1], 'copied, not mixed');
  sounds.copy = decodeAudio(writeFile('beep-untrimmed.m4a', copied.data));
  for (const [format, samples] of Object.entries(sounds)) {
    const at = beepTime(samples, 0.3, 0.7);
    assert.ok(Math.abs(at - expected) <= 0.001 && peak(samples, at, at + 0.04) > 0.4,
      `${format}: the beep at ${at}, peak ${peak(samples, at, at + 0.04)}`);
  }
});

test('a beep lands within 1 ms of its time in WAV, M4A and MP4 exports', async (t) => {
  const engine = cpuEngine(t);
  const { page } = audioPage(engine, beepWav, 2);
  const sounds = await exportedSounds(engine, page, 2);
  for (const [format, samples] of Object.entries(sounds)) {
    const at = beepTime(samples, 0.9, 1.1);
    assert.ok(Math.abs(at - BEEP_AT) <= 0.001, `${format}: the beep at ${at}`);
  }
  // An M4A of the engine played by the engine: its edit list is read once.
  const m4a = await exportAudio(engine, page, 'audio/mp4', 0, 2);
  const { page: again } = audioPage(engine, writeFile('beep-engine.m4a', m4a.data), 2);
  const replayed = await exportAudio(engine, again, 'audio/wav', 0, 2);
  const at = beepTime(wavSamples(replayed.data), 0.9, 1.1);
  assert.ok(Math.abs(at - BEEP_AT) <= 0.001, `replayed M4A: the beep at ${at}`);
});

// Rows: a time offset that falls between the mix's frames of 10 ms, and
// the frame rate of the video export. A sound export starts at the offset
// itself, a video export's sound at its first frame (the frame nearest the
// offset); both started at the 10 ms frame nearest the offset, up to 5 ms
// away.
test('from a time offset between the frames of the mix, a beep lands within 1 ms of its time in every export', async (t) => {
  const engine = cpuEngine(t);
  const { page } = audioPage(engine, beepWav, 2);
  for (const [timeOffset, framerate] of [[0.3333, 30], [0.37, 29.97], [0.123, 59.94], [0.5, 23.976]]) {
    const duration = 1.2;
    const wav = await exportAudio(engine, page, 'audio/wav', timeOffset, duration);
    const m4a = await exportAudio(engine, page, 'audio/mp4', timeOffset, duration);
    const mp4 = await runMediaExport(engine, (progress, result) =>
      engine.exportVideoToBuffer(page, timeOffset, duration, 'video/mp4', progress, result, { framerate }), 120000);
    for (const { error } of [wav, m4a, mp4]) assert.equal(error, null);
    const firstFrame = Math.round(timeOffset * framerate) / framerate;
    const rows = [
      ['WAV', wavSamples(wav.data), BEEP_AT - timeOffset],
      ['M4A', decodeAudio(writeFile('offset-beep.m4a', m4a.data)), BEEP_AT - timeOffset],
      ['MP4', decodeAudio(writeFile('offset-beep.mp4', mp4.data)), BEEP_AT - firstFrame],
    ];
    for (const [format, samples, expected] of rows) {
      const at = beepTime(samples, expected - 0.05, expected + 0.05);
      assert.ok(Math.abs(at - expected) <= 0.001,
        `${format} from ${timeOffset} s (${framerate} fps): the beep at ${at.toFixed(4)} s, not ${expected.toFixed(4)} s`);
    }
  }
});

// The frames before the page's start are drawn before it; their sound was
// the page's first seconds, so that every sound came that much early.
test('a video export from before its page starts has silence under the frames before it', async (t) => {
  const engine = cpuEngine(t);
  const { page } = audioPage(engine, beepWav, 2);
  for (const [timeOffset, framerate] of [[-0.4, 30], [-0.25, 24], [-1.51, 25]]) {
    // The first frame is the one nearest the offset.
    const firstFrame = Math.round(timeOffset * framerate) / framerate;
    const { error, data } = await runMediaExport(engine, (progress, result) =>
      engine.exportVideoToBuffer(page, timeOffset, 3, 'video/mp4', progress, result, { framerate }), 120000);
    assert.equal(error, null);
    const samples = decodeAudio(writeFile('before-page.mp4', data));
    const label = `from ${timeOffset} s at ${framerate} fps`;
    const at = beepTime(samples, 0, 2.9);
    assert.ok(Math.abs(at - (BEEP_AT - firstFrame)) <= 0.001, `${label}: the beep at ${at.toFixed(4)} s`);
    assert.ok(peak(samples, 0, -firstFrame) < 1e-3, `${label}: silence before the page`);
  }
});

// How long an M4A lasts, as ffprobe reads it.
function m4aDuration(file) {
  return Number(runTool('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', file],
    { encoding: 'utf8' }).trim());
}

// How long an M4A lasts, as GStreamer's discoverer reads it (h:mm:ss and
// nine decimals).
function discoveredDuration(file) {
  const out = runTool('gst-discoverer-1.0', [file], { encoding: 'utf8' });
  const [, h, m, sec] = /Duration: (\d+):(\d+):([\d.]+)/.exec(out);
  return Number(h) * 3600 + Number(m) * 60 + Number(sec);
}

// An audio export holds its duration's frames, rounded to the frame of
// 1 / 48000 s, whatever the mix's step of 10 ms (the files once lasted to
// the next 10 ms: 480 frames for 0.001 s, 1.94 s for 1.933 s), from the
// page's start and from an offset between two steps; an M4A's edit list
// presents them to the frame (in a scale of 1,000 a second, 7.77777 s
// played as 7.777 s, 12.3456789 s as 12.345 s and 0.5 ms as nothing).
test('an audio export lasts its duration to the frame, not to the next 10 ms', async (t) => {
  if (skipWithoutTools(t, ['soxi', 'ffprobe', 'gst-discoverer-1.0'])) return;
  const engine = cpuEngine(t);
  const { page } = audioPage(engine, beepWav, 13);
  for (const [timeOffset, duration] of [[0, 0.001], [0, 1.933], [0.0037, 0.0251], [0.5, 0.00001], [0, 7.77777],
    [0.25, 12.3456789], [0, 0.0005]]) {
    const label = `from ${timeOffset} s for ${duration} s`;
    const wav = await exportAudio(engine, page, 'audio/wav', timeOffset, duration);
    const m4a = await exportAudio(engine, page, 'audio/mp4', timeOffset, duration);
    for (const { error } of [wav, m4a]) assert.equal(error, null, label);
    const frames = Number(runTool('soxi', ['-s', writeFile('duration.wav', wav.data)], { encoding: 'utf8' }).trim());
    // At least one frame: a duration of a fraction of one is that frame.
    assert.equal(frames, Math.max(1, Math.round(duration * RATE)), `${label}: WAV frames`);
    const file = writeFile('duration.m4a', m4a.data);
    // ffprobe writes six decimals, the discoverer nine.
    const seconds = m4aDuration(file);
    assert.ok(Math.abs(seconds - frames / RATE) <= 0.000001, `${label}: the M4A lasts ${seconds} s in ffprobe`);
    const discovered = discoveredDuration(file);
    assert.ok(Math.abs(discovered - frames / RATE) <= 0.000001, `${label}: the M4A lasts ${discovered} s in GStreamer`);
  }
});

// Rows: a time offset before the page's start, the duration (0: the
// page's), and the frame rate of a video export from the same offset. An
// audio export from there started at the page's start, so that every
// sound came that much early, where the video export's sound starts with
// silence under the frames before the page.
test('an audio export from before its page starts has silence until the page starts, as a video export has', async (t) => {
  if (skipWithoutTools(t, ['soxi', 'ffmpeg'])) return;
  const engine = cpuEngine(t);
  const { page } = audioPage(engine, beepWav, 2);
  for (const [timeOffset, duration, framerate] of [[-0.4, 3, 30], [-0.2537, 2.5, 24], [-1.51, 3, 25], [-0.3, 0, 20]]) {
    const label = `from ${timeOffset} s for ${duration} s`;
    const seconds = duration || 2;
    const wav = await exportAudio(engine, page, 'audio/wav', timeOffset, duration);
    const m4a = await exportAudio(engine, page, 'audio/mp4', timeOffset, duration);
    for (const { error } of [wav, m4a]) assert.equal(error, null, label);
    const wavFile = writeFile('before-page.wav', wav.data);
    const m4aFile = writeFile('before-page.m4a', m4a.data);
    // The sound lasts its duration from the offset.
    const frames = Number(runTool('soxi', ['-s', wavFile], { encoding: 'utf8' }).trim());
    assert.equal(frames, Math.round(seconds * RATE), `${label}: WAV frames`);
    const m4aSeconds = m4aDuration(m4aFile);
    assert.ok(Math.abs(m4aSeconds - seconds) <= 0.001, `${label}: the M4A lasts ${m4aSeconds} s`);
    for (const [format, samples] of [['WAV', wavSamples(wav.data)], ['M4A', decodeAudio(m4aFile)]]) {
      const at = beepTime(samples, 0, seconds - 0.1);
      assert.ok(Math.abs(at - (BEEP_AT - timeOffset)) <= 0.001, `${label}, ${format}: the beep at ${at.toFixed(4)} s`);
      assert.ok(peak(samples, 0, -timeOffset - 0.002) < 1e-3, `${label}, ${format}: silence before the page`);
    }
    // The video export from the frame nearest the offset has its beep as
    // far from its start.
    const { error, data } = await runMediaExport(engine, (progress, result) =>
      engine.exportVideoToBuffer(page, timeOffset, seconds, 'video/mp4', progress, result, { framerate }), 120000);
    assert.equal(error, null, label);
    const firstFrame = Math.round(timeOffset * framerate) / framerate;
    const video = beepTime(decodeAudio(writeFile('before-page-video.mp4', data)), 0, seconds - 0.1);
    assert.ok(Math.abs(video - (BEEP_AT - firstFrame)) <= 0.001, `${label}: the video's beep at ${video.toFixed(4)} s`);
  }
});

// An M4A from GStreamer's own encoder and muxer, its edit list set to skip
// the encoder's 1024 frames of priming, as encoders that signal it write.
function primedM4a() {
  const file = path.join(dir, 'beep-primed.m4a');
  runTool('gst-launch-1.0', ['-q', 'filesrc', `location=${beepWav}`, '!', 'wavparse', '!', 'audioconvert', '!',
    'avenc_aac', '!', 'mp4mux', '!', 'filesink', `location=${file}`], { stdio: ['ignore', 'ignore', 'inherit'] });
  const bytes = fs.readFileSync(file);
  const mvhd = bytes.indexOf('mvhd');
  const movieScale = bytes.readUInt32BE(mvhd + 16);
  const elst = bytes.indexOf('elst');
  assert.ok(mvhd > 0 && elst > 0 && bytes[elst + 4] === 0 && bytes.readUInt32BE(elst + 8) === 1);
  bytes.writeUInt32BE(Math.round(2 * movieScale), elst + 12);
  bytes.writeUInt32BE(1024, elst + 16);
  fs.writeFileSync(file, bytes);
  return file;
}

test('an M4A whose edit list skips its priming is heard at its own times', async (t) => {
  const file = primedM4a();
  const played = beepTime(decodeAudio(file), 0.9, 1.1);
  assert.ok(Math.abs(played - BEEP_AT) <= 0.001, `GStreamer plays the file's beep at ${played}`);
  const engine = cpuEngine(t);
  const { page, audio } = audioPage(engine, file, 2);
  const mixed = await exportAudio(engine, page, 'audio/wav', 0, 2);
  assert.equal(mixed.error, null);
  const at = beepTime(wavSamples(mixed.data), 0.9, 1.1);
  assert.ok(Math.abs(at - BEEP_AT) <= 0.001, `mixed: the beep at ${at}`);
  // The block's packets copied into an M4A of their own keep the edit.
  const copied = await exportAudio(engine, audio, 'audio/mp4', 0, 0);
  assert.equal(copied.error, null);
  assert.deepEqual(copied.progress.at(-1), [1, 1, 1], 'copied, not mixed');
  const copiedAt = beepTime(decodeAudio(writeFile('beep-copied.m4a', copied.data)), 0.9, 1.1);
  assert.ok(Math.abs(copiedAt - BEEP_AT) <= 0.001, `copied: the beep at ${copiedAt}`);
});

test('stretched audio starts within one AAC packet of where its video is', async (t) => {
  const engine = cpuEngine(t);
  const burst = wavFile('burst.wav', 3, toneBurst(BEEP_AT, 0.3));
  for (const speed of [2, 0.5]) {
    const seconds = 3 / speed;
    const { page, audio } = audioPage(engine, burst, seconds);
    engine.setFloat(audio, 'playback/speed', speed);
    engine.setDuration(audio, seconds);
    // A video at this speed shows the medium's time t at t / speed.
    const expected = BEEP_AT / speed;
    const { error, data } = await exportAudio(engine, page, 'audio/wav', 0, seconds);
    assert.equal(error, null);
    const at = onsetTime(wavSamples(data));
    assert.ok(Math.abs(at - expected) <= 1024 / RATE, `speed ${speed}: the tone starts at ${at}, expected ${expected}`);
    engine.destroy(engine.getParent(page));
  }
});

test('WAV and M4A exports of the same mix have the same levels, also above full scale', async (t) => {
  const engine = cpuEngine(t);
  const cases = [
    // The two tones add up to 1.14, above full scale, for the whole mix.
    { name: 'loud', levels: [0.7, 0.5] },
    { name: 'quiet', levels: [0.3, 0.2] },
  ];
  for (const { name, levels } of cases) {
    const page = timedPage(engine, [32, 32], 3);
    [440, 660].forEach((hz, i) => {
      const audio = engine.create('audio');
      const tone = wavFile(`${name}${hz}.wav`, 3, (time) => levels[i] * Math.sin(2 * Math.PI * hz * time));
      engine.setString(audio, 'audio/fileURI', fileURI(tone));
      engine.appendChild(page, audio);
      engine.setDuration(audio, 3);
    });
    const wav = wavSamples((await exportAudio(engine, page, 'audio/wav', 0, 3)).data);
    const m4a = decodeAudio(writeFile(`${name}.m4a`, (await exportAudio(engine, page, 'audio/mp4', 0, 3)).data));
    for (const hz of [440, 660]) {
      const [w, m] = [toneLevel(wav, hz, 1, 2.5), toneLevel(m4a, hz, 1, 2.5)];
      assert.ok(Math.abs(decibels(m, w)) <= 0.2, `${name} ${hz} Hz: WAV ${w}, M4A ${m}`);
    }
    // Both keep under full scale; a quiet mix keeps its own levels.
    assert.ok(peak(wav, 0, 3) < 1 && peak(m4a, 0.1, 2.9) < 1, `${name}: peaks ${peak(wav, 0, 3)} ${peak(m4a, 0.1, 2.9)}`);
    if (name === 'quiet') assert.ok(Math.abs(toneLevel(wav, 440, 1, 2.5) - 0.3) < 0.003);
    engine.destroy(engine.getParent(page));
  }
});
