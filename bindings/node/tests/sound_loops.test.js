// Looping media in the mix: an audio block, or a video fill's sound track,
// that loops its trimmed window plays that window again and again, and
// nothing of its file beyond the window. The file is six tenths of a
// second of six tones, one a tenth each, so that every stretch of the
// export names the part of the file it came from; a model of the block's
// timing says which tone each stretch must carry. Trims drawn from a
// seeded generator, with the cases that failed kept as rows; a file whose
// every frame names itself, read back by sox, for the sample at which a
// pass turns; and a window, at any speed, that starts again with no
// silence between.
//
// Test seconds: 10
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, fileURI, runMediaExport, settle, timedPage } = require('./media_engine.js');
const { generator } = require('./history_walk.js');
const { wavFile, wavSamples, toneLevel, writeFile } = require('./sound_files.js');
const { writeVideo } = require('./video_export_support.js');
const { skipWithoutTools } = require('./strict_readers.js');
const { runTool } = require('./run_tool.js');

const SEED = Number(process.env.VANTOR_LOOP_SEED ?? 41);
const TONES = [500, 1000, 1500, 2000, 2500, 3000];
const PART = 0.1;
const FILE_SECONDS = TONES.length * PART;
const toneAt = (time) => TONES[Math.min(TONES.length - 1, Math.floor(time / PART))];
const parts = wavFile('loop-parts.wav', FILE_SECONDS, (time) => 0.5 * Math.sin(2 * Math.PI * toneAt(time) * time));

// The 2 ms of a window's edge (the mix followed a jump back one period of
// 10 ms late).
const SETTLE = 0.002;
const WINDOW = 0.02;

async function exportedSamples(engine, page) {
  const { error, data } = await runMediaExport(engine, (progress, result) =>
    engine.exportAudioToBuffer(page, 0, 0, 'audio/wav', progress, result, {}), 120000);
  assert.equal(error, null);
  return wavSamples(data);
}

// The file time that the block plays at page time `time`, with how far the
// window has come since its last start; undefined outside the block.
function modelTime({ at, duration, trimOffset, trimLength }, time) {
  const local = time - at;
  if (local < 0 || local >= duration) return undefined;
  return { file: trimOffset + (local % trimLength), sinceStart: local % trimLength, untilEnd: trimLength - (local % trimLength) };
}

// Each stretch of WINDOW seconds within one tone of one pass through the
// window must carry that tone and no other.
function checkStretches(samples, timing, pageSeconds, label) {
  let checked = 0;
  for (let from = 0; from + WINDOW <= pageSeconds; from += 0.005) {
    const start = modelTime(timing, from);
    const end = modelTime(timing, from + WINDOW);
    if (!start || !end || start.sinceStart < SETTLE || start.untilEnd <= WINDOW) continue;
    const tone = toneAt(start.file);
    if (toneAt(end.file - 1e-6) !== tone || Math.abs(start.file % PART) > PART - 0.002) continue;
    const levels = TONES.map((hz) => toneLevel(samples, hz, from, from + WINDOW));
    const others = Math.max(...TONES.map((hz, i) => (hz === tone ? 0 : levels[i])));
    assert.ok(levels[TONES.indexOf(tone)] > 0.35 && others < 0.1,
      `${label}: from ${from.toFixed(3)} s the file's ${start.file.toFixed(3)} s (${tone} Hz) plays, ` +
      `levels ${TONES.map((hz, i) => `${hz}: ${levels[i].toFixed(2)}`).join(', ')}`);
    checked += 1;
  }
  assert.ok(checked > 0, `${label}: some stretch was checked`);
}

// Rows: trim offset and length (seconds of the file), where the block
// starts and how long it lasts. The first two loop windows of a tenth of a
// second and less, which played on past their end into the next tones.
const kept = [
  { trimOffset: 0.1, trimLength: 0.05, at: 0, duration: 1 },
  { trimOffset: 0.1, trimLength: 0.1, at: 0.13, duration: 1.2 },
  { trimOffset: 0.2, trimLength: 0.3, at: 0.05, duration: 1.5 },
  { trimOffset: 0, trimLength: FILE_SECONDS, at: 0, duration: 1.6 },
];

function seededRows(random, count) {
  const rows = [];
  for (let i = 0; i < count; i += 1) {
    const trimOffset = Math.round(random() * 50) / 100;
    const trimLength = Math.max(0.03, Math.round(random() * (FILE_SECONDS - trimOffset) * 1000) / 1000);
    rows.push({ trimOffset, trimLength, at: Math.round(random() * 30) / 100, duration: 0.5 + Math.round(random() * 100) / 100 });
  }
  return rows;
}

