// What pictures decode to: photos turned upright by their EXIF orientation
// (the size a new scene gets, the crop that Cover chooses and the pixels
// drawn), 16-bit PNGs without colour chunks in sRGB like 8-bit ones, an
// animated WebP as its first frame, and large pictures decoded, and large
// files read, off the JavaScript thread while an export waits.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { pageOfSize, addGraphic, colorFill } = require('./blocks_support.js');
const { encodePng, largePhotoPng, pngChunk, pixelView, readPpm, withOrientation, assertPixel } = require('./image_files.js');
const { runTool } = require('./run_tool.js');
const { skipWithoutTools } = require('./strict_readers.js');
const { hasTool } = require('./tools.js');
const { dir } = require('./media_files.js');
const { mod } = require('./support.js');
const { cpuEngine, loadTiming, settle } = require('./media_engine.js');

const RED = [255, 0, 0, 255];
const GREEN = [0, 255, 0, 255];
const BLUE = [0, 0, 255, 255];
const WHITE = [255, 255, 255, 255];

// 64 x 32 as stored: red and green at the top, blue and white below.
const quadrants = () => encodePng(64, 32, (x, y) => (y < 16 ? (x < 32 ? RED : GREEN) : (x < 32 ? BLUE : WHITE)));

// The upright corners (top left, top right, bottom left, bottom right) of
// each orientation, from where the tag says the stored first row and
// column are seen.
const UPRIGHT = {
  1: [RED, GREEN, BLUE, WHITE], 2: [GREEN, RED, WHITE, BLUE], 3: [WHITE, BLUE, GREEN, RED],
  4: [BLUE, WHITE, RED, GREEN], 5: [RED, BLUE, GREEN, WHITE], 6: [BLUE, RED, WHITE, GREEN],
  7: [WHITE, GREEN, BLUE, RED], 8: [GREEN, WHITE, RED, BLUE],
};

function writeFile(name, bytes) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return `file://${file}`;
}

// The quadrants written by the engine in `mime` (a JPEG of quality 0.95,
// a lossless WebP), or as PNG.
async function encodedQuadrants(engine, mime) {
  if (mime === 'image/png') return quadrants();
  const scene = await settle(engine, engine.createSceneFromImage(writeFile('quadrants.png', quadrants()), 72));
  const [page] = engine.findByType('page');
  const bytes = await settle(engine, engine.exportToBuffer(page, mime, { jpegQuality: 0.95, webpQuality: 1 }));
  engine.destroy(scene);
  return bytes;
}

test('a photo with an EXIF orientation is laid out, covered and drawn upright', async (t) => {
  const engine = cpuEngine(t);
  const files = { JPEG: await encodedQuadrants(engine, 'image/jpeg') };
  files.PNG = await encodedQuadrants(engine, 'image/png');
  files.WebP = await encodedQuadrants(engine, 'image/webp');
  // Every orientation of a JPEG, what phones write; a turn and a mirroring
  // of the others.
  const cases = [...Object.keys(UPRIGHT).map((o) => ['JPEG', Number(o)]), ['PNG', 6], ['PNG', 4], ['WebP', 8], ['WebP', 3]];
  for (const [format, orientation] of cases) {
    const what = `${format}, orientation ${orientation}`;
    const uri = writeFile(`oriented-${orientation}.${format.toLowerCase()}`, withOrientation(files[format], orientation));
    const turned = orientation >= 5;
    const [width, height] = turned ? [32, 64] : [64, 32];
    const scene = await settle(engine, engine.createSceneFromImage(uri, 72));
    const [page] = engine.findByType('page');
    assert.deepEqual([engine.getWidth(page), engine.getHeight(page)], [width, height], `${what}: page size`);
    const raw = await settle(engine, engine.exportToBuffer(page, 'application/octet-stream'));
    const image = pixelView(width, height, raw);
    const points = [[width / 4, height / 4], [width * 3 / 4, height / 4], [width / 4, height * 3 / 4],
      [width * 3 / 4, height * 3 / 4]];
    points.forEach(([x, y], i) => assertPixel(image.at(x, y), UPRIGHT[orientation][i], 24, `${what}: corner ${i}`));
    // Cover in a square frame cuts the longer side of the upright picture.
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', uri);
    const graphic = addGraphic(engine, page, 'rect', [0, 0, 48, 48], fill);
    engine.setContentFillMode(graphic, 'Cover');
    await settle(engine, engine.exportToBuffer(graphic, 'image/png'));
    const scales = [engine.getCropScaleX(graphic), engine.getCropScaleY(graphic)];
    assert.deepEqual(scales.map((s) => Math.round(s * 100) / 100), turned ? [1, 2] : [2, 1], `${what}: Cover's crop`);
    engine.destroy(scene);
  }
});

