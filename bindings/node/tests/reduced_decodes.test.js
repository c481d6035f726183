// Photos drawn small decode at a reduced scale: a thumbnail of a large
// turned JPEG, or of an opaque PNG or WebP, draws within a level a pixel, on
// average, of the same thumbnail drawn from the full decode, and a larger
// export afterwards decodes again and draws what the full decode draws.
//
// Test seconds: 15
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { encodePng, pngChunk, withOrientation } = require('./image_files.js');
const { dir } = require('./media_files.js');
const { addGraphic } = require('./blocks_support.js');
const { cpuEngine, settle } = require('./media_engine.js');
const { mod } = require('./support.js');

const WIDTH = 1024;
const HEIGHT = 768;

// Light over the frame and ripples of a few pixels, with lines one pixel
// wide: what a decode of half the pixels cannot draw at full size.
const photoPixel = (width, height) => (x, y) => {
  const ripple = 30 * Math.sin(x / 3 + Math.sin(y / 17) * 2) * Math.cos(y / 5);
  const line = (x + y) % 2 === 0 ? 25 : -25;
  const clamp = (v) => Math.max(0, Math.min(255, Math.round(v)));
  return [clamp(70 + (140 * x) / width + ripple + line), clamp(100 + (90 * y) / height - ripple), clamp(150 + line), 255];
};
const photo = () => encodePng(WIDTH, HEIGHT, photoPixel(WIDTH, HEIGHT));

// The photo (or the colours of `pixel`) at width x height as an RGB PNG
// (no alpha: opaque by its header).
function opaquePng(width, height, pixel = photoPixel(width, height)) {
  const raw = Buffer.alloc((1 + width * 3) * height);
  for (let y = 0, at = 0; y < height; y++) {
    raw[at++] = 0;
    for (let x = 0; x < width; x++, at += 3) raw.set(pixel(x, y).slice(0, 3), at);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), pngChunk('IHDR', header),
    pngChunk('IDAT', zlib.deflateSync(raw, { level: 1 })), pngChunk('IEND', Buffer.alloc(0))]);
}

// The photo as a JPEG the engine writes, tagged to be turned (upright it is
// 768 x 1024).
async function turnedJpeg(engine) {
  const png = path.join(dir, 'reduced-photo.png');
  fs.writeFileSync(png, photo());
  const scene = await settle(engine, engine.createSceneFromImage(`file://${png}`, 72));
  const [page] = engine.findByType('page');
  const jpeg = await settle(engine, engine.exportToBuffer(page, 'image/jpeg', { jpegQuality: 0.95 }));
  engine.destroy(scene);
  const file = path.join(dir, 'reduced-photo.jpg');
  fs.writeFileSync(file, withOrientation(jpeg, 6));
  return `file://${file}`;
}

// That JPEG, made once for the tests that read it, by an engine of its own.
let turned;
function turnedJpegOnce() {
  turned ??= (async () => {
    const engine = mod.createEngine(dir, 'cpu');
    try {
      return await turnedJpeg(engine);
    } finally {
      engine.dispose();
    }
  })();
  return turned;
}

// A 100 x 100 page the photo covers (or, with a shadow, 80 x 80 of it with
// a soft drop shadow beside); exports of it as raw pixels.
function thumbnailPage(engine, uri, { shadow = false } = {}) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 100);
  engine.setHeight(page, 100);
  engine.appendChild(scene, page);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  const graphic = addGraphic(engine, page, 'rect', shadow ? [0, 0, 80, 80] : [0, 0, 100, 100], fill);
  engine.setContentFillMode(graphic, 'Cover');
  if (shadow) {
    engine.setDropShadowEnabled(graphic, true);
    engine.setDropShadowColorRGBA(graphic, 0.1, 0.2, 0.6, 0.9);
    engine.setDropShadowOffsetX(graphic, 12);
    engine.setDropShadowOffsetY(graphic, 9);
    engine.setDropShadowBlurRadiusX(graphic, 4);
    engine.setDropShadowBlurRadiusY(graphic, 4);
  }
  const raw = (side) => settle(engine, engine.exportToBuffer(page, 'application/octet-stream',
    side ? { targetWidth: side, targetHeight: side, useTargetSize: true } : {}));
  return { small: () => raw(0), large: () => raw(900), at: raw };
}

