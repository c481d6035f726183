// The image files of exports, read by strict outside readers over seeded
// pages: PNG at every compression level, JPEG at qualities from 0 to 1,
// lossless and lossy WebP, TGA, with and without translucent pixels, from
// 1 × 1 to 2000 × 2000 pixels, and the image and mask of colour-mask
// exports. The lossless files decode to the raw export's pixels, the lossy
// ones close to them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { settle } = require('./media_engine.js');
const { generator } = require('./history_walk.js');
const { seededPage, randomSize } = require('./seeded_pages.js');
const { pageOfSize, addGraphic } = require('./blocks_support.js');
const { skipWithoutTools, StrictReading, checkJpeg, checkWebp } = require('./strict_readers.js');
const { overBlack } = require('./image_files.js');

// The generator's seed; another one (VANTOR_STRICT_SEED) runs other pages.
const SEED = Number(process.env.VANTOR_STRICT_SEED ?? 96);

// The sizes of `count` cases: the thin ones first, then small and medium
// ones in turn; with `largest`, 2000 × 2000 once, as the last.
function sizes(random, count, { largest = true } = {}) {
  const fixed = [[1, 1], [1, 1 + Math.floor(random() * 40)], [1 + Math.floor(random() * 40), 1]];
  const drawn = Array.from({ length: count - fixed.length - (largest ? 1 : 0) },
    (_, i) => (i % 2 ? randomSize(random, 65, 600) : randomSize(random, 2, 64)));
  return [...fixed, ...drawn, ...(largest ? [[2000, 2000]] : [])];
}

const exported = (engine, block, mime, options = {}) => settle(engine, engine.exportToBuffer(block, mime, options));

// A seeded page of `size`, its raw pixels and whether any is translucent.
async function seededRaster(engine, random, size, alpha) {
  const { page } = seededPage(engine, random, size, { alpha, count: 1 + Math.floor(random() * 5) });
  engine.update();
  const raw = Buffer.from(await exported(engine, page, 'application/octet-stream'));
  let translucent = false;
  for (let i = 3; i < raw.length && !translucent; i += 4) translucent = raw[i] !== 255;
  return { page, raw, translucent };
}

// The mean difference of the channels of two RGBA pictures, their colours
// premultiplied by their alpha (the colour of a pixel that is almost
// transparent counts that little).
function meanDifference(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; i += 4) {
    for (let c = 0; c < 3; c += 1) sum += Math.abs(a[i + c] * a[i + 3] - b[i + c] * b[i + 3]) / 255;
    sum += Math.abs(a[i + 3] - b[i + 3]);
  }
  return sum / a.length;
}

// How far a lossy file's pixels may be from the raw ones on average: the
// worst seen, at quality 0 and on pictures a few pixels thin, was 12; in
// the same runs, translucent pixels taken as opaque came to 18 to 55.
const LOSSY_TOLERANCE = 20;

// Whether two RGBA pictures agree exactly wherever a pixel is not fully
// transparent, and in alpha everywhere (a fully transparent pixel's colour
// is not kept by every format); the first pixel where they do not.
function firstDifference(a, b) {
  for (let i = 0; i < a.length; i += 4) {
    const same = a[i + 3] === b[i + 3] && (a[i + 3] === 0 || (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]));
    if (!same) return `pixel ${i / 4}: [${[...a.subarray(i, i + 4)]}] against [${[...b.subarray(i, i + 4)]}]`;
  }
  return null;
}

