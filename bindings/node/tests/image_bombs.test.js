// Small image files that declare huge pictures, as image fills: each is
// refused as undecodable before its pixels are decoded, or decoded within
// the engine's decode budget, and the process stays far below what the
// files declare.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageWithImageFile: pageWithPicture } = require('./image_page.js');
const zlib = require('node:zlib');
const { decodePng, assertPixel, pngChunk, largePhotoPng } = require('./image_files.js');
const bombs = require('./fixtures/image_bombs.js');
const { settle } = require('./media_engine.js');

const GIB = 1024 * 1024 * 1024;

// The highest resident memory of this process so far, in bytes.
function peakMemory() {
  return process.resourceUsage().maxRSS * 1024;
}

// A 100 × 50 page whose 40 × 20 graphic at (40, 10) has an image fill of
// `bytes`; `configure` sees the engine first.
const pageWithImageFile = (t, bytes, configure) =>
  pageWithPicture(t, bytes, { pageSize: [100, 50], frame: [40, 10, 40, 20], configure });

const refused = [
  ['a 35-byte GIF with a 16384 × 16384 screen', bombs.gifScreenBomb],
  ['a 32-KB 1-bit PNG of 16384 × 16384 pixels', bombs.pngBitBomb],
  ['a 320-byte BMP declaring 16384 × 12000 pixels', bombs.bmpHeaderBomb],
  ['a 144-byte progressive JPEG declaring 65500 × 30000 pixels', bombs.progressiveJpegBomb],
];

for (const [name, make] of refused) {
  test(`${name} is refused as undecodable, and the export with it cancelled`, async (t) => {
    const bytes = make();
    assert.ok(bytes.length <= 64 * 1024, `${bytes.length} bytes`);
    const { engine, page, graphic } = pageWithImageFile(t, bytes);
    await assert.rejects(engine.exportToBuffer(page, 'image/png'), (error) => {
      assert.match(error.message, /^The export was cancelled due to block \d+ having an error/);
      return true;
    });
    assert.deepEqual(engine.getState(graphic), { type: 'Error', errorType: 'ImageDecoding' });
    assert.ok(peakMemory() < 2 * GIB, `peak memory ${Math.round(peakMemory() / 2 ** 20)} MiB`);
  });
}

test('a valid 16384 × 16384 baseline JPEG decodes at a reduced scale and draws', async (t) => {
  // At 1/8, to the largest side asked for.
  const { engine, page, graphic } = pageWithImageFile(t, bombs.largeBaselineJpeg(), (e) => e.setSettingInt('maxImageSize', 2048));
  const image = decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png')));
  assertPixel(image.at(60, 20), [128, 128, 128, 255], 2, 'the picture is mid grey');
  assert.deepEqual(engine.getState(graphic), { type: 'Ready' });
  assert.ok(peakMemory() < 2 * GIB, `peak memory ${Math.round(peakMemory() / 2 ** 20)} MiB`);
});

test('the decode budget is a setting: a screen within it decodes, and a smaller budget refuses it', async (t) => {
  // A 2048 × 2048 screen: 4.2 million pixels, 36 MiB for a GIF.
  const gif = bombs.gifScreenBomb(2048);
  const within = pageWithImageFile(t, gif);
  assert.equal(within.engine.getSettingInt('imageDecoding/maxPixels'), 32 * 2 ** 20);
  assert.equal(within.engine.getSettingInt('imageDecoding/maxMemoryMiB'), 256);
  await settle(within.engine, within.engine.exportToBuffer(within.page, 'image/png'));
  assert.deepEqual(within.engine.getState(within.graphic), { type: 'Ready' });

  const tight = pageWithImageFile(t, gif, (engine) => engine.setSettingInt('imageDecoding/maxMemoryMiB', 30));
  await assert.rejects(settle(tight.engine, tight.engine.exportToBuffer(tight.page, 'image/png')));
  assert.deepEqual(tight.engine.getState(tight.graphic), { type: 'Error', errorType: 'ImageDecoding' });
});

const PNG_SIGNATURE = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

// An 8-bit RGBA header of width × height.
function ihdr(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  return pngChunk('IHDR', header);
}

