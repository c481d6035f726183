// Raster exports of seeded scenes (pictures, text, strokes, blurs, shadows,
// blend modes, groups, pages with and without a background) read by
// ImageMagick with its warnings as errors beside the format's own strict
// readers, each format against the PNG of the same export; the TGA's
// header read by hand; the image of a colour-mask export against the plain
// export; a group's export against its page's export cropped; an export at
// a target size against the same page at a higher DPI.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { settle } = require('./media_engine.js');
const { generator } = require('./history_walk.js');
const { seededScene } = require('./seeded_scenes.js');
const { addSeededContent } = require('./seeded_pages.js');
const { addGraphic, colorFill } = require('./blocks_support.js');
const { skipWithoutTools, StrictReading, checkJpeg, checkWebp } = require('./strict_readers.js');
const { overBlack } = require('./image_files.js');
const { spawnToolSync } = require('./tool_runner.js');
const { toolEnvironment } = require('./tool_environment.js');

// The generator's seed; another one (VANTOR_RASTER_SEED) runs other scenes.
const SEED = Number(process.env.VANTOR_RASTER_SEED ?? 314);

const exported = (engine, block, mime, options = {}) =>
  settle(engine, engine.exportToBuffer(block, mime, options)).then((bytes) => Buffer.from(bytes));

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-raster-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));
let files = 0;
function fileOf(bytes, extension) {
  files += 1;
  const file = path.join(scratch, `${files}.${extension}`);
  fs.writeFileSync(file, bytes);
  return file;
}

// Runs an ImageMagick tool; it must succeed and print nothing on standard
// error. Its standard output.
function magick(label, name, args, encoding = 'utf8') {
  const run = spawnToolSync(name, args, { env: toolEnvironment(), encoding, maxBuffer: 1 << 30, timeout: 120000 });
  const stderr = Buffer.from(run.stderr ?? '').toString('utf8');
  assert.equal(run.status, 0, `${label}: ${name} ${args.join(' ')} exits with ${run.status}\n${stderr}`);
  assert.equal(stderr, '', `${label}: ${name} reports on standard error`);
  return run.stdout;
}

// ImageMagick reads the file with every warning an error, as `format` of
// the size.
function identified(label, bytes, extension, format, { width, height }) {
  const file = fileOf(bytes, extension);
  const said = magick(label, 'identify', ['-regard-warnings', '-format', '%m %w %h\\n', file]).trim();
  assert.equal(said, `${format} ${width} ${height}`, `${label}: identify`);
  return file;
}

// The header of a TGA the engine writes, read by hand: no image id and no
// colour map, uncompressed true colour of 32 bits a pixel at the origin,
// the descriptor stating 8 alpha bits and rows from the top, and exactly
// the pixels after it (no footer).
function checkTgaHeader(label, data, { width, height }) {
  assert.equal(data.length, 18 + width * height * 4, `${label}: TGA size`);
  const header = {
    idLength: data[0], colorMapType: data[1], imageType: data[2], colorMap: [...data.subarray(3, 8)],
    origin: [data.readUInt16LE(8), data.readUInt16LE(10)], width: data.readUInt16LE(12),
    height: data.readUInt16LE(14), bitsPerPixel: data[16], alphaBits: data[17] & 0x0f,
    topToBottom: Boolean(data[17] & 0x20), rightToLeft: Boolean(data[17] & 0x10), reserved: data[17] >> 6,
  };
  assert.deepEqual(header, {
    idLength: 0, colorMapType: 0, imageType: 2, colorMap: [0, 0, 0, 0, 0], origin: [0, 0], width, height,
    bitsPerPixel: 32, alphaBits: 8, topToBottom: true, rightToLeft: false, reserved: 0,
  }, `${label}: TGA header`);
}

// The TGA's pixels as ImageMagick reads them, RGBA.
function magickPixels(label, file) {
  return magick(label, 'convert', [file, '-depth', '8', 'rgba:-'], 'buffer');
}

// Whether two RGBA pictures agree exactly in alpha and, where a pixel is
// not fully transparent, in colour; the first pixel where they do not.
function firstDifference(a, b) {
  if (a.length !== b.length) return `${a.length} against ${b.length} bytes`;
  for (let i = 0; i < a.length; i += 4) {
    const same = a[i + 3] === b[i + 3] && (a[i + 3] === 0 || (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]));
    if (!same) return `pixel ${i / 4}: [${[...a.subarray(i, i + 4)]}] against [${[...b.subarray(i, i + 4)]}]`;
  }
  return null;
}

