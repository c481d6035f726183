// The strict readers refuse damaged files: files the engine wrote, each
// damaged in one way that a reader of its format must notice, either in the
// layout walked here or by the outside tool.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, runMediaExport, settle, timedPage } = require('./media_engine.js');
const { pageWithGraphic, colorFill } = require('./blocks_support.js');
const zlib = require('node:zlib');
const { pngChunk } = require('./image_files.js');
const { skipWithoutTools, StrictReading, checkJpeg, checkWebp, checkPdf, checkZip, mp4Boxes } = require('./strict_readers.js');

const SIZE = { width: 40, height: 30 };

// The file with the chunk or box from `start` to `end` grown by `bytes` at
// its end: its size field (RIFF: little-endian after the type, and the
// file's RIFF size; MP4: big-endian before it) grown too.
function grown(file, [start, end], bytes, layout) {
  const out = Buffer.concat([file.subarray(0, end), bytes, file.subarray(end)]);
  if (layout === 'riff') {
    out.writeUInt32LE(out.readUInt32LE(start + 4) + bytes.length, start + 4);
    out.writeUInt32LE(out.length - 8, 4);
  } else {
    out.writeUInt32BE(out.readUInt32BE(start) + bytes.length, start);
  }
  return out;
}

// A simple WebP file of one chunk.
function webpOf(type, body) {
  const chunk = Buffer.alloc(8);
  chunk.write(type, 0, 'latin1');
  chunk.writeUInt32LE(body.length, 4);
  const padded = Buffer.concat([chunk, body, Buffer.alloc(body.length & 1)]);
  const head = Buffer.alloc(12);
  head.write('RIFF', 0, 'latin1');
  head.writeUInt32LE(padded.length + 4, 4);
  head.write('WEBP', 8, 'latin1');
  return Buffer.concat([head, padded]);
}

// Each PNG chunk, with its CRC recomputed after `change` has changed its
// data (given type and data, returning the new data).
function rechunked(png, change) {
  const data = Buffer.from(png);
  const chunks = [data.subarray(0, 8)];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    const changed = change(type, body);
    chunks.push(changed === body ? data.subarray(at, at + 12 + length) : pngChunk(type, changed));
    at += 12 + length;
  }
  return Buffer.concat(chunks);
}

const reading = (add) => (label, bytes) => {
  const strict = new StrictReading();
  add(strict, label, bytes);
  strict.finish();
};