// A 1 × 1 PNG (about 100 bytes) with a chunk of `type` before its image
// data whose length field says 2^31 − 1 bytes.
function pngWithALongChunk(type) {
  const chunk = pngChunk(type, Buffer.from('Comment\0hello'));
  chunk.writeUInt32BE(0x7fffffff, 0);
  return Buffer.concat([PNG_SIGNATURE, ihdr(1, 1), chunk,
    pngChunk('IDAT', zlib.deflateSync(Buffer.from([0, 255, 0, 0, 255]))), pngChunk('IEND', Buffer.alloc(0))]);
}

for (const type of ['tEXt', 'zTXt', 'iTXt', 'iCCP', 'eXIf']) {
  test(`a 100-byte PNG whose ${type} chunk declares 2^31 − 1 bytes is refused at once, with little memory`, async (t) => {
    const bytes = pngWithALongChunk(type);
    assert.ok(bytes.length < 120, `${bytes.length} bytes`);
    const before = peakMemory();
    const started = process.hrtime.bigint();
    const { engine, page, graphic } = pageWithImageFile(t, bytes);
    await assert.rejects(engine.exportToBuffer(page, 'image/png'));
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    assert.deepEqual(engine.getState(graphic), { type: 'Error', errorType: 'ImageDecoding' });
    assert.ok(peakMemory() - before < 256 * 2 ** 20, `peak memory grew by ${Math.round((peakMemory() - before) / 2 ** 20)} MiB`);
    assert.ok(seconds < 1.5, `${seconds.toFixed(2)} s`);
  });
}

// A lossless WebP of width × height pixels of one colour ([r, g, b]): one
// symbol per prefix code, so its pixels take no bits.
function constantLosslessWebp(width, height, [r, g, b]) {
  const bytes = [];
  let acc = 0;
  let used = 0;
  const put = (value, count) => {
    for (let i = 0; i < count; i += 1) {
      acc |= ((value >>> i) & 1) << used;
      used += 1;
      if (used === 8) { bytes.push(acc); acc = 0; used = 0; }
    }
  };
  put(0x2f, 8);
  put(width - 1, 14);
  put(height - 1, 14);
  put(0, 1); // no alpha
  put(0, 3);
  put(0, 3); // no transform, colour cache or meta prefix codes
  for (const value of [g, r, b, 255]) { put(1, 1); put(0, 1); put(1, 1); put(value, 8); }
  put(1, 1); put(0, 1); put(0, 1); put(0, 1);
  if (used > 0) put(0, 8 - used);
  const data = Buffer.from(bytes.length % 2 ? [...bytes, 0] : bytes);
  const head = Buffer.alloc(20);
  head.write('RIFF', 0, 'latin1');
  head.writeUInt32LE(12 + data.length, 4);
  head.write('WEBPVP8L', 8, 'latin1');
  head.writeUInt32LE(bytes.length, 16);
  return Buffer.concat([head, data]);
}

test('an 8000 × 6000 PNG photo decodes straight into the largest image size, within a budget smaller than its pixels', async (t) => {
  const bytes = largePhotoPng();
  assert.ok(bytes.length < 1024 * 1024, `${bytes.length} bytes`);
  // Its full pixels would take 183 MiB.
  const { engine, page, graphic } = pageWithImageFile(t, bytes, (e) => e.setSettingInt('imageDecoding/maxMemoryMiB', 64));
  const image = decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png')));
  assert.deepEqual(engine.getState(graphic), { type: 'Ready' });
  // The graphic spans x 40..80 of the page: red, then blue.
  assertPixel(image.at(45, 20), [255, 0, 0, 255], 2, 'the left half');
  assertPixel(image.at(75, 20), [0, 0, 255, 255], 2, 'the right half');
});

test('an 8000 × 6000 lossless WebP decodes scaled into the largest image size and draws', async (t) => {
  const bytes = constantLosslessWebp(8000, 6000, [20, 200, 90]);
  const { engine, page, graphic } = pageWithImageFile(t, bytes);
  const image = decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png')));
  assert.deepEqual(engine.getState(graphic), { type: 'Ready' });
  assertPixel(image.at(60, 20), [20, 200, 90, 255], 1, 'its colour');
});