// The largest difference of two RGBA pictures of one size, their colours
// premultiplied by their alpha (as they are composited), in levels.
function premultipliedDifference(a, b) {
  let most = 0;
  for (let i = 0; i < a.length; i += 4) {
    for (let c = 0; c < 3; c += 1) most = Math.max(most, Math.abs(a[i + c] * a[i + 3] - b[i + c] * b[i + 3]) / 255);
    most = Math.max(most, Math.abs(a[i + 3] - b[i + 3]));
  }
  return most;
}

// The largest difference of a channel of two RGBA pictures of one size.
function largestDifference(a, b) {
  let most = 0;
  for (let i = 0; i < a.length; i += 1) most = Math.max(most, Math.abs(a[i] - b[i]));
  return most;
}

// The mean difference of the colour channels of two opaque RGBA pictures.
function meanDifference(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; i += 4) {
    for (let c = 0; c < 3; c += 1) sum += Math.abs(a[i + c] - b[i + c]);
  }
  return sum / (a.length / 4 * 3);
}

const isTranslucent = (rgba) => rgba.some((value, i) => i % 4 === 3 && value !== 255);

// A lossy file's mean difference from the PNG: the worst seen at quality
// 0 on small pages was 9.
const LOSSY_TOLERANCE = 16;

test('every raster format of seeded scenes passes ImageMagick and its strict readers and holds the PNG\'s pixels', async (t) => {
  if (skipWithoutTools(t, ['identify', 'convert', 'pngcheck', 'pngfix', 'ffmpeg', 'djpeg', 'webpinfo', 'dwebp'])) return;
  const engine = cpuEngine(t);
  const random = generator(SEED);
  const reading = new StrictReading();
  const cases = [];
  for (let round = 0; round < 3; round += 1) {
    const { pages } = seededScene(engine, random, { pageCount: 4, low: 1, high: 180 });
    for (const page of pages) {
      const size = { width: engine.getWidth(page), height: engine.getHeight(page) };
      const level = Math.floor(random() * 10);
      const jpegQuality = Math.floor(random() * 101) / 100;
      const webpQuality = Math.floor(random() * 100) / 100;
      const label = `seed ${SEED}, round ${round}, page ${page}: ${size.width} × ${size.height}, level ${level}, ` +
        `JPEG ${jpegQuality}, WebP ${webpQuality}`;
      const png = await exported(engine, page, 'image/png', { pngCompressionLevel: level });
      const raw = await exported(engine, page, 'application/octet-stream');
      const alpha = isTranslucent(raw);
      const decoded = reading.png(label, png, { ...size, alpha });
      identified(label, png, 'png', 'PNG', size);
      const jpeg = await exported(engine, page, 'image/jpeg', { jpegQuality });
      identified(label, jpeg, 'jpg', 'JPEG', size);
      const lossless = await exported(engine, page, 'image/webp');
      identified(label, lossless, 'webp', 'WEBP', size);
      const lossy = await exported(engine, page, 'image/webp', { webpQuality });
      identified(label, lossy, 'webp', 'WEBP', size);
      const tga = await exported(engine, page, 'image/x-tga');
      checkTgaHeader(label, tga, size);
      const tgaFile = identified(label, tga, 'tga', 'TGA', size);
      cases.push({ label, size, alpha, raw, decoded, jpegQuality, jpeg, lossless, lossy,
        tga: reading.tga(label, tga, size), tgaByMagick: magickPixels(label, tgaFile) });
    }
  }
  reading.finish();
  for (const c of cases) {
    assert.equal(firstDifference(c.decoded.pixels, c.raw), null, `${c.label}: the PNG holds the raw pixels`);
    const png = c.decoded.pixels;
    // TGA holds straight alpha, as the PNG does: both of its readers read
    // the PNG's pixels exactly.
    assert.equal(firstDifference(c.tga.pixels, png), null, `${c.label}: ffmpeg reads the TGA as the PNG`);
    assert.equal(firstDifference(c.tgaByMagick, png), null, `${c.label}: ImageMagick reads the TGA as the PNG`);
    const webp = checkWebp(c.label, c.lossless, { ...c.size, lossless: true, alpha: c.alpha });
    assert.equal(firstDifference(webp, png), null, `${c.label}: the lossless WebP holds the PNG's pixels`);
    checkWebp(c.label, c.lossy, { ...c.size, lossless: false, alpha: c.alpha });
    // A JPEG shows the page as drawn over black.
    const jpeg = checkJpeg(c.label, c.jpeg, c.size);
    const mean = meanDifference(jpeg, overBlack(png));
    assert.ok(mean < LOSSY_TOLERANCE, `${c.label}: the JPEG differs from the PNG over black by ${mean.toFixed(2)}`);
  }
});