const meanDifference = (a, b) => {
  assert.equal(a.length, b.length);
  let sum = 0;
  for (let i = 0; i < a.length; i++) sum += Math.abs(a[i] - b[i]);
  return sum / a.length;
};

test('a thumbnail drawn from a reduced decode stays within 1/255 of the full decode, and zooming in decodes again', async (t) => {
  const uri = await turnedJpegOnce();
  // The full decode first: an export that needs all its pixels, then the
  // thumbnail, which draws from the pixels already there.
  const full = thumbnailPage(cpuEngine(t), uri);
  const fullLarge = await full.large();
  const fullSmall = await full.small();
  // A fresh engine draws the thumbnail first: from a decode of half the
  // sides (100 x 133 drawn needs 200 x 267 of the 768 x 1024).
  const reduced = thumbnailPage(cpuEngine(t), uri);
  const reducedSmall = await reduced.small();
  const small = meanDifference(reducedSmall, fullSmall);
  assert.ok(small <= 1, `thumbnail: mean difference ${small.toFixed(3)} of 255`);
  // 900 x 1200 drawn needs all the pixels: decoded again in full, the same
  // picture as the full decode's.
  const large = meanDifference(await reduced.large(), fullLarge);
  assert.ok(large <= 0.05, `zoomed in: mean difference ${large.toFixed(3)} of 255`);
});

test('a thumbnail of an opaque PNG drawn from its box means stays within 1/255 of the full decode', async (t) => {
  // 1600 x 1200 covered into 100 x 100 (133 x 100 drawn): the means of its
  // 8 x 8 blocks, the first mipmap level of a quarter's.
  const file = path.join(dir, 'reduced-photo-opaque.png');
  fs.writeFileSync(file, opaquePng(1600, 1200));
  const uri = `file://${file}`;
  const full = thumbnailPage(cpuEngine(t), uri);
  const fullLarge = await full.large();
  const fullSmall = await full.small();
  const reduced = thumbnailPage(cpuEngine(t), uri);
  const small = meanDifference(await reduced.small(), fullSmall);
  // The box means and the full decode's box mipmaps differ only by the
  // rounding of each level, under half a level a channel on average.
  assert.ok(small <= 0.5, `thumbnail: mean difference ${small.toFixed(3)} of 255`);
  const large = meanDifference(await reduced.large(), fullLarge);
  assert.ok(large <= 0.05, `zoomed in: mean difference ${large.toFixed(3)} of 255`);
});

test('a thumbnail of an opaque WebP, lossy or lossless, drawn from its reduced decode stays within 1/255 of the full decode', async (t) => {
  // 1200 x 900 covered into 100 x 100 (133 x 100 drawn): libwebp scales it
  // to 150 x 113 as it decodes, the first mipmap level of a quarter's.
  const engine = cpuEngine(t);
  const png = path.join(dir, 'reduced-photo-for-webp.png');
  fs.writeFileSync(png, opaquePng(1200, 900));
  const scene = await settle(engine, engine.createSceneFromImage(`file://${png}`, 72));
  const [page] = engine.findByType('page');
  const files = {};
  for (const [what, quality] of [['lossy', 0.9], ['lossless', 1]]) {
    files[what] = path.join(dir, `reduced-photo-${what}.webp`);
    fs.writeFileSync(files[what], await settle(engine, engine.exportToBuffer(page, 'image/webp', { webpQuality: quality })));
  }
  engine.destroy(scene);
  for (const [what, file] of Object.entries(files)) {
    const uri = `file://${file}`;
    const full = thumbnailPage(cpuEngine(t), uri);
    const fullLarge = await full.large();
    const fullSmall = await full.small();
    const reduced = thumbnailPage(cpuEngine(t), uri);
    const small = meanDifference(await reduced.small(), fullSmall);
    assert.ok(small <= 1, `${what} thumbnail: mean difference ${small.toFixed(3)} of 255`);
    const large = meanDifference(await reduced.large(), fullLarge);
    assert.ok(large <= 0.05, `${what} zoomed in: mean difference ${large.toFixed(3)} of 255`);
  }
});

