// Reading the image files an export writes, for the module's tests: PNG
// (8-bit RGB or RGBA, not interlaced) decoded to pixels, TGA, binary PPM
// and raw pixels read as they lie, the sizes that JPEG and WebP headers
// state; small RGBA PNG files made for the tests, and files given an EXIF
// orientation.
'use strict';
const zlib = require('node:zlib');
const assert = require('node:assert/strict');

// The pixels drawn over black, opaque: how a JPEG shows translucent ones.
function overBlack(rgba) {
  const out = Buffer.from(rgba);
  for (let i = 0; i < out.length; i += 4) {
    for (let c = 0; c < 3; c += 1) out[i + c] = Math.round(rgba[i + c] * rgba[i + 3] / 255);
    out[i + 3] = 255;
  }
  return out;
}

// Pixels as { width, height, rgba, at(x, y) → [r, g, b, a] }.
function pixelView(width, height, rgba) {
  return {
    width,
    height,
    rgba,
    at(x, y) {
      const i = (y * width + x) * 4;
      return [rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]];
    },
  };
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The rows of 8-bit samples of a PNG's inflated image data, each row's
// filter undone (a filter type past Paeth's is refused). Each filter has a
// loop of its own: the first row reads zeros above it, the first pixel of a
// row zeros to its left.
function unfiltered(raw, width, height, channels) {
  const stride = width * channels;
  assert.equal(raw.length, (stride + 1) * height, 'image data of the size');
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const from = y * (stride + 1) + 1;
    const at = y * stride;
    const above = at - stride;
    assert.ok(filter <= 4, `row ${y}: filter type ${filter}`);
    if (filter === 0 || (filter === 2 && y === 0)) {
      raw.copy(rows, at, from, from + stride);
    } else if (filter === 2) {
      for (let x = 0; x < stride; x++) rows[at + x] = (raw[from + x] + rows[above + x]) & 0xff;
    } else if (y === 0) {
      // Nothing above: Average adds half the left sample, Paeth the left one
      // (as Sub does).
      for (let x = 0; x < channels; x++) rows[at + x] = raw[from + x];
      if (filter === 3) {
        for (let x = channels; x < stride; x++) rows[at + x] = (raw[from + x] + (rows[at + x - channels] >> 1)) & 0xff;
      } else {
        for (let x = channels; x < stride; x++) rows[at + x] = (raw[from + x] + rows[at + x - channels]) & 0xff;
      }
    } else if (filter === 1) {
      for (let x = 0; x < channels; x++) rows[at + x] = raw[from + x];
      for (let x = channels; x < stride; x++) rows[at + x] = (raw[from + x] + rows[at + x - channels]) & 0xff;
    } else if (filter === 3) {
      for (let x = 0; x < channels; x++) rows[at + x] = (raw[from + x] + (rows[above + x] >> 1)) & 0xff;
      for (let x = channels; x < stride; x++) {
        rows[at + x] = (raw[from + x] + ((rows[at + x - channels] + rows[above + x]) >> 1)) & 0xff;
      }
    } else {
      // Paeth with nothing to the left predicts the sample above.
      for (let x = 0; x < channels; x++) rows[at + x] = (raw[from + x] + rows[above + x]) & 0xff;
      for (let x = channels; x < stride; x++) {
        const a = rows[at + x - channels];
        const b = rows[above + x];
        const c = rows[above + x - channels];
        // paeth(a, b, c), inline.
        const pa = b > c ? b - c : c - b;
        const pb = a > c ? a - c : c - a;
        const pc = a + b > 2 * c ? a + b - 2 * c : 2 * c - a - b;
        const predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        rows[at + x] = (raw[from + x] + predictor) & 0xff;
      }
    }
  }
  return rows;
}

function decodePng(bytes) {
  const data = Buffer.from(bytes);
  assert.deepEqual([...data.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'PNG signature');
  let offset = 8;
  let header;
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const type = data.toString('latin1', offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colorType: body[9],
        interlace: body[12] };
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    offset += 12 + length;
  }
  assert.ok(header, 'IHDR chunk');
  assert.equal(header.depth, 8, 'bit depth');
  assert.equal(header.interlace, 0, 'interlace');
  const channels = { 2: 3, 6: 4 }[header.colorType];
  assert.ok(channels, `colour type ${header.colorType}`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rows = unfiltered(raw, header.width, header.height, channels);
  if (channels === 4) return pixelView(header.width, header.height, rows);
  const rgba = Buffer.alloc(header.width * header.height * 4, 255);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgba[i] = rows[j];
    rgba[i + 1] = rows[j + 1];
    rgba[i + 2] = rows[j + 2];
  }
  return pixelView(header.width, header.height, rgba);
}