// The image of a colour-mask export went through the encoders as straight
// colours, and a JPEG took them at full strength where alpha was below 1:
// the JPEG of a translucent page came out brighter than its plain export,
// 40 to 120 levels where the page's alpha was about 0.3.
test('the image of a colour-mask export is the plain export where the mask colour is not drawn, in every format', async (t) => {
  if (skipWithoutTools(t, ['djpeg', 'dwebp', 'webpinfo', 'convert', 'identify'])) return;
  const engine = cpuEngine(t);
  const random = generator(SEED + 1);
  // No seeded colour is exactly this one.
  const mask = [0.5, 1 / 255, 254 / 255];
  for (let round = 0; round < 2; round += 1) {
    const { pages } = seededScene(engine, random, { pageCount: 3, low: 8, high: 120 });
    for (const page of pages) {
      const size = { width: engine.getWidth(page), height: engine.getHeight(page) };
      const label = `seed ${SEED + 1}, round ${round}, page ${page}: ${size.width} × ${size.height}`;
      const raw = await exported(engine, page, 'application/octet-stream');
      const [maskedRaw] = await settle(engine, engine.exportWithColorMaskToBuffer(page, 'image/png', ...mask, {}));
      const plainPng = await exported(engine, page, 'image/png');
      assert.ok(Buffer.from(maskedRaw).equals(plainPng), `${label}: the PNG image is the plain PNG`);
      for (const [mime, extension, read] of [
        ['image/jpeg', 'jpg', (bytes) => checkJpeg(label, bytes, size)],
        ['image/webp', 'webp', (bytes) => checkWebp(label, bytes, { ...size, lossless: true, alpha: isTranslucent(raw) })],
        ['image/x-tga', 'tga', (bytes) => {
          checkTgaHeader(label, bytes, size);
          return magickPixels(label, identified(label, bytes, 'tga', 'TGA', size));
        }],
      ]) {
        const [image] = await settle(engine, engine.exportWithColorMaskToBuffer(page, mime, ...mask, {}));
        const plain = read(await exported(engine, page, mime));
        const masked = read(Buffer.from(image));
        const most = largestDifference(masked, plain);
        assert.ok(most <= (mime === 'image/jpeg' ? 6 : 0), `${label}: the ${extension} image differs by ${most} levels`);
      }
    }
  }
});

// A group exported alone is its page's export cropped to the group's
// bounds, on a page without a background: blocks on whole pixels, blend
// modes and opacities within the group and on it.
test('a group\'s export is its page\'s export cropped to the group', async (t) => {
  const engine = cpuEngine(t);
  const random = generator(SEED + 2);
  const modes = ['Normal', 'Multiply', 'Screen', 'Darken', 'Difference', 'LinearBurn', 'Hue'];
  for (let i = 0; i < 8; i += 1) {
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    const [width, height] = [20 + Math.floor(random() * 200), 20 + Math.floor(random() * 200)];
    engine.setWidth(page, width);
    engine.setHeight(page, height);
    engine.setFillEnabled(page, false);
    const blocks = Array.from({ length: 2 + Math.floor(random() * 4) }, () => {
      const [w, h] = [1 + Math.floor(random() * width / 2), 1 + Math.floor(random() * height / 2)];
      const frame = [Math.floor(random() * (width - w)), Math.floor(random() * (height - h)), w, h];
      // No ellipse: one drawn straight onto the export's pixels takes the
      // oval rasteriser, one in a blended group's layer Cairo's, whose edges
      // differ by tens of levels as each follows the curve.
      const shape = ['rect', 'star', 'polygon'][Math.floor(random() * 3)];
      const block = addGraphic(engine, page, shape, frame, colorFill(engine, [random(), random(), random(), random()]));
      if (random() < 0.5) engine.setBlendMode(block, modes[Math.floor(random() * modes.length)]);
      return block;
    });
    const group = engine.group(blocks);
    if (random() < 0.5) engine.setOpacity(group, 0.3 + 0.7 * random());
    if (random() < 0.5) engine.setBlendMode(group, modes[Math.floor(random() * modes.length)]);
    engine.update();
    const box = ['X', 'Y', 'Width', 'Height'].map((side) => engine[`getGlobalBoundingBox${side}`](group));
    const label = `seed ${SEED + 2}, case ${i}: page ${width} × ${height}, group at ${box.join(', ')}`;
    assert.ok(box.every(Number.isInteger), `${label}: the group lies on whole pixels`);
    const whole = await exported(engine, page, 'application/octet-stream');
    const alone = await exported(engine, group, 'application/octet-stream');
    const [x0, y0, w, h] = box;
    assert.equal(alone.length, w * h * 4, `${label}: the group's size`);
    const cropped = Buffer.alloc(w * h * 4);
    for (let y = 0; y < h; y += 1) whole.copy(cropped, y * w * 4, ((y0 + y) * width + x0) * 4, ((y0 + y) * width + x0 + w) * 4);
    // The group is composited on its own where the page draws it into its
    // layer: a level of rounding apart.
    const most = premultipliedDifference(alone, cropped);
    assert.ok(most <= 1.5, `${label}: the group differs from the page cropped by ${most.toFixed(2)} levels`);
    engine.destroy(scene);
  }
});