test('a drop shadow under a picture drawn from a reduced decode is the shadow the full decode casts', async (t) => {
  const uri = await turnedJpegOnce();
  const full = thumbnailPage(cpuEngine(t), uri, { shadow: true });
  await full.large();
  const fullSmall = await full.small();
  // The shadow's silhouette and the picture both from the reduced decode.
  const reducedSmall = await thumbnailPage(cpuEngine(t), uri, { shadow: true }).small();
  const mean = meanDifference(reducedSmall, fullSmall);
  assert.ok(mean <= 1, `mean difference ${mean.toFixed(3)} of 255`);
  // Beside the picture only the shadow shows: the same there.
  const at = (x, y) => (y * 100 + x) * 4;
  for (const [x, y] of [[90, 50], [50, 92], [95, 95], [85, 20]]) {
    assert.deepEqual([...reducedSmall.subarray(at(x, y), at(x, y) + 4)], [...fullSmall.subarray(at(x, y), at(x, y) + 4)],
      `shadow at ${x}, ${y}`);
  }
  // Something is drawn there at all (not an empty page).
  assert.ok(fullSmall[at(90, 50) + 3] > 0, 'the shadow shows beside the picture');
});

test('a photo beyond the size limit drawn small decodes at the step of its stored size, drawing what the larger step draws', async (t) => {
  // Limited to 520 (390 x 520 of the 768 x 1024, a step of 1.97 as 4096 is
  // of a 48-megapixel photo's 8064). A 50 x 50 thumbnail (50 x 67 drawn)
  // needs 100 x 134: a quarter of the stored size (192 x 256), whose first
  // mipmap level the drawing samples, so the decode is the eighth itself;
  // the limited size's steps took the quarter. An engine that drew the
  // 100 x 100 thumbnail first holds the quarter and draws the 50 x 50 from
  // it.
  const uri = await turnedJpegOnce();
  const limited = () => {
    const engine = cpuEngine(t);
    engine.setSettingInt('maxImageSize', 520);
    return engine;
  };
  const quarter = thumbnailPage(limited(), uri);
  await quarter.at(100);
  const fromQuarter = await quarter.at(50);
  const fromEighth = await thumbnailPage(limited(), uri).at(50);
  // Each pixel of the eighth is its block's mean where the quarter's level
  // is the mean of its 2 x 2 samples (each the low terms of a quarter of
  // the block), rounded twice: they differ by the rounding, and by the
  // chroma's 2 x 2 transform against the quarter's 4 x 4 one halved (seen:
  // 0.25 of a level on average, 2 at most).
  const mean = meanDifference(fromEighth, fromQuarter);
  assert.ok(mean <= 0.75, `mean difference ${mean.toFixed(3)} of 255`);
});

// Pictures whose sides are no multiple of the decode's step: the last pixel
// of a reduced decode covers only what is left of the side, and the
// thumbnail must still show the whole picture over the whole page, as the
// full decode draws it. Sizes and thumbnails are drawn from a seeded
// generator; the first rows are the sizes a stretched decode showed on.
const oddSizes = [
  { width: 81, height: 53, target: 17 },
  { width: 203, height: 130, target: 23 },
  { width: 1001, height: 757, target: 61 },
];
{
  let seed = 20270101;
  const next = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  for (let i = 0; i < 4; i++) {
    const width = 60 + next(900);
    const height = 60 + next(700);
    oddSizes.push({ width, height, target: Math.max(8, Math.floor(Math.max(width, height) / (3 + next(20)))) });
  }
}