test('PNG exports at every level, with and without alpha, pass pngcheck and libpng and decode to the raw pixels', async (t) => {
  if (skipWithoutTools(t, ['pngcheck', 'pngfix', 'ffmpeg'])) return;
  const engine = cpuEngine(t);
  const random = generator(SEED);
  const reading = new StrictReading();
  const levels = Array.from({ length: 20 }, (_, i) => i >> 1);
  const decoded = [];
  for (const [i, size] of sizes(random, levels.length + 1).entries()) {
    const level = levels[i] ?? 9;
    const alpha = i % 2 === 1;
    const label = `seed ${SEED}, case ${i}: ${size.join(' × ')}, level ${level}${alpha ? ', translucent page' : ''}`;
    const { page, raw, translucent } = await seededRaster(engine, random, size, alpha);
    assert.ok(alpha || !translucent, `${label}: an opaque page has no translucent pixel`);
    const png = await exported(engine, page, 'image/png', { pngCompressionLevel: level });
    decoded.push([reading.png(label, png, { width: size[0], height: size[1], alpha: translucent }), raw]);
  }
  reading.finish();
  for (const [{ label, pixels }, raw] of decoded) assert.ok(pixels.equals(raw), `${label}: the PNG holds the raw export's pixels`);
});

test('the image and the mask of colour-mask exports pass the strict readers of their formats', async (t) => {
  if (skipWithoutTools(t, ['pngcheck', 'pngfix', 'ffmpeg', 'djpeg', 'webpinfo', 'dwebp'])) return;
  const engine = cpuEngine(t);
  const random = generator(SEED + 1);
  const reading = new StrictReading();
  const formats = [
    ['image/png', (label, bytes, size, alpha) => reading.png(label, bytes, { ...size, alpha })],
    ['image/jpeg', (label, bytes, size) => checkJpeg(label, bytes, size)],
    ['image/webp', (label, bytes, size, alpha) => checkWebp(label, bytes, { ...size, lossless: true, alpha })],
  ];
  for (const [i, [mime, check]] of formats.entries()) {
    const [width, height] = randomSize(random, 2, 120);
    const { page, translucent } = await seededRaster(engine, random, [width, height], i !== 2);
    const [r, g, b] = [random(), random(), random()];
    const [image, mask] = await settle(engine, engine.exportWithColorMaskToBuffer(page, mime, r, g, b, {}));
    const label = `seed ${SEED + 1}, ${mime} ${width} × ${height}, mask colour ${[r, g, b]}`;
    check(`${label}: image`, image, { width, height }, translucent);
    check(`${label}: mask`, mask, { width, height }, translucent);
  }
  reading.finish();
});

test('JPEG exports at qualities from 0 to 1, of opaque and translucent pages, pass a strict libjpeg decode and keep the colours', async (t) => {
  if (skipWithoutTools(t, ['djpeg'])) return;
  const engine = cpuEngine(t);
  const random = generator(SEED + 2);
  const qualities = [0, 1, 0.9, ...Array.from({ length: 7 }, (_, i) => (i % 2 ? random() : 0.5 + random() / 2))];
  for (const [i, size] of sizes(random, qualities.length + 1).entries()) {
    const jpegQuality = qualities[i] ?? 0.9;
    const alpha = i % 3 === 2;
    const label = `seed ${SEED + 2}, case ${i}: ${size.join(' × ')}, quality ${jpegQuality}${alpha ? ', translucent page' : ''}`;
    const { page, raw } = await seededRaster(engine, random, size, alpha);
    const jpeg = await exported(engine, page, 'image/jpeg', { jpegQuality });
    const decoded = checkJpeg(label, jpeg, { width: size[0], height: size[1] });
    // Translucent pixels come out as if drawn over black.
    const mean = meanDifference(decoded, overBlack(raw));
    assert.ok(mean < LOSSY_TOLERANCE, `${label}: the pixels differ by ${mean.toFixed(2)} on average`);
  }
});

