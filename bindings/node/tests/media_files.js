// Small media files for the media tests: an H.264 MP4 with B-frames and an
// edit list made by gst-launch from frames of known grey levels, a copy of
// it whose last keyframe the decoder cannot take, H.265 MP4s of one colour
// in the colours of their parameter sets, and GIF, animated PNG and Lottie
// files written here.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { runTool } = require('./run_tool.js');

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-media-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));

// The grey level of frame k of greyVideo.
const greyLevel = (k) => 20 + k * 6;

// 30 frames of 64 × 64 at 30 fps, frame k of grey level greyLevel(k).
function greyVideo() {
  const file = path.join(dir, 'grey.mp4');
  if (fs.existsSync(file)) return file;
  const w = 64, h = 64, frames = 30;
  const raw = Buffer.alloc(w * h * 3 * frames);
  for (let k = 0; k < frames; k++) raw.fill(greyLevel(k), k * w * h * 3, (k + 1) * w * h * 3);
  runTool('gst-launch-1.0', ['-q', 'fdsrc', 'fd=0', '!', 'rawvideoparse', `width=${w}`, `height=${h}`,
    'format=rgb', 'framerate=30/1', '!', 'videoconvert', '!', 'x264enc', 'bframes=2', 'b-adapt=false',
    'key-int-max=10', 'pass=quant', 'quantizer=4', '!', 'video/x-h264,profile=high', '!', 'h264parse', '!',
    'mp4mux', '!', 'filesink', `location=${file}`], { input: raw, stdio: ['pipe', 'ignore', 'inherit'] });
  return file;
}

// Two 64 × 64 frames of the colour `rgb` converted to YUV in GStreamer's
// `colorimetry` ("range:matrix:transfer:primaries") and encoded by x265,
// whose parameter sets declare that colorimetry unless `x265` (options of
// x265) says otherwise. mp4mux writes a 'colr' box of the same
// colorimetry: `colr` 'keep' leaves it, 'none' turns it into a 'free' box,
// and [primaries, transfer, matrix, full] writes those values into it.
function hevcColourVideo(name, rgb, colorimetry, { x265 = '', colr = 'none' } = {}) {
  const file = path.join(dir, `${name}.mp4`);
  if (fs.existsSync(file)) return file;
  const w = 64, h = 64, frames = 2;
  const raw = Buffer.alloc(w * h * 3 * frames);
  for (let i = 0; i < raw.length; i += 3) raw.set(rgb, i);
  const options = ['pools=1', 'frame-threads=1', ...(x265 ? [x265] : [])].join(':');
  runTool('gst-launch-1.0', ['-q', 'fdsrc', 'fd=0', '!', 'rawvideoparse', `width=${w}`, `height=${h}`,
    'format=rgb', 'framerate=30/1', '!', 'videoconvert', '!', `video/x-raw,format=I420,colorimetry=${colorimetry}`, '!',
    'x265enc', 'speed-preset=ultrafast', 'qp=4', `option-string=${options}`, '!', 'h265parse', '!', 'mp4mux', '!',
    'filesink', `location=${file}`], { input: raw, stdio: ['pipe', 'ignore', 'inherit'] });
  const bytes = fs.readFileSync(file);
  const at = bytes.indexOf('colr');
  if (at < 0 || bytes.toString('latin1', at + 4, at + 8) !== 'nclx') throw new Error(`no colr box in ${name}`);
  if (colr === 'none') bytes.write('free', at, 'latin1');
  if (Array.isArray(colr)) {
    const [primaries, transfer, matrix, full] = colr;
    bytes.writeUInt16BE(primaries, at + 8);
    bytes.writeUInt16BE(transfer, at + 10);
    bytes.writeUInt16BE(matrix, at + 12);
    bytes[at + 14] = full ? 0x80 : 0;
  }
  fs.writeFileSync(file, bytes);
  return file;
}