const describe = ({ trimOffset, trimLength, at, duration }) =>
  `trim ${trimOffset} s + ${trimLength} s, from ${at} s for ${duration} s`;

// An audio block of the file at `uri` on `page`, loaded, looping the
// window of `row` (trimOffset, trimLength) from `row.at` for `row.duration`.
async function loopingAudio(engine, page, uri, row) {
  const audio = engine.create('audio');
  engine.setString(audio, 'audio/fileURI', uri);
  engine.appendChild(page, audio);
  await settle(engine, engine.forceLoadAVResource(audio));
  engine.setLooping(audio, true);
  engine.setTrimOffset(audio, row.trimOffset);
  engine.setTrimLength(audio, row.trimLength);
  engine.setTimeOffset(audio, row.at);
  engine.setDuration(audio, row.duration);
  return audio;
}

test('an audio block that loops its trim plays the trimmed window again and again, and nothing beyond it', async (t) => {
  const engine = cpuEngine(t);
  for (const row of [...kept, ...seededRows(generator(SEED), 4)]) {
    const pageSeconds = row.at + row.duration + 0.1;
    const page = timedPage(engine, [16, 16], pageSeconds);
    await loopingAudio(engine, page, fileURI(parts), row);
    checkStretches(await exportedSamples(engine, page), row, pageSeconds, `seed ${SEED}, ${describe(row)}`);
    engine.destroy(engine.getParent(page));
  }
});

test('a video fill that loops its trim plays the trimmed window of its sound track again and again', async (t) => {
  const engine = cpuEngine(t);
  // The tones as the sound track of an MP4 the engine writes.
  const source = timedPage(engine, [16, 16], FILE_SECONDS);
  const audio = engine.create('audio');
  engine.setString(audio, 'audio/fileURI', fileURI(parts));
  engine.appendChild(source, audio);
  const { error, data } = await runMediaExport(engine, (progress, result) =>
    engine.exportVideoToBuffer(source, 0, FILE_SECONDS, 'video/mp4', progress, result, {}), 120000);
  assert.equal(error, null);
  const video = fileURI(writeVideo(data, 'loop-parts.mp4'));
  engine.destroy(engine.getParent(source));
  for (const row of [kept[0], kept[1]]) {
    const pageSeconds = row.at + row.duration + 0.1;
    const page = timedPage(engine, [16, 16], pageSeconds);
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    const fill = engine.createFill('video');
    engine.setString(fill, 'fill/video/fileURI', video);
    engine.setFill(graphic, fill);
    engine.appendChild(page, graphic);
    await settle(engine, engine.forceLoadAVResource(fill));
    engine.setLooping(fill, true);
    engine.setTrimOffset(fill, row.trimOffset);
    engine.setTrimLength(fill, row.trimLength);
    engine.setTimeOffset(graphic, row.at);
    engine.setDuration(graphic, row.duration);
    checkStretches(await exportedSamples(engine, page), row, pageSeconds, `video fill, ${describe(row)}`);
    engine.destroy(engine.getParent(page));
  }
});

// A 16-bit stereo WAV of a 1-kHz tone at level 0.5 at `rate`.
function toneAtRate(name, rate, seconds) {
  return wavFile(name, seconds, (t) => Math.round(16384 * Math.sin(2 * Math.PI * 1000 * t)) / 32767, rate);
}

