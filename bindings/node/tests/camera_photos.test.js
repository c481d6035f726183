// Photos as cameras and the common tools write them, placed as image fills
// and exported, checked against outside decoders of the same files: JPEGs
// that libjpeg's cjpeg writes in every chroma subsampling, progressive, with
// restart markers, arithmetic-coded and grey, each under an EXIF orientation
// (as a camera lays out its APP1 segment: after JFIF, little-endian, a
// directory of several entries and a thumbnail of its own); an Adobe CMYK
// JPEG as Ghostscript writes it; PNGs of sub-byte depths, palettes with a
// short tRNS, 16-bit and grey with alpha, interlaced or not, with every row
// filter. Each page goes out as PNG, JPEG and PDF and as reduced PNGs, and
// each must show what djpeg, ffmpeg and Ghostscript decode: the right way
// up, the right colours, nothing cut off or moved (the CMYK file's PDF
// holds its inks, which Ghostscript draws in CMYK for the check).
//
// Test seconds: 10
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { pngChunk } = require('./image_files.js');
const { runTool } = require('./run_tool.js');
const { hasTool } = require('./tools.js');
const { scratchFolder, checkPhotos } = require('./photo_checks.js');

// An odd size, so that the last block row and column of a JPEG and the
// last pixels of each interlace pass are partial.
const WIDTH = 93;
const HEIGHT = 61;
const CELLS = [
  [230, 30, 30], [30, 200, 40], [40, 60, 220], [240, 220, 30], [200, 40, 200], [30, 210, 210],
  [250, 140, 20], [120, 70, 20], [255, 255, 255], [20, 20, 20], [128, 128, 128], [150, 200, 100],
];
// A 4 x 3 grid of cells of distinct colours: any turn, mirror or shift shows.
const cellOf = (x, y) => Math.floor((y * 3) / HEIGHT) * 4 + Math.floor((x * 4) / WIDTH);
const colourAt = (x, y) => CELLS[cellOf(x, y)];
const greyOf = ([r, g, b]) => Math.floor((r * 299 + g * 587 + b * 114) / 1000);

function ppm(grey) {
  const head = Buffer.from(`${grey ? 'P5' : 'P6'} ${WIDTH} ${HEIGHT} 255\n`, 'latin1');
  const body = [];
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) body.push(...(grey ? [greyOf(colourAt(x, y))] : colourAt(x, y)));
  }
  return Buffer.concat([head, Buffer.from(body)]);
}

// The TIFF structure a camera writes: a first directory of several entries
// (make, model, orientation, resolutions) and a second one that points at a
// JPEG thumbnail following it.
function cameraTiff(orientation, little, thumbnail) {
  const u16 = (v) => { const b = Buffer.alloc(2); little ? b.writeUInt16LE(v) : b.writeUInt16BE(v); return b; };
  const u32 = (v) => { const b = Buffer.alloc(4); little ? b.writeUInt32LE(v) : b.writeUInt32BE(v); return b; };
  const make = Buffer.from('Camera\0', 'latin1');
  const model = Buffer.from('Model 5 Mk IV\0', 'latin1');
  const first = 8;
  const entries0 = 6;
  const data0 = first + 2 + entries0 * 12 + 4;
  const offsets = { make: data0, model: data0 + 8, x: data0 + 22, y: data0 + 30 };
  const second = data0 + 38;
  const thumbAt = second + 2 + 3 * 12 + 4;
  const entry = (tag, type, count, value) => Buffer.concat([u16(tag), u16(type), u32(count), value]);
  const short = (v) => Buffer.concat([u16(v), Buffer.alloc(2)]);
  return Buffer.concat([
    Buffer.from(little ? 'II' : 'MM', 'latin1'), u16(42), u32(first),
    u16(entries0), entry(0x10f, 2, make.length, u32(offsets.make)), entry(0x110, 2, model.length, u32(offsets.model)),
    entry(0x112, 3, 1, short(orientation)), entry(0x11a, 5, 1, u32(offsets.x)), entry(0x11b, 5, 1, u32(offsets.y)),
    entry(0x128, 3, 1, short(2)), u32(second),
    make, Buffer.alloc(1), model, Buffer.alloc(0), u32(72), u32(1), u32(72), u32(1),
    u16(3), entry(0x103, 3, 1, short(6)), entry(0x201, 4, 1, u32(thumbAt)), entry(0x202, 4, 1, u32(thumbnail.length)), u32(0),
    thumbnail,
  ]);
}