// greyVideo whose last keyframe (sample 20) announces the High 4:4:4
// Predictive profile in its sequence parameter set, which the H.264 decoder
// does not take: the file loads and its first frames decode, and decoding
// fails once it reaches that keyframe.
function profileChangingVideo() {
  const file = path.join(dir, 'grey-profile-change.mp4');
  if (fs.existsSync(file)) return file;
  const bytes = Buffer.from(fs.readFileSync(greyVideo()));
  const stsz = bytes.indexOf('stsz');
  const stco = bytes.indexOf('stco');
  if (stsz < 0 || stco < 0 || bytes.readUInt32BE(stco + 8) !== 1) throw new Error('unexpected MP4 layout');
  const size = (i) => bytes.readUInt32BE(stsz + 16 + 4 * i);
  let sample = bytes.readUInt32BE(stco + 12);
  for (let i = 0; i < 20; i++) sample += size(i);
  // Length-prefixed NAL units; the profile is the byte after the header.
  let changed = false;
  for (let at = sample; at < sample + size(20); at += 4 + bytes.readUInt32BE(at)) {
    if ((bytes[at + 4] & 0x1f) === 7 && bytes[at + 5] === 100) {
      bytes[at + 5] = 244;
      changed = true;
    }
  }
  if (!changed) throw new Error('no High profile parameter set in sample 20');
  fs.writeFileSync(file, bytes);
  return file;
}

// greyVideo whose pictures are noise: every NAL unit but the parameter
// sets and SEI keeps its length and header byte and gets seeded noise
// after it. The file loads; no frame decodes.
function scrambledVideo() {
  const file = path.join(dir, 'grey-scrambled.mp4');
  if (fs.existsSync(file)) return file;
  const bytes = Buffer.from(fs.readFileSync(greyVideo()));
  const mdat = bytes.indexOf('mdat') + 4;
  const end = mdat - 8 + bytes.readUInt32BE(mdat - 8);
  let state = 1;
  for (let at = mdat; at + 4 < end;) {
    const length = bytes.readUInt32BE(at);
    if (length === 0 || at + 4 + length > end) break;
    if (![6, 7, 8].includes(bytes[at + 4] & 0x1f)) {
      for (let i = at + 5; i < at + 4 + length; i++) {
        state = (Math.imul(state, 1103515245) + 12345) >>> 0;
        bytes[i] = state >>> 24;
      }
    }
    at += 4 + length;
  }
  fs.writeFileSync(file, bytes);
  return file;
}

// The centre pixel's red channel of every frame of `file` as gst-launch
// decodes it (qtdemux, openh264dec, videoconvert): what the engine's frames
// must match. GStreamer's 8-bit colour conversion itself moves a grey
// level by up to 4 (RGB to YUV and back).
function referenceLevels(file, [w, h] = [64, 64]) {
  const out = path.join(dir, `${path.basename(file)}.bgra`);
  runTool('gst-launch-1.0', ['-q', 'filesrc', `location=${file}`, '!', 'qtdemux', '!', 'h264parse', '!',
    'openh264dec', '!', 'videoconvert', '!', 'video/x-raw,format=BGRA', '!', 'filesink', `location=${out}`],
  { stdio: ['ignore', 'ignore', 'inherit'] });
  const raw = fs.readFileSync(out);
  const frame = w * h * 4;
  const levels = [];
  for (let k = 0; k < raw.length / frame; k++) levels.push(raw[k * frame + ((h / 2) * w + w / 2) * 4 + 2]);
  return levels;
}