// Rows: the file's rate and length, the trim offset and length of the
// window (none: to the file's end), and the speed. The sound stopped at the
// file's end until the next mix period sought it back: up to 10 ms of
// silence at every loop. A stretched sound gave out its stretcher's delay
// at each end, and was sought back after it: a gap of a few milliseconds
// at every pass.
test('an audio block that loops its window starts again at once at any speed, with no silence between the passes', async (t) => {
  const engine = cpuEngine(t);
  for (const [rate, seconds, trimOffset, trimLength, speed] of [[48000, 0.3, 0, 0, 1], [44100, 0.3, 0, 0, 1],
    [22050, 0.25, 0, 0, 1], [48000, 0.3, 0.1, 0, 1], [44100, 0.2573, 0.05, 0, 1], [48000, 0.3, 0, 0, 1.5],
    [48000, 0.3, 0.05, 0.15, 1.5], [44100, 0.3, 0.1, 0.12, 0.5], [48000, 0.25, 0, 0.2, 2], [48000, 0.3, 0.2, 0.1, 3]]) {
    const label = `${rate} Hz, ${seconds} s, window from ${trimOffset} s for ${trimLength || 'the rest'} at speed ${speed}`;
    const page = timedPage(engine, [16, 16], 2.4);
    const audio = engine.create('audio');
    engine.setString(audio, 'audio/fileURI', fileURI(toneAtRate(`loop-tone-${rate}-${seconds}.wav`, rate, seconds)));
    engine.appendChild(page, audio);
    await settle(engine, engine.forceLoadAVResource(audio));
    engine.setLooping(audio, true);
    if (trimOffset > 0 || trimLength > 0) {
      engine.setTrimOffset(audio, trimOffset);
      engine.setTrimLength(audio, trimLength || seconds - trimOffset);
    }
    engine.setPlaybackSpeed(audio, speed);
    engine.setTimeOffset(audio, 0.2);
    engine.setDuration(audio, 2);
    const samples = await exportedSamples(engine, page);
    // Every millisecond of the block carries the tone.
    const quietOnes = [];
    for (let from = 0.21; from < 2.19; from += 0.001) {
      const a = Math.round(from * 48000);
      let sum = 0;
      for (let i = a; i < a + 48; i++) sum += samples[2 * i] ** 2;
      if (Math.sqrt(sum / 48) <= 0.1) quietOnes.push(from.toFixed(3));
    }
    assert.deepEqual(quietOnes.slice(0, 5), [], `${label}: ${quietOnes.length} quiet milliseconds`);
    engine.destroy(engine.getParent(page));
  }
});

// A 16-bit mono WAV at 48000 Hz whose frame f holds the sample f - 16384,
// so that each frame of an export names the frame of the file it plays.
const RAMP_FRAMES = 28800;
function rampFile() {
  const b = Buffer.alloc(44 + RAMP_FRAMES * 2);
  b.write('RIFF', 0); b.writeUInt32LE(36 + RAMP_FRAMES * 2, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(48000, 24);
  b.writeUInt32LE(96000, 28); b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36); b.writeUInt32LE(RAMP_FRAMES * 2, 40);
  for (let i = 0; i < RAMP_FRAMES; i++) b.writeInt16LE(i - 16384, 44 + i * 2);
  return writeFile('loop-ramp.wav', b);
}

// The left channel of a WAV file as sox reads it, in frames of the file.
function soxFrames(bytes) {
  const raw = runTool('sox', [writeFile('loop-ramp-export.wav', bytes), '-t', 'f32', '-c', '1', '-'],
    { maxBuffer: 1 << 26, stdio: ['ignore', 'pipe', 'ignore'] });
  const left = new Float32Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.length));
  return Array.from(left, (v) => Math.round(v * 32768) + 16384);
}

// Rows: trim offset and length, where the block starts and how long it
// lasts (whole frames of 10 ms), in seconds. The block played up to 10 ms
// of its file past the window's end at each pass, and each pass started
// that much late.
const frameRows = [
  { trimOffset: 0.1, trimLength: 0.05, at: 0, duration: 1 },
  { trimOffset: 0.1, trimLength: 0.1, at: 0.13, duration: 1.2 },
  { trimOffset: 0.2, trimLength: 0.3, at: 0.05, duration: 1.5 },
  { trimOffset: 0.25, trimLength: 0.0125, at: 0.1, duration: 0.5 },
  { trimOffset: 0.0625, trimLength: 0.2571, at: 0.02, duration: 1.3 },
];

test('a looping audio block turns at its window\'s end to the sample, read back by sox', async (t) => {
  if (skipWithoutTools(t, ['soxi'])) return;
  const engine = cpuEngine(t);
  const ramp = rampFile();
  for (const row of frameRows) {
    const label = describe(row);
    const page = timedPage(engine, [16, 16], row.at + row.duration + 0.1);
    await loopingAudio(engine, page, fileURI(ramp), row);
    const { error, data } = await runMediaExport(engine, (progress, result) =>
      engine.exportAudioToBuffer(page, 0, 0, 'audio/wav', progress, result, {}), 120000);
    assert.equal(error, null);
    const frames = soxFrames(data);
    const [start, length, first] = [row.trimOffset, row.trimLength, row.at].map((s) => Math.round(s * 48000));
    const wrong = [];
    for (let n = 0; n < Math.round(row.duration * 48000); n++) {
      const expected = start + (n % length);
      if (frames[first + n] !== expected) wrong.push(`${first + n}: ${frames[first + n]} for ${expected}`);
    }
    assert.deepEqual(wrong.slice(0, 5), [], `${label}: ${wrong.length} frames play other frames of the file`);
    engine.destroy(engine.getParent(page));
  }
});