// The JPEG with an APP1 "Exif" segment of the orientation: before the JFIF
// segment or after it.
function withCameraExif(jpeg, orientation, { little, afterJfif, thumbnail }) {
  const tiff = cameraTiff(orientation, little, thumbnail);
  const head = Buffer.from([0xff, 0xe1, 0, 0]);
  head.writeUInt16BE(tiff.length + 8, 2);
  const app1 = Buffer.concat([head, Buffer.from('Exif\0\0', 'latin1'), tiff]);
  assert.deepEqual([...jpeg.subarray(2, 4)], [0xff, 0xe0], 'cjpeg starts with a JFIF segment');
  const at = afterJfif ? 4 + jpeg.readUInt16BE(4) : 2;
  return Buffer.concat([jpeg.subarray(0, at), app1, jpeg.subarray(at)]);
}
const TOOLS = ['cjpeg', 'djpeg', 'ffmpeg', 'ffprobe', 'qpdf', 'gs', 'pngcheck'];
const missingTools = () => TOOLS.filter((name) => !hasTool(name));

test('JPEGs as cjpeg writes them, under each EXIF orientation as cameras lay it out, export upright in their colours', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  const source = path.join(dir, 'source.ppm');
  fs.writeFileSync(source, ppm(false));
  fs.writeFileSync(path.join(dir, 'source.pgm'), ppm(true));
  const thumbFile = path.join(dir, 'thumb.ppm');
  fs.writeFileSync(thumbFile, Buffer.concat([Buffer.from('P6 16 12 255\n', 'latin1'), Buffer.alloc(16 * 12 * 3, 0xff)]));
  const thumbnail = runTool('cjpeg', [thumbFile]);
  const variants = [
    ['420', ['-sample', '2x2']], ['422', ['-sample', '2x1']], ['440', ['-sample', '1x2']], ['411', ['-sample', '4x1']],
    ['444', ['-sample', '1x1']], ['progressive', ['-progressive']], ['progressive-422', ['-progressive', '-sample', '2x1']],
    ['restart-rows', ['-restart', '1']], ['restart-blocks', ['-restart', '3B', '-sample', '4x1']],
    ['arithmetic', ['-arithmetic']], ['grey', ['-grayscale']], ['grey-progressive', ['-grayscale', '-progressive']],
  ];
  const cases = [];
  variants.forEach(([label, args], i) => {
    const jpeg = runTool('cjpeg', ['-quality', '95', ...args, source]);
    const orientation = (i % 8) + 1;
    const layout = { little: i % 2 === 1, afterJfif: i % 3 !== 0, thumbnail };
    const name = `${label}-o${orientation}.jpg`;
    fs.writeFileSync(path.join(dir, name), withCameraExif(jpeg, orientation, layout));
    cases.push({ name, orientation, jpeg: true });
  });
  // The turns and mirrors that the table above leaves to one variant each,
  // on another subsampling.
  for (const orientation of [5, 6, 7, 8]) {
    const jpeg = runTool('cjpeg', ['-quality', '95', '-sample', '2x1', source]);
    const name = `422-o${orientation}-again.jpg`;
    fs.writeFileSync(path.join(dir, name), withCameraExif(jpeg, orientation, { little: true, afterJfif: true, thumbnail }));
    cases.push({ name, orientation, jpeg: true });
  }
  await checkPhotos(t, dir, cases);
});

test('an Adobe CMYK JPEG as Ghostscript writes it, turned by its EXIF orientation, shows the colours ffmpeg decodes', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  // Twelve cells of process colours, four by three, on a page of the size.
  const inks = [
    [0, 0.9, 0.9, 0], [0.9, 0, 0.9, 0], [0.9, 0.8, 0, 0], [0, 0, 0.9, 0], [0.2, 0.9, 0, 0], [0.9, 0, 0, 0],
    [0, 0.5, 1, 0], [0, 0.4, 0.8, 0.5], [0, 0, 0, 0], [0, 0, 0, 1], [0, 0, 0, 0.5], [0.4, 0, 0.6, 0.1],
  ];
  const cells = inks.map((ink, i) => `${ink.join(' ')} setcmykcolor ${(i % 4) * 24} ${48 - 16 * (Math.floor(i / 4) + 1)} 24 16 rectfill`);
  const ps = path.join(dir, 'cells.ps');
  fs.writeFileSync(ps, `%!PS\n<< /PageSize [96 48] >> setpagedevice\n${cells.join('\n')}\nshowpage\n`);
  const stored = path.join(dir, 'stored.jpg');
  runTool('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=jpegcmyk', '-r72', '-dJPEGQ=95', `-sOutputFile=${stored}`, ps]);
  const jpeg = fs.readFileSync(stored);
  const cases = [];
  for (const orientation of [1, 6, 3]) {
    const name = `cmyk-o${orientation}.jpg`;
    const thumbnail = Buffer.alloc(0);
    const tiff = cameraTiff(orientation, false, thumbnail);
    const head = Buffer.from([0xff, 0xe1, 0, 0]);
    head.writeUInt16BE(tiff.length + 8, 2);
    fs.writeFileSync(path.join(dir, name), Buffer.concat([jpeg.subarray(0, 2), head, Buffer.from('Exif\0\0', 'latin1'), tiff,
      jpeg.subarray(2)]));
    cases.push({ name, orientation, jpeg: true, inks: true });
  }
  await checkPhotos(t, dir, cases);
});

