// Sounds for the timing and level tests: WAV sources at 48000 Hz written
// here, exports read back through GStreamer's own demuxers and decoders,
// and the measures the tests take of them (where a beep is, where a tone
// starts, how loud a tone is).
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { dir } = require('./media_files.js');
const { runTool } = require('./run_tool.js');

const RATE = 48000;

// A 16-bit stereo WAV at `rate` (48000 Hz unless given) of `signal(t)`
// (both channels).
function wavFile(name, seconds, signal, rate = RATE) {
  const frames = Math.round(rate * seconds);
  const b = Buffer.alloc(44 + frames * 4);
  b.write('RIFF', 0); b.writeUInt32LE(36 + frames * 4, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(2, 22); b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 4, 28); b.writeUInt16LE(4, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36); b.writeUInt32LE(frames * 4, 40);
  for (let i = 0; i < frames; i++) {
    const v = Math.max(-32768, Math.min(32767, Math.round(32767 * signal(i / rate))));
    b.writeInt16LE(v, 44 + i * 4); b.writeInt16LE(v, 46 + i * 4);
  }
  return writeFile(name, b);
}

// A 40-ms sweep from 500 to 4000 Hz at level 0.5 starting at `at`: short
// and without repeats, so that it is found to the sample.
const BEEP_LENGTH = 0.04;
function beep(at) {
  return (t) => {
    const u = t - at;
    if (u < 0 || u >= BEEP_LENGTH) return 0;
    const phase = 2 * Math.PI * (500 * u + 3500 * u * u / (2 * BEEP_LENGTH));
    return 0.5 * Math.min(1, u / 0.002, (BEEP_LENGTH - u) / 0.002) * Math.sin(phase);
  };
}

// A 1-kHz tone at level 0.5 from `at` for `length` seconds.
function toneBurst(at, length) {
  return (t) => (t >= at && t < at + length ? 0.5 * Math.sin(2 * Math.PI * 1000 * (t - at)) : 0);
}

// Interleaved stereo floats of an exported WAV (32-bit float, 48000 Hz):
// the samples of its data chunk, the file's last.
function wavSamples(bytes) {
  const b = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  assert.equal(b.toString('latin1', 0, 4), 'RIFF');
  assert.equal(b.toString('latin1', 8, 16), 'WAVEfmt ');
  assert.deepEqual([b.readUInt16LE(20), b.readUInt16LE(22), b.readUInt32LE(24)], [3, 2, 48000]);
  let at = 12;
  while (b.toString('latin1', at, at + 4) !== 'data') at += 8 + b.readUInt32LE(at + 4);
  assert.equal(b.readUInt32LE(at + 4), b.length - at - 8, 'the data chunk ends the file');
  return new Float32Array(b.buffer.slice(b.byteOffset + at + 8, b.byteOffset + b.length));
}

// Interleaved stereo floats at 48000 Hz of a file as GStreamer plays it
// (its demuxer applies the file's edit lists).
function decodeAudio(file) {
  // An MP4 file's sound track is picked at the demuxer: a decodebin left
  // with an unlinked video pad now and then never ends.
  const source = /\.(mp4|m4a)$/.test(file) ? ['qtdemux', 'name=demux', 'demux.audio_0', '!', 'queue', '!'] : [];
  const raw = runTool('gst-launch-1.0', ['-q', 'filesrc', `location=${file}`, '!', ...source, 'decodebin', '!',
    'audioconvert', '!', 'audioresample', '!', 'audio/x-raw,format=F32LE,rate=48000,channels=2,layout=interleaved',
    '!', 'fdsink', 'fd=1'], { maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'ignore'], timeout: 60000 });
  return new Float32Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.length));
}

function writeFile(name, data) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, data);
  return file;
}