// A 2 x 1 PNG of 16-bit samples (each of `samples` times 257, so the same
// fraction as the 8-bit value) of `colorType`, with `chunks` before its
// image data.
function png16(colorType, samples, chunks = []) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(2, 0);
  header.writeUInt32BE(1, 4);
  header[8] = 16;
  header[9] = colorType;
  const row = Buffer.from([0, ...[...samples, ...samples].flatMap((v) => [v, v])]);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), pngChunk('IHDR', header), ...chunks,
    pngChunk('IDAT', zlib.deflateSync(row)), pngChunk('IEND', Buffer.alloc(0))]);
}

test('a 16-bit PNG without gAMA, sRGB or iCCP draws as sRGB, like the 8-bit file of its colours', async (t) => {
  const engine = cpuEngine(t);
  const linear = Buffer.alloc(4);
  linear.writeUInt32BE(100000);
  const cases = [
    ['8-bit RGB', encodePng(2, 1, () => [50, 100, 150, 255]), [50, 100, 150]],
    ['16-bit RGB', png16(2, [50, 100, 150]), [50, 100, 150]],
    ['16-bit RGBA', png16(6, [50, 100, 150, 255]), [50, 100, 150]],
    ['16-bit grey', png16(0, [100]), [100, 100, 100]],
    ['16-bit grey and alpha', png16(4, [150, 255]), [150, 150, 150]],
    ['16-bit RGB tagged sRGB', png16(2, [50, 100, 150], [pngChunk('sRGB', Buffer.from([0]))]), [50, 100, 150]],
    // A stated gamma still counts: linear samples are lighter in sRGB.
    ['16-bit RGB of linear gamma', png16(2, [50, 100, 150], [pngChunk('gAMA', linear)]), [121, 167, 200]],
  ];
  for (const [what, bytes, expected] of cases) {
    const { page } = pageOfSize(engine, [20, 10]);
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', writeFile(`depth-${what.replace(/ /g, '-')}.png`, bytes));
    addGraphic(engine, page, 'rect', [0, 0, 20, 10], fill);
    const raw = await settle(engine, engine.exportToBuffer(page, 'application/octet-stream'));
    assertPixel(pixelView(20, 10, raw).at(10, 5), [...expected, 255], 1, what);
  }
});

test('a large picture decodes on a thread of its own: no call of the export holds the JavaScript thread', async (t) => {
  const engine = cpuEngine(t);
  const { page } = pageOfSize(engine, [400, 300]);
  engine.setFill(page, colorFill(engine, [0, 1, 0, 1]));
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', writeFile('large.png', largePhotoPng(4000, 3000)));
  addGraphic(engine, page, 'rect', [0, 0, 400, 300], fill);
  engine.update();
  const { outcome, value, longest, updates, total } =
    await loadTiming(engine, () => engine.exportToBuffer(page, 'application/octet-stream'));
  assert.equal(outcome, 'loaded');
  const image = pixelView(400, 300, value);
  assertPixel(image.at(50, 150), RED, 2, 'left half');
  assertPixel(image.at(350, 150), BLUE, 2, 'right half');
  // Decoding 12 million pixels is most of the export's time; the calls
  // around it are short.
  assert.ok(updates > 2, `${updates} updates`);
  assert.ok(longest < total / 3, `the longest call took ${longest.toFixed(1)} ms of ${total} ms`);
});

