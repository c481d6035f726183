// Small image files that declare huge pictures, as image fills: each is
// refused as undecodable before its pixels are decoded, or decoded within
// the engine's decode budget, and the process stays far below what the
// files declare.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { mod } = require('./support.js');
const { pageWithGraphic } = require('./blocks_support.js');
const { decodePng, assertPixel } = require('./image_files.js');
const bombs = require('./fixtures/image_bombs.js');

const GIB = 1024 * 1024 * 1024;

// The highest resident memory of this process so far, in bytes.
function peakMemory() {
  return process.resourceUsage().maxRSS * 1024;
}

// A 100 × 50 page whose 40 × 20 graphic at (40, 10) has an image fill of
// `bytes`, loaded from a file below the engine's base path; `configure`
// sees the engine first.
function pageWithImageFile(t, bytes, configure = () => {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'image-bombs-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'picture');
  fs.writeFileSync(file, bytes);
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  configure(engine);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', `file://${file}`);
  return { engine, ...pageWithGraphic(engine, [100, 50], 'rect', [40, 10, 40, 20], fill) };
}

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
  const image = decodePng(await engine.exportToBuffer(page, 'image/png'));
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
  await within.engine.exportToBuffer(within.page, 'image/png');
  assert.deepEqual(within.engine.getState(within.graphic), { type: 'Ready' });

  const tight = pageWithImageFile(t, gif, (engine) => engine.setSettingInt('imageDecoding/maxMemoryMiB', 30));
  await assert.rejects(tight.engine.exportToBuffer(tight.page, 'image/png'));
  assert.deepEqual(tight.engine.getState(tight.graphic), { type: 'Error', errorType: 'ImageDecoding' });
});
