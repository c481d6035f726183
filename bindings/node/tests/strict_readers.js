// Strict readers of the files the engine writes, for the module's tests:
// each file goes to outside tools that refuse what their format does not
// allow (pngcheck and libpng's pngfix, djpeg -strict, webpinfo and dwebp,
// qpdf --check, xmllint, ffmpeg decoding every frame and sample,
// gst-discoverer, soxi, unzip -t), and its layout is walked here on top of
// them: chunk and box sizes that add up to the file, CRCs, the image data of
// a PNG inflated to exactly its rows. Each check throws an assertion naming
// the file's case.
//
// ffmpeg and gst-discoverer take 30 to 90 ms to start, many times what they
// take to read a small file (the tools are started by the test process's
// tool runner, tool_runner.js, which spares the copy of the test process
// that each start took): PNG, TGA, SVG, MP4 and WAV files go to a
// StrictReading, which walks each file at once and runs the tools over all
// of a test's files together in finish() (and file by file only to name the
// case that a failing run failed on).
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { hasTool } = require('./tools.js');
const { toolEnvironment } = require('./tool_environment.js');
const { spawnToolSync } = require('./tool_runner.js');

// The tools the checks below run, by the Debian package that brings them
// (scripts/setup.sh installs them with the tests' packages).
const TOOLS = {
  pngcheck: 'pngcheck', pngfix: 'libpng-tools', djpeg: 'libjpeg-turbo-progs', webpinfo: 'webp', dwebp: 'webp',
  qpdf: 'qpdf', xmllint: 'libxml2-utils', ffmpeg: 'ffmpeg', 'gst-discoverer-1.0': 'gstreamer1.0-plugins-base-apps',
  soxi: 'sox', unzip: 'unzip',
};

// Skips the test (and says why) where one of `names` is not installed.
function skipWithoutTools(t, names) {
  const missing = names.filter((name) => !hasTool(name));
  if (missing.length === 0) return false;
  t.skip(`not installed: ${missing.map((name) => `${name} (${TOOLS[name]})`).join(', ')}; scripts/setup.sh installs them`);
  return true;
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-strict-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));
let files = 0;

// The bytes in a file of their own, named with `extension`.
function fileOf(bytes, extension) {
  files += 1;
  const file = path.join(scratch, `${files}.${extension}`);
  fs.writeFileSync(file, Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength));
  return file;
}

// Runs the tool and asserts that it succeeded and printed no error or
// warning on standard error (but what `allowed` matches); its standard
// output.
function runTool(label, name, args, { allowed, encoding = 'utf8' } = {}) {
  const run = spawnToolSync(name, args, { env: toolEnvironment(), encoding, maxBuffer: 1 << 30, timeout: 120000 });
  const stderr = Buffer.from(run.stderr ?? '').toString('utf8');
  const stdout = encoding === 'buffer' ? run.stdout : run.stdout ?? '';
  assert.equal(run.status, 0,
    `${label}: ${name} ${args.join(' ')} exits with ${run.status}\n${stderr}${encoding === 'buffer' ? '' : stdout}`);
  assert.equal(allowed ? stderr.replace(allowed, '') : stderr, '', `${label}: ${name} reports on standard error`);
  return stdout;
}

function crc32(bytes) {
  return zlib.crc32(bytes) >>> 0;
}

// --- PNG ---