// A binary PPM (P6, 8-bit samples, as Ghostscript's ppmraw device writes
// it) as opaque RGBA pixels.
function readPpm(bytes) {
  const data = Buffer.from(bytes);
  const fields = [];
  let at = 0;
  while (fields.length < 4) {
    while (at < data.length && /\s/.test(String.fromCharCode(data[at]))) at++;
    if (data[at] === 0x23) {
      while (at < data.length && data[at] !== 0x0a) at++;
      continue;
    }
    const start = at;
    while (at < data.length && !/\s/.test(String.fromCharCode(data[at]))) at++;
    assert.ok(at > start, 'PPM header');
    fields.push(data.toString('latin1', start, at));
  }
  const [magic, width, height, maxval] = [fields[0], Number(fields[1]), Number(fields[2]), Number(fields[3])];
  assert.equal(magic, 'P6', 'PPM magic');
  assert.equal(maxval, 255, 'PPM sample depth');
  const pixels = data.subarray(at + 1);
  assert.equal(pixels.length, width * height * 3, 'PPM samples of the size');
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgba[i] = pixels[j];
    rgba[i + 1] = pixels[j + 1];
    rgba[i + 2] = pixels[j + 2];
  }
  return pixelView(width, height, rgba);
}

// Uncompressed 32-bit true-colour TGA with its header fields.
function readTga(bytes) {
  const data = Buffer.from(bytes);
  const header = {
    idLength: data[0], colorMapType: data[1], imageType: data[2],
    width: data.readUInt16LE(12), height: data.readUInt16LE(14), bitsPerPixel: data[16], descriptor: data[17],
  };
  const pixels = data.subarray(18 + header.idLength);
  const rgba = Buffer.alloc(header.width * header.height * 4);
  for (let i = 0; i < header.width * header.height; i++) {
    rgba[i * 4] = pixels[i * 4 + 2];
    rgba[i * 4 + 1] = pixels[i * 4 + 1];
    rgba[i * 4 + 2] = pixels[i * 4];
    rgba[i * 4 + 3] = pixels[i * 4 + 3];
  }
  return { header, ...pixelView(header.width, header.height, rgba) };
}

// The size in the first start-of-frame segment of a JPEG file.
function jpegSize(bytes) {
  const data = Buffer.from(bytes);
  assert.deepEqual([...data.subarray(0, 3)], [0xff, 0xd8, 0xff], 'JPEG start of image');
  let offset = 2;
  while (offset < data.length) {
    const marker = data[offset + 1];
    const length = data.readUInt16BE(offset + 2);
    if (marker >= 0xc0 && marker <= 0xc2) {
      return { width: data.readUInt16BE(offset + 7), height: data.readUInt16BE(offset + 5) };
    }
    offset += 2 + length;
  }
  assert.fail('JPEG without a frame header');
}

// The size in a WebP file's lossless (VP8L) or lossy (VP8) bitstream header.
function webpSize(bytes) {
  const data = Buffer.from(bytes);
  assert.equal(data.toString('latin1', 0, 4), 'RIFF');
  assert.equal(data.toString('latin1', 8, 12), 'WEBP');
  const chunk = data.toString('latin1', 12, 16);
  if (chunk === 'VP8L') {
    const bits = data.readUInt32LE(21);
    return { width: (bits & 0x3fff) + 1, height: ((bits >> 14) & 0x3fff) + 1, lossless: true };
  }
  assert.equal(chunk, 'VP8 ');
  return { width: data.readUInt16LE(26) & 0x3fff, height: data.readUInt16LE(28) & 0x3fff, lossless: false };
}

// Asserts each channel within `tolerance` of the expected one.
function assertPixel(actual, expected, tolerance, label) {
  const close = actual.every((value, i) => Math.abs(value - expected[i]) <= tolerance);
  assert.ok(close, `${label}: got [${actual}], expected [${expected}] ±${tolerance}`);
}