// The beep's samples from its start, made once, and the sum of their
// magnitudes.
const BEEP_SHAPE = Float64Array.from({ length: Math.ceil(BEEP_LENGTH * RATE) }, (_, i) => beep(0)(i / RATE));
const BEEP_MAGNITUDE = BEEP_SHAPE.reduce((sum, v) => sum + Math.abs(v), 0);

// The sum of the beep's samples times the window's from `base` on.
function beepMatch(left, base) {
  const shape = BEEP_SHAPE;
  let sum = 0;
  for (let i = 0; i < shape.length; i++) sum += shape[i] * left[base + i];
  return sum;
}

// The time of the beep in the left channel between `from` and `to`
// seconds: where it matches the sweep best (the first such place). The
// left channel's samples of the window are copied out first, 0 past the
// ends: the sums read a plain array of the window, in the same order.
// A lag whose samples are all too small to reach a match found at every
// 16th lag is passed over (its sum is at most the beep's magnitudes times
// its largest sample, with room for the rounding of the sums): in a window
// of seconds most lags lie in silence or faint noise, and the place and
// sum of the best match are those that trying every lag gives.
function beepTime(samples, from, to) {
  const size = BEEP_SHAPE.length;
  const first = Math.round(from * RATE);
  const end = Math.round(to * RATE);
  const left = new Float64Array(Math.max(0, end - first) + size);
  for (let k = 0; k < left.length; k++) left[k] = samples[2 * (first + k)] || 0;
  // The largest magnitude of each block of `size` samples: a lag's samples
  // lie in its block and the next.
  const largest = new Float64Array(Math.ceil(left.length / size) + 1);
  for (let k = 0; k < left.length; k++) largest[Math.floor(k / size)] = Math.max(largest[Math.floor(k / size)], Math.abs(left[k]));
  let found = -Infinity;
  for (let lag = first; lag < end; lag += 16) found = Math.max(found, beepMatch(left, lag - first));
  let best = -Infinity, at = -1;
  for (let lag = first; lag < end; lag++) {
    const base = lag - first;
    const block = Math.floor(base / size);
    if (BEEP_MAGNITUDE * Math.max(largest[block], largest[block + 1]) * (1 + 1e-9) < found) continue;
    const sum = beepMatch(left, base);
    if (sum > best) { best = sum; at = lag; }
  }
  return at / RATE;
}

// Where a tone burst of level 0.5 starts in the left channel: the first
// millisecond whose level reaches half the burst's.
function onsetTime(samples, from = 0) {
  const window = RATE / 1000;
  for (let f = Math.round(from * RATE) + window; 2 * f < samples.length; f += 4) {
    let sum = 0;
    for (let k = f - window; k < f; k++) sum += samples[2 * k] ** 2;
    if (Math.sqrt(sum / window) >= 0.25 / Math.SQRT2) return (f - window / 2) / RATE;
  }
  return -1;
}

// The amplitude of the `hz` component of the left channel between two
// times (a whole number of its periods).
function toneLevel(samples, hz, from, to) {
  const periods = Math.floor((to - from) * hz);
  const a = Math.round(from * RATE), n = Math.round(periods * RATE / hz);
  let re = 0, im = 0;
  for (let i = 0; i < n; i++) {
    const w = 2 * Math.PI * hz * (a + i) / RATE;
    re += samples[2 * (a + i)] * Math.cos(w);
    im += samples[2 * (a + i)] * Math.sin(w);
  }
  return 2 * Math.hypot(re, im) / n;
}

function peak(samples, from, to) {
  let p = 0;
  for (let f = Math.round(from * RATE); f < Math.round(to * RATE) && 2 * f < samples.length; f++) {
    p = Math.max(p, Math.abs(samples[2 * f]), Math.abs(samples[2 * f + 1]));
  }
  return p;
}

const decibels = (a, b) => 20 * Math.log10(a / b);

module.exports = { RATE, wavFile, beep, toneBurst, wavSamples, decodeAudio, writeFile, beepTime, onsetTime,
  toneLevel, peak, decibels };