// The layout of a PNG as the format allows it: the signature, every
// chunk's CRC, IHDR first (8 bits, RGB or RGBA as `alpha` says, no
// interlacing), the image data chunks in one run holding one zlib stream,
// its checksum checked, that inflates to exactly height × (1 + row bytes)
// with a filter type of 0 to 4 before each row, and IEND last at the end of
// the file.
function checkPngLayout(label, data, { width, height, alpha }) {
  assert.deepEqual([...data.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], `${label}: PNG signature`);
  const chunks = [];
  let at = 8;
  while (at < data.length) {
    assert.ok(at + 12 <= data.length, `${label}: a chunk header past the end at ${at}`);
    const length = data.readUInt32BE(at);
    assert.ok(length < 2 ** 31 && at + 12 + length <= data.length, `${label}: chunk at ${at} reaches past the end`);
    const type = data.toString('latin1', at + 4, at + 8);
    const crc = data.readUInt32BE(at + 8 + length);
    assert.equal(crc, crc32(data.subarray(at + 4, at + 8 + length)), `${label}: CRC of chunk ${chunks.length} (${type})`);
    chunks.push({ type, body: data.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  const types = chunks.map((chunk) => chunk.type);
  assert.equal(types[0], 'IHDR', `${label}: chunks ${types}`);
  assert.equal(types[types.length - 1], 'IEND', `${label}: chunks ${types}`);
  assert.equal(chunks[chunks.length - 1].body.length, 0, `${label}: IEND is empty`);
  assert.equal(types.filter((type) => type === 'IHDR' || type === 'IEND').length, 2, `${label}: chunks ${types}`);
  const firstData = types.indexOf('IDAT');
  const dataChunks = types.filter((type) => type === 'IDAT').length;
  assert.ok(firstData > 0, `${label}: no image data`);
  assert.ok(types.slice(firstData, firstData + dataChunks).every((type) => type === 'IDAT'),
    `${label}: image data in one run: ${types}`);
  const header = chunks[0].body;
  assert.equal(header.length, 13, `${label}: IHDR length`);
  const channels = alpha ? 4 : 3;
  assert.deepEqual([header.readUInt32BE(0), header.readUInt32BE(4), ...header.subarray(8)],
    [width, height, 8, alpha ? 6 : 2, 0, 0, 0], `${label}: IHDR`);
  const stream = Buffer.concat(chunks.filter((chunk) => chunk.type === 'IDAT').map((chunk) => chunk.body));
  const { buffer: rows, engine } = zlib.inflateSync(stream, { info: true });
  assert.equal(engine.bytesWritten, stream.length, `${label}: bytes after the zlib stream`);
  const stride = 1 + width * channels;
  assert.equal(rows.length, height * stride, `${label}: inflated image data`);
  for (let y = 0; y < height; y += 1) {
    assert.ok(rows[y * stride] <= 4, `${label}: filter type ${rows[y * stride]} of row ${y}`);
  }
}

// --- JPEG ---

// A baseline or progressive JPEG: SOI, marker segments whose lengths
// lead from one to the next, a frame header of the size, quantisation and
// Huffman tables before the first scan, entropy-coded data with stuffed
// bytes and restart markers only, and EOI as the last two bytes; libjpeg
// decodes it with every warning fatal (djpeg -strict). Its pixels as RGBA.
function checkJpeg(label, bytes, { width, height }) {
  const data = Buffer.from(bytes);
  assert.deepEqual([...data.subarray(0, 2)], [0xff, 0xd8], `${label}: SOI`);
  const seen = new Set();
  let at = 2;
  let frame;
  let ended = false;
  while (at < data.length) {
    assert.equal(data[at], 0xff, `${label}: a marker at ${at}`);
    const marker = data[at + 1];
    if (marker === 0xd9) {
      assert.equal(at + 2, data.length, `${label}: bytes after EOI`);
      ended = true;
      break;
    }
    assert.ok(marker !== 0xff && marker !== 0x00 && !(marker >= 0xd0 && marker <= 0xd8),
      `${label}: marker ${marker.toString(16)} at ${at}`);
    const length = data.readUInt16BE(at + 2);
    assert.ok(length >= 2 && at + 2 + length <= data.length, `${label}: segment ${marker.toString(16)} at ${at}`);
    seen.add(marker);
    if (marker >= 0xc0 && marker <= 0xc2) {
      frame = { precision: data[at + 4], height: data.readUInt16BE(at + 5), width: data.readUInt16BE(at + 7),
        components: data[at + 9] };
      assert.equal(length, 8 + 3 * frame.components, `${label}: frame header length`);
    }
    at += 2 + length;
    if (marker !== 0xda) continue;
    assert.ok(frame && seen.has(0xdb) && seen.has(0xc4), `${label}: a scan before its frame and tables`);
    // The entropy-coded data: up to the next marker that is no stuffed
    // byte and no restart marker.
    while (at < data.length && !(data[at] === 0xff && data[at + 1] !== 0x00 && !(data[at + 1] >= 0xd0 && data[at + 1] <= 0xd7))) {
      at += 1;
    }
  }
  assert.ok(ended, `${label}: no EOI`);
  assert.deepEqual(frame, { precision: 8, width, height, components: 3 }, `${label}: frame header`);
  const file = fileOf(data, 'jpg');
  const decoded = runTool(label, 'djpeg', ['-strict', '-pnm', file], { encoding: 'buffer' });
  const header = `P6\n${width} ${height}\n255\n`;
  assert.equal(decoded.toString('latin1', 0, header.length), header, `${label}: djpeg's picture`);
  const rgb = decoded.subarray(header.length);
  assert.equal(rgb.length, width * height * 3, `${label}: djpeg's pixels`);
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; i += 1) rgb.copy(rgba, i * 4, i * 3, i * 3 + 3);
  return rgba;
}

// --- WebP ---

// A WebP file: RIFF with the size of the rest, WEBP, chunks whose sizes
// (padded to even) add up to the file; a simple file of one VP8 or VP8L
// chunk, or an extended one whose VP8X chunk comes first and states the
// canvas and the chunks that follow (a profile, the alpha of a lossy
// picture). webpinfo finds no error in it and dwebp decodes it to the size;
// its pixels as RGBA.
function checkWebp(label, bytes, { width, height, lossless, alpha }) {
  const data = Buffer.from(bytes);
  assert.equal(data.toString('latin1', 0, 4), 'RIFF', `${label}: RIFF`);
  assert.equal(data.readUInt32LE(4), data.length - 8, `${label}: RIFF size`);
  assert.equal(data.toString('latin1', 8, 12), 'WEBP', `${label}: WEBP`);
  const chunks = riffChunks(label, data, 12);
  const types = chunks.map((chunk) => chunk.type);
  const image = lossless ? 'VP8L' : 'VP8 ';
  if (types[0] === 'VP8X') {
    const flags = chunks[0].body[0];
    assert.equal(chunks[0].body.length, 10, `${label}: VP8X size`);
    assert.equal(chunks[0].body.readUIntLE(4, 3) + 1, width, `${label}: canvas width`);
    assert.equal(chunks[0].body.readUIntLE(7, 3) + 1, height, `${label}: canvas height`);
    assert.equal(Boolean(flags & 0x20), types.includes('ICCP'), `${label}: the profile flag`);
    assert.equal(Boolean(flags & 0x10), alpha, `${label}: the alpha flag`);
    const expected = ['VP8X', ...(types.includes('ICCP') ? ['ICCP'] : []), ...(alpha && !lossless ? ['ALPH'] : []), image];
    assert.deepEqual(types, expected, `${label}: chunks`);
  } else {
    assert.deepEqual(types, [image], `${label}: chunks`);
    assert.ok(!alpha || lossless, `${label}: a lossy picture with alpha needs the extended layout`);
  }
  const file = fileOf(data, 'webp');
  runTool(label, 'webpinfo', ['-quiet', file]);
  const pam = runTool(label, 'dwebp', ['-quiet', '-pam', file, '-o', '-'], { encoding: 'buffer' });
  const end = pam.indexOf('ENDHDR\n');
  const headerText = pam.toString('latin1', 0, end);
  assert.match(headerText, new RegExp(`WIDTH ${width}\nHEIGHT ${height}\nDEPTH 4\n`), `${label}: dwebp's picture`);
  const rgba = pam.subarray(end + 7);
  assert.equal(rgba.length, width * height * 4, `${label}: dwebp's pixels`);
  return rgba;
}

// The chunks of a RIFF body from `at`: { type, body, at }, their sizes
// (padded to even) adding up to the end of the data.
function riffChunks(label, data, at) {
  const chunks = [];
  while (at < data.length) {
    assert.ok(at + 8 <= data.length, `${label}: a chunk header past the end at ${at}`);
    const type = data.toString('latin1', at, at + 4);
    const size = data.readUInt32LE(at + 4);
    const padded = size + (size & 1);
    assert.ok(at + 8 + padded <= data.length, `${label}: chunk ${type} at ${at} reaches past the end`);
    chunks.push({ type, body: data.subarray(at + 8, at + 8 + size), at });
    at += 8 + padded;
  }
  assert.equal(at, data.length, `${label}: the chunks add up to the file`);
  return chunks;
}

// --- PDF ---

// A PDF that qpdf checks without an error or warning, of `pages` pages.
function checkPdf(label, bytes, { pages }) {
  const file = fileOf(bytes, 'pdf');
  const report = runTool(label, 'qpdf', ['--check', '--show-npages', file]);
  assert.match(report, /No syntax or stream encoding errors found/, `${label}: qpdf --check\n${report}`);
  assert.equal(report.trim().split('\n').pop(), String(pages), `${label}: pages`);
}

// --- SVG ---

// The root of an SVG document: after the XML declaration, the svg element
// in the SVG namespace, of the size in pixels (of some positive size
// without `expected`).
function checkSvgRoot(label, text, expected) {
  const root = /^<\?xml version="1.0" encoding="UTF-8"\?>\s*<svg\b([^>]*)>/.exec(text);
  assert.ok(root, `${label}: an svg root element: ${text.slice(0, 200)}`);
  const attribute = (name) => new RegExp(`\\s${name}="([^"]*)"`).exec(root[1])?.[1];
  assert.equal(attribute('xmlns'), 'http://www.w3.org/2000/svg', `${label}: the namespace`);
  const size = [attribute('width'), attribute('height')];
  if (expected) {
    assert.deepEqual(size, [`${expected.width}px`, `${expected.height}px`], `${label}: the size`);
  } else {
    assert.ok(size.every((side) => /^[0-9.]+px$/.test(side) && parseFloat(side) > 0), `${label}: the size ${size}`);
  }
}

// --- ZIP ---

// An archive that unzip tests without a warning (every entry's CRC-32 and
// size, the local headers against the central directory); the names of its
// entries in the order unzip tested them.
function checkZip(label, bytes) {
  const file = fileOf(bytes, 'zip');
  const report = runTool(label, 'unzip', ['-t', file]);
  assert.match(report, /No errors detected in compressed data/, `${label}: unzip -t\n${report}`);
  return [...report.matchAll(/^ +testing: (.+?) +OK$/gm)].map((match) => match[1]);
}

// --- MP4 ---

// Boxes that hold boxes, and how many bytes of their own come before them.
const CONTAINERS = {
  moov: 0, trak: 0, mdia: 0, minf: 0, stbl: 0, dinf: 0, edts: 0, udta: 0, mvex: 0, moof: 0, traf: 0,
  meta: 4, stsd: 8, dref: 8, avc1: 78, hvc1: 78, hev1: 78, mp4a: 28,
};

// The boxes from `at` to `end`: { type, at, size, children }, each box's
// size (a 64-bit one too) reaching exactly to the next, the last to `end`.
function mp4Boxes(label, data, at, end, where = 'file') {
  const boxes = [];
  while (at < end) {
    assert.ok(at + 8 <= end, `${label}: a box header past the end of the ${where} at ${at}`);
    let size = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    let header = 8;
    if (size === 1) {
      size = Number(data.readBigUInt64BE(at + 8));
      header = 16;
    } else if (size === 0) {
      assert.equal(where, 'file', `${label}: box ${type} to the end inside ${where}`);
      size = end - at;
    }
    assert.ok(size >= header && at + size <= end, `${label}: box ${type} at ${at} of ${size} bytes in the ${where}`);
    const box = { type, at, size, children: [] };
    if (type in CONTAINERS) box.children = mp4Boxes(label, data, at + header + CONTAINERS[type], at + size, type);
    boxes.push(box);
    at += size;
  }
  assert.equal(at, end, `${label}: the boxes of the ${where} add up`);
  return boxes;
}

// The layout of an MP4 or M4A file: every box's size adds up, from the file
// down to the sample entries; the file type box first, one movie box. The
// four-character codes of its sample entries, in track order.
function checkMp4Layout(label, data) {
  const boxes = mp4Boxes(label, data, 0, data.length);
  assert.equal(boxes[0].type, 'ftyp', `${label}: the file type box first`);
  const movies = boxes.filter((box) => box.type === 'moov');
  assert.equal(movies.length, 1, `${label}: one movie box`);
  const child = (box, type) => box?.children.find((c) => c.type === type);
  return movies[0].children.filter((box) => box.type === 'trak').map((trak) =>
    child(child(child(child(child(trak, 'mdia'), 'minf'), 'stbl'), 'stsd'), 'avc1')?.type ??
    child(child(child(child(child(trak, 'mdia'), 'minf'), 'stbl'), 'stsd'), 'mp4a')?.type);
}

// --- WAV ---

// The layout of a WAV file: RIFF with the size of the rest, WAVE, chunks
// that add up, a format chunk whose block size and byte rate follow from
// its channels, rate and sample size, and a data chunk of whole frames.
// The format's fields and the frame count.
function checkWavLayout(label, data) {
  assert.equal(data.toString('latin1', 0, 4), 'RIFF', `${label}: RIFF`);
  assert.equal(data.readUInt32LE(4), data.length - 8, `${label}: RIFF size`);
  assert.equal(data.toString('latin1', 8, 12), 'WAVE', `${label}: WAVE`);
  const chunks = riffChunks(label, data, 12);
  const format = chunks.find((chunk) => chunk.type === 'fmt ');
  const samples = chunks.find((chunk) => chunk.type === 'data');
  assert.ok(format && samples && format.at < samples.at, `${label}: chunks ${chunks.map((chunk) => chunk.type)}`);
  const body = format.body;
  const fields = { format: body.readUInt16LE(0), channels: body.readUInt16LE(2), rate: body.readUInt32LE(4),
    byteRate: body.readUInt32LE(8), blockAlign: body.readUInt16LE(12), bits: body.readUInt16LE(14) };
  assert.equal(fields.blockAlign, fields.channels * fields.bits / 8, `${label}: block size`);
  assert.equal(fields.byteRate, fields.rate * fields.blockAlign, `${label}: byte rate`);
  assert.equal(samples.body.length % fields.blockAlign, 0, `${label}: whole frames`);
  const frames = samples.body.length / fields.blockAlign;
  if (fields.format !== 1) {
    // A format other than PCM has the size of its extension in its format
    // chunk and the count of its sample frames in a fact chunk.
    assert.ok(body.length >= 18 && body.length === 18 + body.readUInt16LE(16), `${label}: format chunk of ${body.length}`);
    const fact = chunks.find((chunk) => chunk.type === 'fact');
    assert.ok(fact && fact.body.length >= 4, `${label}: fact chunk`);
    assert.equal(fact.body.readUInt32LE(0), frames, `${label}: the fact chunk's frames`);
  }
  return { ...fields, frames };
}

// --- Many files at once ---

// Runs `name` with `args(files)` over all `entries` ({ label, file }) at
// once; when that run fails, runs it file by file so that the assertion
// names the case.
function runOverAll(name, entries, args, options) {
  if (entries.length === 0) return;
  try {
    runTool(`${entries.length} files`, name, args(entries.map((entry) => entry.file)), options);
  } catch (error) {
    for (const entry of entries) runTool(entry.label, name, args([entry.file]), options);
    throw error;
  }
}

// What ffmpeg's frame checksums say of one file's streams: by stream index,
// the media type, the size or the sample rate and channel layout, the
// frames and the sum of their durations (samples, for sound).
function framecrcStreams(text) {
  const streams = {};
  const stream = (index) => (streams[index] ??= { frames: 0, duration: 0 });
  for (const line of text.split('\n')) {
    const header = /^#(\w+) (\d+): (.*)$/.exec(line);
    if (header) stream(header[2])[header[1]] = header[3];
    const frame = /^(\d+), *-?\d+, *-?\d+, *(\d+),/.exec(line);
    if (frame) {
      stream(frame[1]).frames += 1;
      stream(frame[1]).duration += Number(frame[2]);
    }
  }
  return Object.values(streams);
}

// The files of one test: each walked as it comes, all read by the slow
// tools together in finish().
class StrictReading {
  constructor() {
    this.pngs = [];
    this.pictures = [];
    this.media = [];
    this.sounds = [];
    this.documents = [];
  }

  // A PNG whose layout checkPngLayout walks, that pngcheck and pngfix
  // (libpng) read without a complaint, and that ffmpeg decodes: its RGBA
  // pixels in `pixels` of the answer after finish().
  png(label, bytes, expected) {
    const data = Buffer.from(bytes);
    checkPngLayout(label, data, expected);
    const file = fileOf(data, 'png');
    this.pngs.push({ label, file });
    return this.picture(label, file, expected);
  }

  // An uncompressed 32-bit TGA of the size that ffmpeg decodes: its RGBA
  // pixels in `pixels` after finish().
  tga(label, bytes, expected) {
    const data = Buffer.from(bytes);
    assert.equal(data.length, 18 + data[0] + expected.width * expected.height * 4, `${label}: TGA size`);
    return this.picture(label, fileOf(data, 'tga'), expected);
  }

  picture(label, file, { width, height }) {
    const picture = { label, file, width, height, pixels: null };
    this.pictures.push(picture);
    return picture;
  }

  // An SVG document whose root checkSvgRoot reads (of the size `expected`
  // gives) and that xmllint reads as well-formed XML.
  svg(label, bytes, expected) {
    const text = Buffer.from(bytes).toString('utf8');
    checkSvgRoot(label, text, expected);
    this.documents.push({ label, file: fileOf(bytes, 'svg') });
  }

  // An MP4 or M4A file whose layout checkMp4Layout walks (`entries`: the
  // sample entries' codes), that gst-discoverer reads and ffmpeg decodes
  // without an error: `streams` after finish(), as framecrcStreams gives
  // them.
  mp4(label, bytes) {
    const data = Buffer.from(bytes);
    const entry = { label, file: null, entries: checkMp4Layout(label, data), streams: null };
    entry.file = fileOf(data, 'mp4');
    this.media.push(entry);
    return entry;
  }

  // A WAV file whose layout checkWavLayout walks (`format`), that soxi
  // reads and ffmpeg decodes without an error: `streams` after finish().
  wav(label, bytes) {
    const data = Buffer.from(bytes);
    const entry = { label, file: fileOf(data, 'wav'), format: checkWavLayout(label, data), streams: null };
    const { channels, rate } = entry.format;
    // soxi warns of nothing: a warning fails the run.
    const info = runTool(label, 'soxi', [entry.file]);
    assert.match(info, new RegExp(`Channels +: ${channels}\\n`), `${label}: soxi\n${info}`);
    assert.match(info, new RegExp(`Sample Rate +: ${rate}\\n`), `${label}: soxi\n${info}`);
    this.sounds.push(entry);
    return entry;
  }

  finish() {
    runOverAll('pngcheck', this.pngs, (files) => ['-q', ...files]);
    runOverAll('pngfix', this.pngs, (files) => ['-q', ...files]);
    runOverAll('xmllint', this.documents, (files) => ['--noout', '--nonet', ...files]);
    // Strict decodes (an error in the data ends the run), one output each.
    const decode = (entries, extension, format) => runOverAll('ffmpeg', entries, (files) => [
      '-v', 'error', '-xerror', ...files.flatMap((file) => ['-i', file]),
      ...files.flatMap((file, i) => ['-map', `${i}`, ...format, `${file}.${extension}`]), '-y']);
    decode(this.pictures, 'rgba', ['-f', 'rawvideo', '-pix_fmt', 'rgba']);
    for (const picture of this.pictures) {
      picture.pixels = fs.readFileSync(`${picture.file}.rgba`);
      assert.equal(picture.pixels.length, picture.width * picture.height * 4,
        `${picture.label}: ffmpeg decodes ${picture.width} × ${picture.height} pixels`);
    }
    const timed = [...this.media, ...this.sounds];
    decode(timed, 'crc', ['-f', 'framecrc']);
    for (const entry of timed) entry.streams = framecrcStreams(fs.readFileSync(`${entry.file}.crc`, 'utf8'));
    runOverAll('gst-discoverer-1.0', this.media, (files) => files);
  }
}

module.exports = { skipWithoutTools, StrictReading, checkJpeg, checkWebp, checkPdf, checkZip, mp4Boxes };