// A PNG's decoder reads nothing after its IEND chunk: zeros there make a
// file of any size whose picture decodes at once.
test('a picture file of 32 MiB or more is read on a thread of its own: no call holds the JavaScript thread', async (t) => {
  const engine = cpuEngine(t);
  const picture = encodePng(2, 1, () => RED);
  const padded = (size) => Buffer.concat([picture, Buffer.alloc(size - picture.length)]);
  const pageOf = (target, file) => {
    const { page } = pageOfSize(target, [20, 10]);
    const fill = target.createFill('image');
    target.setString(fill, 'fill/image/imageFileURI', writeFile(file.name, file.bytes));
    addGraphic(target, page, 'rect', [0, 0, 20, 10], fill);
    return { page, fill };
  };
  // Read at once and on a thread of its own, the same picture.
  for (const size of [32 * 2 ** 20 - 1, 32 * 2 ** 20]) {
    const { page, fill } = pageOf(engine, { name: `padded-${size}.png`, bytes: padded(size) });
    const raw = await settle(engine, engine.exportToBuffer(page, 'application/octet-stream'));
    assertPixel(pixelView(20, 10, raw).at(10, 5), RED, 1, `${size} bytes`);
    assert.deepEqual(engine.getState(fill), { type: 'Ready' }, `${size} bytes`);
  }
  // Reading 192 MiB is most of the export's time; the calls around it are
  // short.
  const { page } = pageOf(engine, { name: 'padded-large.png', bytes: padded(192 * 2 ** 20) });
  const { outcome, value, longest, total } =
    await loadTiming(engine, () => engine.exportToBuffer(page, 'application/octet-stream'));
  assert.equal(outcome, 'loaded');
  assertPixel(pixelView(20, 10, value).at(10, 5), RED, 1, 'read on its own thread');
  assert.ok(longest < total / 3, `the longest call took ${longest.toFixed(1)} ms of ${total} ms`);
  // An engine disposed while it reads stops the read and answers the export.
  const other = mod.createEngine(dir, 'cpu');
  other.update();
  const disposed = pageOf(other, { name: 'padded-large.png', bytes: fs.readFileSync(path.join(dir, 'padded-large.png')) });
  const exported = other.exportToBuffer(disposed.page, 'application/octet-stream');
  other.update();
  assert.equal(other.getState(disposed.fill).type, 'Pending', 'the read still runs');
  other.dispose();
  await assert.rejects(exported, { message: 'Engine has been disposed' });
});

// An animation of three frames of their own colours, 48 x 32, as img2webp
// writes it (lossless, or lossy at quality 80) from PNG files.
function img2webpAnimation(name, frames, options) {
  const pngs = Array.from({ length: frames }, (_, k) => {
    const file = path.join(dir, `${name}-${k}.png`);
    fs.writeFileSync(file, encodePng(48, 32, (x, y) => [(x * 5 + k * 80) % 256, (y * 7 + k * 40) % 256, ((x + y) * 3) % 256, 255]));
    return file;
  });
  const file = path.join(dir, `${name}.webp`);
  runTool('img2webp', ['-loop', '0', ...options, ...pngs, '-o', file], { stdio: 'pipe' });
  return file;
}

test('an animated WebP as img2webp writes it, lossless or lossy, draws its first frame as dwebp decodes that frame', async (t) => {
  if (skipWithoutTools(t, ['webpinfo', 'dwebp']) || !hasTool('img2webp') || !hasTool('webpmux')) return;
  const engine = cpuEngine(t);
  for (const [what, frames, options] of [['lossless', 3, ['-lossless']], ['lossy', 2, ['-lossy', '-q', '80']]]) {
    const file = img2webpAnimation(`animated-${what}`, frames, options);
    // A sound animation of that many frames.
    const info = runTool('webpinfo', [file], { stdio: 'pipe' }).toString();
    assert.match(info, /No error detected/, what);
    assert.equal(info.match(/Chunk ANMF/g).length, frames, what);
    // Its first frame as a still file, which dwebp decodes.
    const first = path.join(dir, `animated-${what}-first.webp`);
    runTool('webpmux', ['-get', 'frame', '1', file, '-o', first], { stdio: 'pipe' });
    const expected = readPpm(runTool('dwebp', ['-nodither', first, '-ppm', '-o', '-'], { stdio: 'pipe' }));
    const scene = await settle(engine, engine.createSceneFromImage(`file://${file}`, 72));
    const [page] = engine.findByType('page');
    assert.deepEqual([engine.getWidth(page), engine.getHeight(page)], [48, 32], `${what}: page size`);
    const image = pixelView(48, 32, await settle(engine, engine.exportToBuffer(page, 'application/octet-stream')));
    for (let y = 0; y < 32; y++) {
      for (let x = 0; x < 48; x++) assertPixel(image.at(x, y), expected.at(x, y), 1, `${what}: pixel ${x}, ${y}`);
    }
    engine.destroy(scene);
  }
});