// A page of the picture's size that the picture fills; thumbnails of it
// `target` pixels on its longer side, as raw pixels.
async function pictureThumbnail(engine, uri, target) {
  await settle(engine, engine.createSceneFromImage(uri));
  const [page] = engine.findByType('page');
  const wide = engine.getWidth(page) >= engine.getHeight(page);
  const size = wide ? { targetWidth: target, targetHeight: 1 } : { targetWidth: 1, targetHeight: target };
  return () => settle(engine, engine.exportToBuffer(page, 'application/octet-stream', { ...size, useTargetSize: true }));
}

for (const { width, height, target } of oddSizes) {
  test(`a thumbnail ${target} wide of a ${width} x ${height} JPEG, PNG and WebP from a reduced decode shows the full decode's picture`, async (t) => {
    const png = path.join(dir, `reduced-odd-${width}x${height}.png`);
    fs.writeFileSync(png, opaquePng(width, height));
    const maker = cpuEngine(t);
    await settle(maker, maker.createSceneFromImage(`file://${png}`));
    const jpeg = await settle(maker, maker.exportToBuffer(maker.findByType('page')[0], 'image/jpeg', { jpegQuality: 0.95 }));
    const jpg = path.join(dir, `reduced-odd-${width}x${height}.jpg`);
    fs.writeFileSync(jpg, jpeg);
    const webp = path.join(dir, `reduced-odd-${width}x${height}.webp`);
    fs.writeFileSync(webp, await settle(maker, maker.exportToBuffer(maker.findByType('page')[0], 'image/webp', { webpQuality: 0.9 })));
    for (const uri of [`file://${png}`, `file://${jpg}`, `file://${webp}`]) {
      // The full decode first (a full-size export), then the thumbnail.
      const fullEngine = cpuEngine(t);
      const full = await pictureThumbnail(fullEngine, uri, target);
      await settle(fullEngine, fullEngine.exportToBuffer(fullEngine.findByType('page')[0], 'application/octet-stream'));
      const fromFull = await full();
      const fromReduced = await (await pictureThumbnail(cpuEngine(t), uri, target))();
      const mean = meanDifference(fromReduced, fromFull);
      // Within 0.6 of a level; stretched over the page, as a decode by
      // steps and a mipmap level of an odd side were, 2.5 to 3.6. A lossy
      // WebP is scaled by libwebp as dwebp -resize scales it, its luma and
      // chroma planes before they become RGB: on this picture's colours,
      // which change sign from pixel to pixel, up to 1.43 on the smallest
      // pictures, 0.8 on the others.
      const within = uri.endsWith('.webp') ? 1.6 : 1;
      assert.ok(mean <= within, `${path.basename(uri)}: mean difference ${mean.toFixed(3)} of 255`);
    }
  });
}