function crc32(bytes) {
  let crc = ~0;
  for (const b of bytes) {
    crc ^= b;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return (~crc) >>> 0;
}

function pngChunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// An animated PNG of solid frames, each lasting `delay` ([numerator,
// denominator] of a second; 100 ms by default). A frame is [r, g, b, a],
// which covers the canvas, or { rgba, rect: [x, y, width, height],
// dispose, blend } with the frame's dispose and blend operations (0 unless
// given).
function animatedPng(width, height, frames, delay = [10, 100]) {
  const u32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32BE(v >>> 0); return b; };
  const ihdr = Buffer.concat([u32(width), u32(height), Buffer.from([8, 6, 0, 0, 0])]);
  const chunks = [pngChunk('IHDR', ihdr), pngChunk('acTL', Buffer.concat([u32(frames.length), u32(0)]))];
  let sequence = 0;
  // Frames of one colour and size share their compressed pixels: the long
  // animations repeat one colour thousands of times.
  const compressed = new Map();
  frames.forEach((frame, i) => {
    const { rgba, rect = [0, 0, width, height], dispose = 0, blend = 0 } = Array.isArray(frame) ? { rgba: frame } : frame;
    const [x, y, w, h] = rect;
    const key = `${rgba.join()} ${w} ${h}`;
    if (!compressed.has(key)) {
      const row = Buffer.alloc(1 + 4 * w);
      for (let x = 0; x < w; x++) row.set(rgba, 1 + 4 * x);
      compressed.set(key, zlib.deflateSync(Buffer.concat(Array(h).fill(row))));
    }
    const data = compressed.get(key);
    const fctl = Buffer.concat([u32(sequence++), u32(w), u32(h), u32(x), u32(y),
      Buffer.from([delay[0] >> 8, delay[0] & 0xFF, delay[1] >> 8, delay[1] & 0xFF, dispose, blend])]);
    chunks.push(pngChunk('fcTL', fctl));
    chunks.push(i === 0 ? pngChunk('IDAT', data) : pngChunk('fdAT', Buffer.concat([u32(sequence++), data])));
  });
  chunks.push(pngChunk('IEND', Buffer.alloc(0)));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), ...chunks]);
}

// LZW codes of 3 bits for palette indices below 4: a clear code before
// every two pixels keeps the code width from growing.
function lzw(pixels) {
  const codes = [];
  for (let i = 0; i < pixels.length; i += 2) codes.push(4, ...pixels.slice(i, i + 2));
  codes.push(5);
  const out = [];
  let acc = 0, bits = 0;
  for (const code of codes) {
    acc |= code << bits;
    bits += 3;
    while (bits >= 8) { out.push(acc & 0xFF); acc >>= 8; bits -= 8; }
  }
  if (bits > 0) out.push(acc & 0xFF);
  const blocks = [2];
  for (let i = 0; i < out.length; i += 255) blocks.push(Math.min(255, out.length - i), ...out.slice(i, i + 255));
  blocks.push(0);
  return Buffer.from(blocks);
}

// A GIF of solid frames, each of palette entry i (of `palette`, four
// [r, g, b]), 100 ms each. `screen` overrides the canvas size it declares.
function animatedGif(width, height, frames, palette, screen = [width, height]) {
  const u16 = (v) => [v & 0xFF, v >> 8];
  const parts = [Buffer.from('GIF89a', 'latin1'), Buffer.from([...u16(screen[0]), ...u16(screen[1]), 0xF1, 0, 0]),
    Buffer.from(palette.flat())];
  for (const index of frames) {
    parts.push(Buffer.from([0x21, 0xF9, 4, 0, 10, 0, 0, 0]));
    parts.push(Buffer.from([0x2C, 0, 0, 0, 0, ...u16(width), ...u16(height), 0]));
    parts.push(lzw(Array(width * height).fill(index)));
  }
  parts.push(Buffer.from([0x3B]));
  return Buffer.concat(parts);
}

// A 3-second Lottie animation (90 frames at 30 fps): red for the first
// half, blue for the second.
function lottie(size = 32) {
  const solid = (color, ip, op) => ({ ty: 1, ip, op, st: 0, sw: size, sh: size, sc: color,
    ks: { o: { a: 0, k: 100 }, p: { a: 0, k: [size / 2, size / 2] }, a: { a: 0, k: [size / 2, size / 2] },
      s: { a: 0, k: [100, 100] }, r: { a: 0, k: 0 } } });
  return Buffer.from(JSON.stringify({ v: '5.5.0', fr: 30, ip: 0, op: 90, w: size, h: size,
    layers: [solid('#ff0000', 0, 45), solid('#0000ff', 45, 90)] }));
}

function write(name, bytes) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

module.exports = { dir, greyLevel, greyVideo, hevcColourVideo, profileChangingVideo, scrambledVideo, referenceLevels, animatedPng, animatedGif, lottie,
  pngChunk, write };