// A PNG of the grid at `depth` and `colorType` (0 grey, 2 RGB, 3 palette,
// 4 grey and alpha, 6 RGBA), Adam7-interlaced or not, its rows filtered in
// turn by each of the five filters (or all by `filter`), its data split
// into IDAT chunks of 1,000 bytes, as encoders that stream write it.
function gridPng({ depth, colorType, interlace, filter, chunks = [] }) {
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colorType];
  const max = 2 ** depth - 1;
  const alpha = (x, y) => (x < WIDTH / 2 ? max : y < HEIGHT / 2 ? Math.round(max / 2) : 0);
  const samples = (x, y) => {
    const colour = colourAt(x, y);
    if (colorType === 3) return [cellOf(x, y) % 2 ** depth];
    const scaled = (v) => Math.round((v * max) / 255);
    const grey = scaled(greyOf(colour));
    return { 0: [grey], 2: colour.map(scaled), 4: [grey, alpha(x, y)], 6: [...colour.map(scaled), alpha(x, y)] }[colorType];
  };
  const bitsPerPixel = channels * depth;
  const passes = interlace
    ? [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]]
    : [[0, 0, 1, 1]];
  const raw = [];
  for (const [x0, y0, dx, dy] of passes) {
    const xs = [];
    for (let x = x0; x < WIDTH; x += dx) xs.push(x);
    if (xs.length === 0) continue;
    let previous = null;
    for (let y = y0, row = 0; y < HEIGHT; y += dy, row++) {
      const line = Buffer.alloc(Math.ceil((xs.length * bitsPerPixel) / 8));
      let bit = 0;
      for (const x of xs) {
        for (const v of samples(x, y)) {
          if (depth === 16) line.writeUInt16BE(v, bit / 8);
          else if (depth === 8) line[bit / 8] = v;
          else line[bit >> 3] |= v << (8 - depth - (bit & 7));
          bit += depth;
        }
      }
      const kind = filter ?? row % 5;
      const bpp = Math.max(1, bitsPerPixel / 8);
      const up = previous ?? Buffer.alloc(line.length);
      const out = Buffer.alloc(line.length + 1);
      out[0] = kind;
      for (let i = 0; i < line.length; i++) {
        const a = i >= bpp ? line[i - bpp] : 0;
        const b = up[i];
        const c = i >= bpp ? up[i - bpp] : 0;
        const p = a + b - c;
        const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
          : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
        out[i + 1] = (line[i] - [0, a, b, (a + b) >> 1, paeth][kind]) & 0xff;
      }
      raw.push(out);
      previous = line;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(WIDTH, 0);
  header.writeUInt32BE(HEIGHT, 4);
  header[8] = depth;
  header[9] = colorType;
  header[12] = interlace ? 1 : 0;
  const data = zlib.deflateSync(Buffer.concat(raw));
  const idat = [];
  for (let at = 0; at < data.length; at += 1000) idat.push(pngChunk('IDAT', data.subarray(at, at + 1000)));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), pngChunk('IHDR', header), ...chunks, ...idat,
    pngChunk('IEND', Buffer.alloc(0))]);
}

test('PNGs of every depth and colour type, interlaced or not, with each row filter, export as ffmpeg decodes them', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  const palette = (count) => pngChunk('PLTE', Buffer.from(CELLS.slice(0, count).flat()));
  const kinds = [
    ['grey1', { depth: 1, colorType: 0 }], ['grey2', { depth: 2, colorType: 0 }], ['grey4', { depth: 4, colorType: 0 }],
    ['grey16', { depth: 16, colorType: 0 }], ['rgb16', { depth: 16, colorType: 2 }],
    ['palette2', { depth: 2, colorType: 3, chunks: [palette(4)] }],
    ['palette4-short-trns', { depth: 4, colorType: 3, chunks: [palette(12), pngChunk('tRNS', Buffer.from([0, 100, 200]))] }],
    ['palette8-sbit-gama', { depth: 8, colorType: 3, chunks: [pngChunk('gAMA', Buffer.from([0, 0, 0xb1, 0x8f])),
      pngChunk('sBIT', Buffer.from([5, 6, 5])), palette(12)] }],
    ['grey-alpha8', { depth: 8, colorType: 4 }], ['grey-alpha16', { depth: 16, colorType: 4 }],
    ['rgba8', { depth: 8, colorType: 6 }], ['rgba16', { depth: 16, colorType: 6 }],
  ];
  const cases = [];
  kinds.forEach(([label, options], i) => {
    for (const interlace of [false, true]) {
      const name = `${label}-${interlace ? 'adam7' : 'plain'}.png`;
      fs.writeFileSync(path.join(dir, name), gridPng({ ...options, interlace, filter: [0, 1, 2, 3, 4, undefined][(i * 2 + (interlace ? 1 : 0)) % 6] }));
      cases.push({ name, orientation: 1, jpeg: false });
    }
  });
  for (const name of cases.map((c) => c.name)) runTool('pngcheck', ['-q', path.join(dir, name)]);
  await checkPhotos(t, dir, cases);
});