test('each strict reader refuses a file damaged in a way its format forbids', async (t) => {
  if (skipWithoutTools(t, ['pngcheck', 'pngfix', 'djpeg', 'webpinfo', 'dwebp', 'qpdf', 'xmllint', 'unzip', 'ffmpeg',
    'gst-discoverer-1.0', 'soxi'])) return;
  const engine = cpuEngine(t);
  const { scene, page } = pageWithGraphic(engine, [SIZE.width, SIZE.height], 'ellipse', [5, 5, 20, 15],
    colorFill(engine, [0.2, 0.4, 0.6, 1]));
  const file = async (mime, options = {}) => Buffer.from(await settle(engine, engine.exportToBuffer(page, mime, options)));
  const png = await file('image/png');
  const jpeg = await file('image/jpeg');
  const webp = await file('image/webp');
  const pdf = await file('application/pdf');
  const svg = await file('image/svg+xml');
  const zip = Buffer.from(await settle(engine, engine.saveSceneToArchive(scene)));
  const video = timedPage(engine, [32, 32], 0.5);
  const mp4 = Buffer.from((await runMediaExport(engine, (progress, result) =>
    engine.exportVideoToBuffer(video, 0, 0.5, 'video/mp4', progress, result, {}))).data);
  const wav = Buffer.from((await runMediaExport(engine, (progress, result) =>
    engine.exportAudioToBuffer(video, 0, 0.5, 'audio/wav', progress, result, {}))).data);

  const checks = {
    png: reading((strict, label, bytes) => strict.png(label, bytes, { ...SIZE, alpha: false })),
    jpeg: (label, bytes) => checkJpeg(label, bytes, SIZE),
    webp: (label, bytes) => checkWebp(label, bytes, { ...SIZE, lossless: true, alpha: false }),
    pdf: (label, bytes) => checkPdf(label, bytes, { pages: 1 }),
    svg: reading((strict, label, bytes) => strict.svg(label, bytes, SIZE)),
    zip: (label, bytes) => checkZip(label, bytes),
    mp4: reading((strict, label, bytes) => strict.mp4(label, bytes)),
    wav: reading((strict, label, bytes) => strict.wav(label, bytes)),
  };
  const sos = jpeg.indexOf(Buffer.from([0xff, 0xda]));
  const boxes = mp4Boxes('mp4', mp4, 0, mp4.length);
  const moov = boxes.find((box) => box.type === 'moov');
  const mdat = boxes.find((box) => box.type === 'mdat');
  const filterFive = rechunked(png, (type, body) => {
    if (type !== 'IDAT') return body;
    const rows = zlib.inflateSync(body);
    rows[0] = 5;
    return zlib.deflateSync(rows);
  });
  const damagedSamples = Buffer.from(mp4);
  damagedSamples.fill(0xff, mdat.at + 8, mdat.at + 12);
  const cases = [
    // format, what is damaged, the damaged file, what the refusal says
    ['png', 'the end chunk\'s CRC is 0', Buffer.concat([png.subarray(0, -4), Buffer.alloc(4)]), /CRC of chunk \d+ \(IEND\)/],
    ['png', 'a byte after the zlib stream', rechunked(png, (type, body) => (type === 'IDAT' ? Buffer.concat([body, Buffer.from([0])]) : body)),
      /bytes after the zlib stream/],
    ['png', 'a row of filter type 5', filterFive, /filter type 5 of row 0/],
    ['png', 'an unknown critical chunk', Buffer.concat([png.subarray(0, -12), pngChunk('ABCD', Buffer.from('x')), png.subarray(-12)]),
      /pngcheck/],
    ['jpeg', 'a byte after the end of the image', Buffer.concat([jpeg, Buffer.from([0])]), /bytes after EOI/],
    ['jpeg', 'entropy-coded data cut short', Buffer.concat([jpeg.subarray(0, sos + 200), jpeg.subarray(sos + 260)]), /djpeg/],
    ['webp', 'a RIFF size 2 bytes too large', (() => { const b = Buffer.from(webp); b.writeUInt32LE(b.readUInt32LE(4) + 2, 4); return b; })(),
      /RIFF size/],
    ['webp', 'a lossless stream cut short', webpOf('VP8L', webp.subarray(20, webp.length - 6)), /webpinfo|dwebp/],
    ['pdf', 'a cross-reference offset that misses', Buffer.from(pdf.toString('latin1').replace(/startxref\n(\d+)/,
      (_, at) => `startxref\n${Number(at) + 7}`), 'latin1'), /qpdf/],
    ['svg', 'an unescaped ampersand', Buffer.from(svg.toString('utf8').replace('</svg>', '<g>&</g></svg>')), /xmllint/],
    ['zip', 'a byte of the document changed', (() => { const b = Buffer.from(zip); b[60] ^= 0x55; return b; })(), /unzip/],
    ['mp4', 'the movie box a byte longer than its boxes', grown(mp4, [moov.at, moov.at + moov.size], Buffer.alloc(1), 'box'),
      /add up|reaches|past the end/],
    ['mp4', 'a sample\'s length field damaged', damagedSamples, /ffmpeg|gst-discoverer/],
    ['wav', 'a RIFF size 4 bytes short', (() => { const b = Buffer.from(wav); b.writeUInt32LE(b.length - 12, 4); return b; })(), /RIFF size/],
    ['wav', 'half a frame of samples', grown(wav, [wav.indexOf('data', 12), wav.length], Buffer.alloc(4), 'riff'), /whole frames/],
  ];
  // Undamaged, each passes.
  for (const [format, bytes] of Object.entries({ png, jpeg, webp, pdf, svg, zip, mp4, wav })) checks[format](`${format} as written`, bytes);
  for (const [format, what, bytes, refusal] of cases) {
    assert.throws(() => checks[format](`${format}: ${what}`, bytes), (error) => {
      assert.ok(error instanceof assert.AssertionError, `${format}: ${what}: ${error}`);
      assert.match(error.message, refusal, `${format}: ${what}`);
      return true;
    }, `${format}: ${what} is refused`);
  }
});