// A JPEG turned by its EXIF orientation: turned upright, the stored
// picture's first pixels land at the right or the bottom, and the part of a
// step left over at the left or the top. 201 x 129 is a pixel over a
// multiple of 8, the step of a thumbnail 20 wide; a thumbnail 19 wide of
// 329 x 193 halves the eighth, 25 rows high, whose pairs start a row into
// the stored picture where the upright one takes its rows last first. The
// reduced decode must keep the picture where the full decode draws it.
// Ramps, on which every filter draws the same (the mean of a ramp is its
// middle).
for (const [width, height, target] of [[201, 129, 20], [329, 193, 19]]) {
  test(`the thumbnail ${target} wide of a turned ${width} x ${height} JPEG from a reduced decode keeps the picture where the full decode draws it`, async (t) => {
    const png = path.join(dir, `reduced-ramps-${width}.png`);
    fs.writeFileSync(png, encodePng(width, height, (x, y) => [Math.round((x * 255) / (width - 1)),
      Math.round((y * 255) / (height - 1)), 90, 255]));
    const maker = cpuEngine(t);
    await settle(maker, maker.createSceneFromImage(`file://${png}`));
    const jpeg = await settle(maker, maker.exportToBuffer(maker.findByType('page')[0], 'image/jpeg', { jpegQuality: 1 }));
    for (const orientation of [1, 2, 3, 4, 5, 6, 7, 8]) {
      const file = path.join(dir, `reduced-ramps-${width}-${orientation}.jpg`);
      fs.writeFileSync(file, withOrientation(jpeg, orientation));
      const fullEngine = cpuEngine(t);
      const full = await pictureThumbnail(fullEngine, `file://${file}`, target);
      await settle(fullEngine, fullEngine.exportToBuffer(fullEngine.findByType('page')[0], 'application/octet-stream'));
      const fromFull = await full();
      const fromReduced = await (await pictureThumbnail(cpuEngine(t), `file://${file}`, target))();
      // Within 0.6 of a level; with the steps counted from the left, 2.2,
      // and with the halved pairs counted from the stored picture's first
      // row, 2.7.
      const mean = meanDifference(fromReduced, fromFull);
      assert.ok(mean <= 1, `orientation ${orientation}: mean difference ${mean.toFixed(3)} of 255`);
    }
  });
}

// A frame eight pixels wide along every edge of a picture of odd sides, as
// a thumbnail 50 wide: the right and bottom lines show as the left and top
// ones do, from a JPEG's eighth halved (95 rows at an eighth of 757), an
// opaque PNG's box means and, for a PNG with alpha, the full decode's
// mipmaps. Where the end of an odd side was left out, they showed less or
// not at all.
test('a thumbnail shows the lines along the right and bottom edges of a picture of odd sides', async (t) => {
  const [width, height] = [1001, 757];
  const line = (x, y) => x < 8 || y < 8 || x >= width - 8 || y >= height - 8;
  const opaque = path.join(dir, 'reduced-framed.png');
  fs.writeFileSync(opaque, opaquePng(width, height, (x, y) => (line(x, y) ? [255, 0, 0] : [255, 255, 255])));
  const withAlpha = path.join(dir, 'reduced-framed-alpha.png');
  fs.writeFileSync(withAlpha, encodePng(width, height, (x, y) => (line(x, y) ? [255, 0, 0, 255] : [255, 255, 255, 254])));
  const maker = cpuEngine(t);
  await settle(maker, maker.createSceneFromImage(`file://${opaque}`));
  const jpeg = path.join(dir, 'reduced-framed.jpg');
  fs.writeFileSync(jpeg, await settle(maker, maker.exportToBuffer(maker.findByType('page')[0], 'image/jpeg', { jpegQuality: 1 })));
  for (const file of [jpeg, opaque, withAlpha]) {
    const side = 50;
    const pixels = await (await pictureThumbnail(cpuEngine(t), `file://${file}`, side))();
    const rows = pixels.length / 4 / side;
    const green = (x, y) => pixels[(y * side + x) * 4 + 1];
    const [midX, midY] = [Math.floor(side / 2), Math.floor(rows / 2)];
    assert.ok(green(0, midY) < 200 && green(midX, 0) < 200, `${path.basename(file)}: the left and top lines show`);
    // The last pixel of an odd side covers less of it: a little lighter.
    assert.ok(Math.abs(green(side - 1, midY) - green(0, midY)) <= 48,
      `${path.basename(file)}: right ${green(side - 1, midY)} against left ${green(0, midY)}`);
    assert.ok(Math.abs(green(midX, rows - 1) - green(midX, 0)) <= 48,
      `${path.basename(file)}: bottom ${green(midX, rows - 1)} against top ${green(midX, 0)}`);
  }
});