// A page in inches at 72 DPI with a target of twice its size in pixels is
// the page at 144 DPI: the same area drawn at the same scale.
test('an export at a target size is the export at the DPI of that size', async (t) => {
  const engine = cpuEngine(t);
  const random = generator(SEED + 3);
  for (let i = 0; i < 6; i += 1) {
    const scene = engine.createScene();
    engine.setDesignUnit(scene, 'Inch');
    const page = engine.create('page');
    engine.appendChild(scene, page);
    // Sides of whole pixels at 72 DPI.
    const [width, height] = [1 + Math.floor(random() * 150), 1 + Math.floor(random() * 150)];
    engine.setWidth(page, width / 72);
    engine.setHeight(page, height / 72);
    addSeededContent(engine, random, page, [width / 72, height / 72], { count: 4, alpha: random() < 0.5,
      text: random() < 0.5 ? 'Vantor Ångström' : undefined });
    const scale = 2 + Math.floor(random() * 2);
    const label = `seed ${SEED + 3}, case ${i}: ${width} × ${height} px at 72 DPI, ${scale} times`;
    engine.setFloat(scene, 'scene/dpi', 72);
    engine.update();
    const targeted = await exported(engine, page, 'image/png', { useTargetSize: true, targetWidth: width * scale,
      targetHeight: height * scale });
    engine.setFloat(scene, 'scene/dpi', 72 * scale);
    engine.update();
    const denser = await exported(engine, page, 'image/png');
    assert.equal(targeted.readUInt32BE(16), width * scale, `${label}: width`);
    assert.equal(targeted.readUInt32BE(20), height * scale, `${label}: height`);
    assert.ok(targeted.equals(denser), `${label}: the target size draws as the DPI does`);
    engine.destroy(scene);
  }
});

// Pages as long as an export may be, one pixel across: each format's
// strict readers take them (a WebP holds at most 16383 pixels a side, and
// ImageMagick's policy here reads no side beyond 16000), and a pixel more
// is refused before anything is drawn.
test('exports of the largest side the engine draws pass the strict readers; one pixel more is refused', async (t) => {
  if (skipWithoutTools(t, ['identify', 'pngcheck', 'pngfix', 'ffmpeg', 'djpeg', 'webpinfo', 'dwebp'])) return;
  const engine = cpuEngine(t);
  const max = engine.getMaxExportSize();
  const reading = new StrictReading();
  const scene = engine.createScene();
  for (const [width, height] of [[max, 1], [1, max], [16383, 1], [1, 16000]]) {
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, width);
    engine.setHeight(page, height);
    addGraphic(engine, page, 'rect', [width / 3, height / 3, width / 3, height / 3], colorFill(engine, [1, 0.5, 0, 0.5]));
    engine.update();
    const size = { width, height };
    const label = `${width} × ${height}`;
    const side = Math.max(width, height);
    const png = await exported(engine, page, 'image/png');
    reading.png(label, png, { ...size, alpha: false });
    const jpeg = await exported(engine, page, 'image/jpeg');
    checkJpeg(label, jpeg, size);
    const tga = await exported(engine, page, 'image/x-tga');
    checkTgaHeader(label, tga, size);
    reading.tga(label, tga, size);
    if (side <= 16383) {
      const webp = await exported(engine, page, 'image/webp');
      checkWebp(label, webp, { ...size, lossless: true, alpha: false });
      if (side > 16000) continue;
      for (const [bytes, extension, format] of [[png, 'png', 'PNG'], [jpeg, 'jpg', 'JPEG'], [tga, 'tga', 'TGA'],
        [webp, 'webp', 'WEBP']]) {
        identified(label, bytes, extension, format, size);
      }
      continue;
    }
    for (const mime of ['image/png', 'image/jpeg', 'image/x-tga', 'application/octet-stream']) {
      const [w, h] = width === max ? [max + 1, 1] : [1, max + 1];
      await assert.rejects(exported(engine, page, mime, { useTargetSize: true, targetWidth: w, targetHeight: h }),
        { message: `The output size of ${w}x${h} px for the export exceeds the maximum supported size ${max} of the device.\n` },
        `${label}: ${mime} a pixel longer`);
    }
  }
  reading.finish();
});