// CRC-32 (as PNG chunks and ZIP entries carry it) of a byte sequence.
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function pngChunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}
// An RGBA PNG whose header declares width × height and whose image data is
// `rows` (each a filter byte and the row's pixels), deflated.
function rgbaPngOfRows(width, height, rows) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', zlib.deflateSync(rows)),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}
// An RGBA PNG of width × height from pixel(x, y) → [r, g, b, a].
function encodePng(width, height, pixel) {
  const rows = [];
  for (let y = 0; y < height; y += 1) {
    rows.push(Buffer.from([0]));
    for (let x = 0; x < width; x += 1) rows.push(Buffer.from(pixel(x, y)));
  }
  return rgbaPngOfRows(width, height, Buffer.concat(rows));
}

// A width × height RGB PNG (8000 × 6000 unless told), left half red, right
// half blue: every row after the first filtered "up" to zeros, so it is a
// few hundred kilobytes.
function largePhotoPng(width = 8000, height = 6000) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const rowBytes = 1 + width * 3;
  const raw = Buffer.alloc(rowBytes * height);
  for (let x = 0; x < width; x += 1) raw[1 + x * 3 + (x < width / 2 ? 0 : 2)] = 255;
  for (let y = 1; y < height; y += 1) raw[y * rowBytes] = 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), pngChunk('IHDR', header),
    pngChunk('IDAT', zlib.deflateSync(raw)), pngChunk('IEND', Buffer.alloc(0))]);
}

// TIFF data (big-endian, or little-endian) of one directory holding the
// orientation.
function exifTiff(orientation, little = false) {
  const t = Buffer.alloc(26);
  const u16 = (v, at) => (little ? t.writeUInt16LE(v, at) : t.writeUInt16BE(v, at));
  const u32 = (v, at) => (little ? t.writeUInt32LE(v, at) : t.writeUInt32BE(v, at));
  t.write(little ? 'II' : 'MM', 0, 'latin1');
  u16(42, 2);
  u32(8, 4);
  u16(1, 8);
  u16(0x0112, 10);
  u16(3, 12);
  u32(1, 14);
  u16(orientation, 18);
  u32(0, 22);
  return t;
}

// The file with EXIF data of `orientation` where each format keeps it: a
// JPEG's APP1 segment after its start, a PNG's eXIf chunk after its
// header, a WebP's EXIF chunk in the extended layout.
function withOrientation(bytes, orientation) {
  const file = Buffer.from(bytes);
  const tiff = exifTiff(orientation, orientation % 2 === 0);
  if (file[0] === 0xff) {
    const head = Buffer.from([0xff, 0xe1, 0, 0]);
    head.writeUInt16BE(tiff.length + 8, 2);
    return Buffer.concat([file.subarray(0, 2), head, Buffer.from('Exif\0\0', 'latin1'), tiff, file.subarray(2)]);
  }
  if (file[0] === 0x89) return Buffer.concat([file.subarray(0, 33), pngChunk('eXIf', tiff), file.subarray(33)]);
  const { width, height } = webpSize(file);
  const vp8x = Buffer.alloc(18);
  vp8x.write('VP8X', 0, 'latin1');
  vp8x.writeUInt32LE(10, 4);
  vp8x[8] = 0x08;
  vp8x.writeUIntLE(width - 1, 12, 3);
  vp8x.writeUIntLE(height - 1, 15, 3);
  const exif = Buffer.alloc(8);
  exif.write('EXIF', 0, 'latin1');
  exif.writeUInt32LE(tiff.length, 4);
  const body = Buffer.concat([Buffer.from('WEBP', 'latin1'), vp8x, file.subarray(12), exif, tiff]);
  const riff = Buffer.alloc(8);
  riff.write('RIFF', 0, 'latin1');
  riff.writeUInt32LE(body.length, 4);
  return Buffer.concat([riff, body]);
}

module.exports = {
  decodePng, readPpm, encodePng, rgbaPngOfRows, largePhotoPng, crc32, pngChunk, readTga, jpegSize, webpSize, withOrientation, pixelView, assertPixel,
  overBlack,
};
