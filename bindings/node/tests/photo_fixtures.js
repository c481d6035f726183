// The photos the tests of common tools' files start from, and what they
// read of a PNG: the tools those tests need, a grid of cells of distinct
// colours as a PPM file (any turn, mirror or shift shows), a PNG's chunks,
// and a PNG with its image data cut into chunks of other sizes.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { pngChunk } = require('./image_files.js');
const { hasTool } = require('./tools.js');

const TOOLS = ['convert', 'exiftool', 'cjpeg', 'djpeg', 'jpegtran', 'pngtopam', 'pngcheck', 'ffmpeg', 'ffprobe', 'qpdf', 'gs'];
const missingTools = () => TOOLS.filter((name) => !hasTool(name));
// Colour profiles that Ghostscript ships: sRGB, Adobe RGB (1998), ROMM RGB
// and its CMYK press profile of 187 KB, which takes three APP2 segments.
const PROFILES = '/usr/share/color/icc/ghostscript';

// A 4 x 3 grid of cells of distinct colours at `width` x `height`, as a
// PPM file: any turn, mirror or shift shows.
const CELLS = [
  [230, 30, 30], [30, 200, 40], [40, 60, 220], [240, 220, 30], [200, 40, 200], [30, 210, 210],
  [250, 140, 20], [120, 70, 20], [255, 255, 255], [20, 20, 20], [128, 128, 128], [150, 200, 100],
];
function gridPpm(width, height) {
  const body = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      body.set(CELLS[Math.floor((y * 3) / height) * 4 + Math.floor((x * 4) / width)], (y * width + x) * 3);
    }
  }
  return Buffer.concat([Buffer.from(`P6 ${width} ${height} 255\n`, 'latin1'), body]);
}

function writeGrid(dir, width, height) {
  const file = path.join(dir, `grid-${width}x${height}.ppm`);
  fs.writeFileSync(file, gridPpm(width, height));
  return file;
}
// The chunks of a PNG file as { type, data }.
function pngChunks(png) {
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    chunks.push({ type: png.toString('latin1', at + 4, at + 8), data: png.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return chunks;
}

// The PNG with its image data cut into IDAT chunks of `sizes()` bytes each
// (a size of 0 an empty chunk) as streaming writers split it.
function rechunked(png, sizes) {
  const chunks = pngChunks(png);
  const first = chunks.findIndex((c) => c.type === 'IDAT');
  const last = chunks.findLastIndex((c) => c.type === 'IDAT');
  const data = Buffer.concat(chunks.slice(first, last + 1).map((c) => c.data));
  const pieces = [];
  for (let at = 0; at < data.length;) {
    const size = sizes();
    pieces.push(data.subarray(at, at + size));
    at += size;
  }
  const whole = (list) => list.map((c) => pngChunk(c.type, c.data));
  return Buffer.concat([png.subarray(0, 8), ...whole(chunks.slice(0, first)), ...pieces.map((p) => pngChunk('IDAT', p)),
    ...whole(chunks.slice(last + 1))]);
}


module.exports = { missingTools, PROFILES, gridPpm, writeGrid, pngChunks, rechunked };