test('WebP exports, lossless and lossy, with and without alpha, pass webpinfo and dwebp and keep the pixels', async (t) => {
  if (skipWithoutTools(t, ['webpinfo', 'dwebp'])) return;
  const engine = cpuEngine(t);
  const random = generator(SEED + 3);
  for (const [i, size] of sizes(random, 13).entries()) {
    const lossless = i % 2 === 0;
    const alpha = i % 4 >= 2;
    const webpQuality = lossless ? 1 : Math.floor(random() * 100) / 100;
    const label = `seed ${SEED + 3}, case ${i}: ${size.join(' × ')}, quality ${webpQuality}${alpha ? ', translucent page' : ''}`;
    const { page, raw, translucent } = await seededRaster(engine, random, size, alpha);
    const webp = await exported(engine, page, 'image/webp', { webpQuality });
    const decoded = checkWebp(label, webp, { width: size[0], height: size[1], lossless, alpha: translucent });
    if (lossless) {
      assert.equal(firstDifference(decoded, raw), null, `${label}: the lossless file holds the raw export's pixels`);
    } else {
      const mean = meanDifference(decoded, raw);
      assert.ok(mean < LOSSY_TOLERANCE, `${label}: the pixels differ by ${mean.toFixed(2)} on average`);
    }
  }
});

// `bytes` drawn at their own size on a transparent page of `size`: the
// raw pixels and the page exported again as `mime`.
async function readBack(engine, bytes, size, mime) {
  const { scene, page } = pageOfSize(engine, size);
  engine.setFillEnabled(page, false);
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, bytes);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  addGraphic(engine, page, 'rect', [0, 0, ...size], fill);
  const raw = Buffer.from(await exported(engine, page, 'application/octet-stream'));
  const again = await exported(engine, page, mime);
  engine.destroy(scene);
  engine.destroyBuffer(uri);
  return { raw, again };
}

// Translucent pixels read back from a lossless WebP came out shifted, by
// up to 63 levels where alpha is below 16, and more with each round: the
// file reads as its PNG does, round after round of export and import.
test('a lossless WebP the engine wrote reads back as the PNG of the same page does, round after round', async (t) => {
  if (skipWithoutTools(t, ['dwebp'])) return;
  const engine = cpuEngine(t);
  const random = generator(SEED + 5);
  for (const [i, size] of sizes(random, 6, { largest: false }).entries()) {
    const label = `seed ${SEED + 5}, case ${i}: ${size.join(' × ')}`;
    const { page, raw, translucent } = await seededRaster(engine, random, size, true);
    assert.ok(translucent, `${label}: the page has translucent pixels`);
    let png = await exported(engine, page, 'image/png');
    let webp = await exported(engine, page, 'image/webp');
    for (let round = 1; round <= 3; round += 1) {
      const what = `${label}, round ${round}`;
      const decoded = checkWebp(what, webp, { width: size[0], height: size[1], lossless: true, alpha: true });
      assert.equal(firstDifference(decoded, raw), null, `${what}: dwebp reads the raw pixels`);
      const fromPng = await readBack(engine, png, size, 'image/png');
      const fromWebp = await readBack(engine, webp, size, 'image/webp');
      assert.equal(firstDifference(fromWebp.raw, fromPng.raw), null, `${what}: the WebP reads as the PNG`);
      assert.equal(firstDifference(fromWebp.raw, raw), null, `${what}: the WebP reads as it was written`);
      [png, webp] = [fromPng.again, fromWebp.again];
    }
  }
});

test('TGA exports decode with ffmpeg to the raw pixels', async (t) => {
  if (skipWithoutTools(t, ['ffmpeg'])) return;
  const engine = cpuEngine(t);
  const random = generator(SEED + 4);
  const reading = new StrictReading();
  const decoded = [];
  // Its rows are stored as they are: a large one adds nothing.
  for (const [i, size] of sizes(random, 6, { largest: false }).entries()) {
    const alpha = i % 2 === 1;
    const label = `seed ${SEED + 4}, case ${i}: ${size.join(' × ')}${alpha ? ', translucent page' : ''}`;
    const { page, raw } = await seededRaster(engine, random, size, alpha);
    decoded.push([reading.tga(label, await exported(engine, page, 'image/x-tga'), { width: size[0], height: size[1] }), raw]);
  }
  reading.finish();
  for (const [{ label, pixels }, raw] of decoded) {
    assert.equal(firstDifference(pixels, raw), null, `${label}: the TGA holds the raw export's pixels`);
  }
});
