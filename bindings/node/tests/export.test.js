// exportToBuffer: the exported files decoded and checked pixel by pixel,
// the option and error paths, waiting for loading blocks, and the scene
// left as it was.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { mod, cpuEngine, track, nextTurn } = require('./support.js');
const { pageOfSize, colorFill, addGraphic, setSharpDropShadow, refusedNumber, INTEGER, UNSIGNED } = require('./blocks_support.js');
const { decodePng, readTga, jpegSize, webpSize, pixelView, assertPixel } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { runTool } = require('./run_tool.js');
const { spawnToolSync } = require('./tool_runner.js');
const { toolEnvironment } = require('./tool_environment.js');

const WHITE = [255, 255, 255, 255];
const BLACK = [0, 0, 0, 255];
const CLEAR = [0, 0, 0, 0];

// A scene with one 100 × 80 page (white by default) and the graphics given
// as [shape, x, y, width, height, [r, g, b, a]].
function pageWith(engine, graphics, pageSize = [100, 80]) {
  const { scene, page } = pageOfSize(engine, pageSize);
  const blocks = graphics.map(([shape, x, y, width, height, color]) =>
    addGraphic(engine, page, shape, [x, y, width, height], colorFill(engine, color)));
  engine.update();
  return { scene, page, blocks };
}

async function exportPng(engine, block, options) {
  return decodePng(await engine.exportToBuffer(block, 'image/png', options));
}

async function rejectsWith(promise, message) {
  await assert.rejects(promise, (error) => {
    assert.ok(error instanceof Error);
    assert.equal(error.message.trimEnd(), message);
    return true;
  });
}


test('a page exports as a PNG of its size: background, shapes in order, and what lies outside clipped', async (t) => {
  const engine = cpuEngine(t);
  const { page } = pageWith(engine, [
    ['rect', 10, 10, 30, 20, null],                 // black by default
    ['rect', 30, 20, 30, 30, [1, 0, 0, 1]],         // red, above the black one
    ['ellipse', 60, 40, 60, 60, [0, 0, 1, 1]],      // blue, reaching past the page
  ]);
  const image = await exportPng(engine, page);
  assert.equal(image.width, 100);
  assert.equal(image.height, 80);
  const cases = [
    [2, 2, WHITE, 'page background'],
    [20, 15, BLACK, 'black rectangle'],
    [35, 25, [255, 0, 0, 255], 'red rectangle drawn over the black one'],
    [50, 45, [255, 0, 0, 255], 'red rectangle'],
    [90, 70, [0, 0, 255, 255], 'ellipse'],
    [61, 41, WHITE, 'outside the ellipse, inside its frame'],
  ];
  for (const [x, y, expected, label] of cases) assertPixel(image.at(x, y), expected, 1, label);
});

test('a block exported alone covers its frame and leaves the rest transparent', async (t) => {
  const engine = cpuEngine(t);
  const { blocks: [rect, ellipse] } = pageWith(engine, [
    ['rect', 10, 10, 30, 20, null],
    ['ellipse', 50, 10, 40, 40, [0, 0.5, 0, 1]],
  ]);
  const alone = await exportPng(engine, rect);
  assert.deepEqual([alone.width, alone.height], [30, 20]);
  assertPixel(alone.at(0, 0), BLACK, 1, 'corner of the rectangle');
  assertPixel(alone.at(29, 19), BLACK, 1, 'opposite corner');
  const round = await exportPng(engine, ellipse);
  assert.deepEqual([round.width, round.height], [40, 40]);
  assertPixel(round.at(1, 1), CLEAR, 0, 'outside the ellipse');
  assertPixel(round.at(20, 20), [0, 128, 0, 255], 1, 'centre of the ellipse');
});

test('opacity of a block and of a group reach the exported alpha', async (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [single, a, b] } = pageWith(engine, [
    ['rect', 0, 0, 20, 20, null],
    ['rect', 40, 0, 30, 20, null],
    ['rect', 60, 0, 30, 20, null],
  ]);
  engine.setOpacity(single, 0.5);
  const group = engine.group([a, b]);
  engine.setOpacity(group, 0.5);
  engine.update();
  const alone = await exportPng(engine, single);
  assertPixel(alone.at(10, 10), [0, 0, 0, 128], 1, 'half-transparent block alone');
  const grouped = await exportPng(engine, group);
  // The group composites its children first: where they overlap the alpha
  // is still one half, not three quarters.
  assertPixel(grouped.at(5, 10), [0, 0, 0, 128], 1, 'one child');
  assertPixel(grouped.at(25, 10), [0, 0, 0, 128], 1, 'both children');
  const onPage = await exportPng(engine, page);
  assertPixel(onPage.at(10, 10), [127, 127, 127, 255], 1, 'half black over the white page');
  assertPixel(onPage.at(65, 10), [127, 127, 127, 255], 1, 'group overlap over the white page');
});

test('target sizes scale the export to cover the target, keeping the aspect ratio', async (t) => {
  const engine = cpuEngine(t);
  const { page } = pageWith(engine, [['rect', 0, 0, 50, 40, null]]);
  const cases = [
    // target width, height → exported width, height
    [[200, 200], [250, 200]],
    [[50, 0], [50, 40]],
    [[0, 160], [200, 160]],
  ];
  for (const [[targetWidth, targetHeight], expected] of cases) {
    const image = await exportPng(engine, page, { useTargetSize: true, targetWidth, targetHeight });
    assert.deepEqual([image.width, image.height], expected, `target ${targetWidth} × ${targetHeight}`);
    assertPixel(image.at(1, 1), BLACK, 1, 'the rectangle scales with the page');
    assertPixel(image.at(image.width - 2, image.height - 2), WHITE, 1, 'page beyond the rectangle');
  }
  // Without useTargetSize the target is ignored.
  const plain = await exportPng(engine, page, { targetWidth: 10, targetHeight: 10 });
  assert.deepEqual([plain.width, plain.height], [100, 80]);
});

test('raw pixels, TGA, JPEG and WebP carry the same picture', async (t) => {
  const engine = cpuEngine(t);
  const { page } = pageWith(engine, [['rect', 10, 10, 30, 20, [1, 0, 0, 1]]]);
  const raw = await engine.exportToBuffer(page, 'application/octet-stream');
  assert.equal(raw.length, 100 * 80 * 4);
  const rawView = pixelView(100, 80, raw);
  assertPixel(rawView.at(20, 15), [255, 0, 0, 255], 0, 'raw: rectangle');
  assertPixel(rawView.at(80, 60), WHITE, 0, 'raw: page');

  const tga = readTga(await engine.exportToBuffer(page, 'image/x-tga'));
  assert.deepEqual(tga.header, {
    idLength: 0, colorMapType: 0, imageType: 2, width: 100, height: 80, bitsPerPixel: 32, descriptor: 0x28,
  });
  assertPixel(tga.at(20, 15), [255, 0, 0, 255], 0, 'TGA: rectangle');
  assertPixel(tga.at(80, 60), WHITE, 0, 'TGA: page');

  const jpeg = await engine.exportToBuffer(page, 'image/jpeg', { jpegQuality: 0.5 });
  assert.deepEqual(jpegSize(jpeg), { width: 100, height: 80 });
  const better = await engine.exportToBuffer(page, 'image/jpeg', { jpegQuality: 1 });
  assert.ok(better.length > jpeg.length, 'a higher JPEG quality writes more bytes');

  assert.deepEqual(webpSize(await engine.exportToBuffer(page, 'image/webp')),
    { width: 100, height: 80, lossless: true });
  assert.deepEqual(webpSize(await engine.exportToBuffer(page, 'image/webp', { webpQuality: 0.8 })),
    { width: 100, height: 80, lossless: false });
});

// A WebP file holds at most 16383 pixels a side: a larger export said only
// "Failed to encode WebP." after drawing the whole page.
test('a WebP export beyond 16383 pixels a side is refused with the limit before the page is drawn', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page: thin } = pageOfSize(engine, [2048, 1]);
  const square = engine.create('page');
  engine.appendChild(scene, square);
  engine.setWidth(square, 100);
  engine.setHeight(square, 100);
  const target = (side) => ({ useTargetSize: true, targetWidth: side, targetHeight: 0 });
  assert.deepEqual(webpSize(await engine.exportToBuffer(thin, 'image/webp', target(16383))),
    { width: 16383, height: 8, lossless: true });
  const started = Date.now();
  for (const [page, side, size] of [[thin, 16384, '16384x8'], [square, 16384, '16384x16384'],
    [square, 20000, '20000x20000']]) {
    await rejectsWith(engine.exportToBuffer(page, 'image/webp', target(side)),
      `The output size of ${size} px is more than a WebP file holds: at most 16383 px on either side.`);
  }
  // Drawn, a square page of 16384 pixels a side takes a gigabyte and seconds.
  assert.ok(Date.now() - started < 1000, `${Date.now() - started} ms`);
});

test('raw pixels are unpremultiplied, and exported buffers are the caller\'s alone', async () => {
  const engine = mod.createEngine('', 'cpu');
  const { blocks: [half] } = pageWith(engine, [['rect', 0, 0, 8, 6, [1, 0.5, 0, 0.5]]]);
  const raw = await engine.exportToBuffer(half, 'application/octet-stream');
  const png = await engine.exportToBuffer(half, 'image/png');
  assert.equal(raw.length, 8 * 6 * 4);
  assertPixel(pixelView(8, 6, raw).at(4, 3), [255, 128, 0, 128], 1, 'half-transparent orange, unpremultiplied');
  const decoded = decodePng(png);
  const rawView = pixelView(8, 6, raw);
  for (let i = 0; i < 8 * 6; i++) {
    assert.deepEqual(rawView.at(i % 8, i >> 3), decoded.at(i % 8, i >> 3), `pixel ${i}: the PNG holds the same`);
  }
  // Each export has bytes of its own, and they outlive the engine.
  const again = await engine.exportToBuffer(half, 'application/octet-stream');
  again.fill(7);
  engine.dispose();
  assert.equal(raw[3], 128);
  assert.ok(again.every((b) => b === 7));
});

test('JPEG and WebP exports decode to the exported colours within their tolerance', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'export-lossy-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // Local files load only from below the engine's base path.
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const teal = [0.2, 0.6, 0.8, 1];
  const { page } = pageWith(engine, [['rect', 10, 10, 40, 30, teal]]);
  const exports = [
    { name: 'JPEG', file: 'page.jpg', mime: 'image/jpeg', options: { jpegQuality: 0.9 }, tolerance: 8 },
    { name: 'lossy WebP', file: 'lossy.webp', mime: 'image/webp', options: { webpQuality: 0.8 }, tolerance: 8 },
    { name: 'lossless WebP', file: 'lossless.webp', mime: 'image/webp', options: {}, tolerance: 0 },
  ];
  for (const e of exports) {
    fs.writeFileSync(path.join(dir, e.file), await engine.exportToBuffer(page, e.mime, e.options));
  }
  // Each file decoded by the engine as the picture of an image fill that
  // covers a page of the same size, read back as PNG.
  const expected = teal.map((c) => Math.round(c * 255));
  for (const e of exports) {
    const { page: copy, blocks: [picture] } = pageWith(engine, [['rect', 0, 0, 100, 80, null]]);
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', `file://${path.join(dir, e.file)}`);
    engine.setFill(picture, fill);
    engine.update();
    const decoded = await exportPng(engine, copy);
    assertPixel(decoded.at(30, 25), expected, e.tolerance, `${e.name}: the rectangle`);
    // Away from the edges, which lossy coding blurs.
    assertPixel(decoded.at(20, 20), expected, e.tolerance, `${e.name}: the rectangle's upper left`);
    assertPixel(decoded.at(80, 60), WHITE, e.tolerance, `${e.name}: the page`);
  }
});

// A document writer that fails says why, here that no page may be as wide
// (2,000,000 points at 72 dpi).
test('a PDF or SVG whose writer fails says why', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = pageOfSize(engine, [2e6, 10]);
  engine.setFloat(scene, 'scene/dpi', 72);
  engine.update();
  const why = '[a page of 2e+06 x 10 is not positive or larger than 1,000,000]';
  await rejectsWith(engine.exportToBuffer(page, 'application/pdf'), `${why} Failed to create a PDF document.`);
  await rejectsWith(engine.exportToBuffer(page, 'image/svg+xml'), `${why} Failed to create SVG canvas.`);
});

// A scene without pages has no content: its bounds are the empty box, whose
// infinite corners the refusal gave as the size. With overhang the camera
// and the scene's own frame at the origin counted as content: an empty
// scene exported the camera, and a page away from the origin an area that
// reached to it.
test('a scene without pages is refused as measuring 0 x 0; a scene covers its pages alone', async (t) => {
  const engine = cpuEngine(t);
  for (const layout of ['Free', 'VerticalStack']) {
    const scene = engine.createScene(layout);
    engine.update();
    for (const mime of ['image/png', 'image/svg+xml']) {
      for (const options of [{}, { allowTextOverhang: true }]) {
        await rejectsWith(engine.exportToBuffer(scene, mime, options),
          `[block ${scene} measures 0 x 0] Block to export has size 0.`);
      }
    }
  }
  const { scene, page } = pageOfSize(engine, [100, 50]);
  engine.setPositionX(page, 500);
  engine.setPositionY(page, 400);
  engine.update();
  for (const options of [{}, { allowTextOverhang: true }]) {
    const image = await exportPng(engine, scene, options);
    assert.deepEqual([image.width, image.height], [100, 50], JSON.stringify(options));
  }
});

test('export errors reject with the engine texts; argument errors throw', async (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [flat] } = pageWith(engine, [["rect", 10, 10, 30, 20, null]]);
  await rejectsWith(engine.exportToBuffer(page, 'image/gif'), 'Unknown MIME type for image encoding: image/gif');
  // A text the MIME table does not hold names no type.
  for (const mime of ['IMAGE/PNG', 'image/bogus', 'image/png; q=1']) {
    await rejectsWith(engine.exportToBuffer(page, mime), 'Unknown MIME type for image encoding: unknown');
  }
  engine.setWidth(flat, 0);
  engine.update();
  // The refusal names the block and what it measures.
  await rejectsWith(engine.exportToBuffer(flat, 'image/png'), `[block ${flat} measures 0 x 20] Block to export has size 0.`);
  await rejectsWith(engine.exportToBuffer(page, 'image/png', { useTargetSize: true, targetWidth: 0, targetHeight: 0 }),
    `[block ${page} measures 100 x 80] Block to export has size 0.`);
  const detached = engine.create('graphic');
  await assert.rejects(engine.exportToBuffer(detached, 'image/png'), /attached/i);
  await assert.rejects(engine.exportToBuffer(987654, 'image/png'), Error);

  assert.throws(() => engine.exportToBuffer(page), { name: 'TypeError', message: 'Block ID and MIME type expected' });
  assert.throws(() => engine.exportToBuffer('1', 'image/png'), TypeError);
  for (const options of [{ jpegQuality: undefined }, { jpegQuality: '0.5' }, { useTargetSize: 1 },
    { underlayerSpotColorName: 3 }]) {
    assert.throws(() => engine.exportToBuffer(page, 'image/png', options), TypeError, JSON.stringify(options));
  }
  // A target size is an unsigned integer: beyond that (a fraction too) it is
  // refused, never cut or wrapped (-5 was read as 4294967291, 0.2 as 0).
  const refused = (message) => ({ name: 'Error', code: 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE', message: `${message}\n` });
  for (const [key, value] of [['targetWidth', -5], ['targetHeight', -1], ['targetWidth', 2 ** 32], ['targetHeight', NaN],
    ['targetWidth', -Infinity], ['targetWidth', 0.2]]) {
    const options = { useTargetSize: true, targetWidth: 10, targetHeight: 10, [key]: value };
    assert.throws(() => engine.exportToBuffer(page, 'image/png', options), refused(refusedNumber(value, key, UNSIGNED)),
      `${key} ${value}`);
  }
  // The compression level is a signed integer, refused beyond 32 bits (2^32 + 5 was read as 5).
  for (const value of [2 ** 32 + 5, -(2 ** 32), NaN, 4.5]) {
    assert.throws(() => engine.exportToBuffer(page, 'image/png', { pngCompressionLevel: value }),
      refused(refusedNumber(value, 'pngCompressionLevel', INTEGER)), String(value));
  }
  // A quality is a number from 0 to 1: NaN and the infinities name none
  // (NaN wrote the best quality).
  for (const [key, value] of [['jpegQuality', NaN], ['jpegQuality', Infinity], ['webpQuality', NaN],
    ['webpQuality', -Infinity]]) {
    assert.throws(() => engine.exportToBuffer(page, 'image/png', { [key]: value }), refused(refusedNumber(value, key)),
      `${key} ${value}`);
    assert.throws(() => engine.exportWithColorMaskToBuffer(page, 'image/png', 1, 0, 0, { [key]: value }),
      refused(refusedNumber(value, key)), `mask: ${key} ${value}`);
  }
  // An inherited option is read like an own one; other third arguments are ignored.
  const inherited = Object.create({ useTargetSize: true, targetWidth: 50 });
  assert.equal(decodePng(await engine.exportToBuffer(page, 'image/png', inherited)).width, 50);
  for (const third of [null, 7, 'x']) {
    assert.equal(decodePng(await engine.exportToBuffer(page, 'image/png', third)).width, 100);
  }
});

test('a block in an error state cancels the export with its id; a pending one delays it', async (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [broken, loading] } = pageWith(engine, [
    ['rect', 10, 10, 30, 20, null],
    ['rect', 50, 10, 30, 20, null],
  ]);
  engine.setState(broken, { type: 'Error', errorType: 'ImageDecoding' });
  await assert.rejects(engine.exportToBuffer(page, 'image/png'),
    (error) => error.message.startsWith(`The export was cancelled due to block ${broken} having an error:`));
  engine.setState(broken, { type: 'Ready' });

  engine.setState(loading, { type: 'Pending', progress: 0.5 });
  const state = track(engine.exportToBuffer(page, 'image/png'));
  for (let i = 0; i < 3; i++) {
    engine.update();
    await nextTurn();
  }
  assert.equal(state.settled, false, 'still waiting while the block loads');
  engine.setState(loading, { type: 'Ready' });
  engine.update();
  for (let i = 0; i < 50 && !state.settled; i++) await nextTurn();
  assert.equal(state.error, undefined);
  assertPixel(decodePng(state.value).at(60, 15), BLACK, 1, 'the loaded block is drawn');
});

test('an export waiting on a loading block is rejected when the engine is disposed', async () => {
  const engine = mod.createEngine('', 'cpu');
  const { page, blocks: [loading] } = pageWith(engine, [['rect', 10, 10, 30, 20, null]]);
  engine.setState(loading, { type: 'Pending' });
  const promise = engine.exportToBuffer(page, 'image/png');
  engine.update();
  engine.dispose();
  await rejectsWith(promise, 'Engine has been disposed');
});

test('the scene is unchanged after exports; a hidden block exports and stays hidden', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks: [hidden] } = pageWith(engine, [['rect', 10, 10, 30, 20, null]]);
  engine.setVisible(hidden, false);
  engine.update();
  const before = await engine.saveSceneToString(scene);
  const image = await exportPng(engine, hidden);
  assertPixel(image.at(5, 5), BLACK, 1, 'the hidden block is drawn when exported itself');
  assertPixel((await exportPng(engine, page)).at(20, 15), WHITE, 1, 'but not as part of its page');
  for (const mime of ['image/jpeg', 'image/svg+xml', 'application/pdf', 'image/gif']) {
    await engine.exportToBuffer(page, mime).catch(() => {});
  }
  engine.update();
  assert.equal(engine.getVisible(hidden), false);
  assert.equal(await engine.saveSceneToString(scene), before);
});

test('SVG and PDF documents of a page and of a two-page scene', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = pageWith(engine, [['rect', 10, 10, 30, 20, [1, 0, 0, 1]]]);
  const second = engine.create('page');
  engine.setWidth(second, 200);
  engine.setHeight(second, 50);
  engine.appendChild(scene, second);
  engine.update();

  const svg = Buffer.from(await engine.exportToBuffer(page, 'image/svg+xml')).toString('utf8');
  assert.match(svg, /^<\?xml/);
  assert.match(svg, /<svg[^>]* width="100px" height="80px" viewBox="0 0 100 80"/, 'sized in pixels');

  const pdf = Buffer.from(await engine.exportToBuffer(scene, 'application/pdf'));
  assert.equal(pdf.toString('latin1', 0, 5), '%PDF-');
  assert.match(pdf.toString('latin1', pdf.length - 7), /%%EOF/);
  assert.match(pdf.toString('latin1'), /\/Creator \(VELMAR\)/);
  assert.doesNotMatch(pdf.toString('latin1'), /\/CreationDate|\/ModDate|\/Producer/, 'no dates, no producer');
  assert.deepEqual(await engine.exportToBuffer(scene, 'application/pdf'), new Uint8Array(pdf),
    'the same scene gives the same bytes');

  if (!hasTool('pdfinfo') || !hasTool('pdftoppm')) {
    t.skip('poppler-utils are not installed (scripts/setup.sh installs them)');
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'scene.pdf');
  fs.writeFileSync(file, pdf);
  const info = runTool('pdfinfo', ['-f', '1', '-l', '2', file], { encoding: 'utf8' });
  assert.match(info, /^Pages:\s+2$/m);
  // A pixel scene at 300 DPI: 100 px are 24 pt.
  assert.match(info, /^Page\s+1 size:\s+24 x 19\.2 pts/m);
  assert.match(info, /^Page\s+2 size:\s+48 x 12 pts/m);
  runTool('pdftoppm', ['-png', '-r', '300', '-f', '1', '-l', '1', '-singlefile', file, path.join(dir, 'page')]);
  const rendered = decodePng(fs.readFileSync(path.join(dir, 'page.png')));
  assert.deepEqual([rendered.width, rendered.height], [100, 80]);
  assertPixel(rendered.at(20, 15), [255, 0, 0, 255], 2, 'rectangle interior');
  assertPixel(rendered.at(80, 60), WHITE, 2, 'page');
});

// A scene with no page to show is the closed PDF document without pages,
// as strict readers take it, with the scene's name as its title.
test('a PDF of a scene without a visible page is a document without pages', async (t) => {
  const hiddenOnly = () => {
    const engine = cpuEngine(t);
    const { scene, page } = pageWith(engine, [['rect', 10, 10, 30, 20, [1, 0, 0, 1]]]);
    engine.setVisible(page, false);
    return { engine, scene };
  };
  const excludedOnly = () => {
    const engine = cpuEngine(t);
    const { scene, page } = pageWith(engine, [['rect', 10, 10, 30, 20, [1, 0, 0, 1]]]);
    engine.setIncludedInExport(page, false);
    return { engine, scene };
  };
  const withoutPages = () => {
    const engine = cpuEngine(t);
    const scene = engine.createScene();
    engine.setName(scene, 'No pages');
    return { engine, scene };
  };
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const cases = [['its only page hidden', hiddenOnly, null], ['its only page excluded from export', excludedOnly, null],
    ['no page', withoutPages, 'No pages']];
  for (const [what, make, title] of cases) {
    const { engine, scene } = make();
    engine.update();
    const pdf = Buffer.from(await engine.exportToBuffer(scene, 'application/pdf'));
    const text = pdf.toString('latin1');
    assert.equal(text.slice(0, 9), '%PDF-1.5\n', what);
    assert.match(text, /\/Count 0 \/Kids \[ \]/, what);
    assert.match(text, /\/Creator \(VELMAR\)/, what);
    if (title !== null) assert.match(text, new RegExp(`/Title \\(${title}\\)`), what);
    assert.deepEqual(Buffer.from(await engine.exportToBuffer(scene, 'application/pdf')), pdf, `${what}: the same bytes`);
    if (!hasTool('qpdf')) continue;
    const file = path.join(dir, 'empty.pdf');
    fs.writeFileSync(file, pdf);
    runTool('qpdf', ['--check', file], { stdio: 'ignore' });
    assert.equal(runTool('qpdf', ['--show-npages', file], { encoding: 'utf8' }), '0\n', what);
    // What docs/exports.md says of other readers: poppler refuses such a
    // document, Ghostscript warns of it.
    if (hasTool('pdfinfo')) {
      const poppler = spawnToolSync('pdfinfo', [file], { encoding: 'utf8', env: toolEnvironment() });
      assert.ok(poppler.status !== 0 && /Invalid page count 0/.test(poppler.stderr), `${what}: ${poppler.stderr}`);
    }
    if (hasTool('gs')) {
      const gs = spawnToolSync('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=nullpage', file],
        { encoding: 'utf8', env: toolEnvironment() });
      assert.match(gs.stdout + gs.stderr, /PDF document has no pages/, what);
    }
  }
  if (!hasTool('qpdf')) t.skip('qpdf is not installed (scripts/setup.sh installs it)');
});

test('an SVG export gives the same bytes each time, whatever the process wrote before', async (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [shadowed, blurred] } = pageWith(engine, [
    ['rect', 10, 10, 30, 20, [1, 0, 0, 1]],
    ['ellipse', 50, 20, 40, 40, [0, 0, 1, 1]],
  ]);
  // Both become pictures: Cairo names them with numbers it counts over the
  // whole process.
  engine.setDropShadowEnabled(shadowed, true);
  engine.setBlur(blurred, engine.createBlur('uniform'));
  engine.setBlurEnabled(blurred, true);
  engine.update();
  const first = Buffer.from(await engine.exportToBuffer(page, 'image/svg+xml'));
  assert.match(first.toString('utf8'), /<image id="image0"/);
  for (let i = 0; i < 2; i++) {
    assert.deepEqual(Buffer.from(await engine.exportToBuffer(page, 'image/svg+xml')), first, `export ${i + 2}`);
  }
});

test('a PDF page whose size in points is not whole is drawn at the exact scale', async (t) => {
  const engine = cpuEngine(t);
  // 1080 px at 300 DPI are 259.2 pt.
  const { page } = pageWith(engine, [['rect', 1070, 1070, 10, 10, null]], [1080, 1080]);
  engine.setColorRGBA(engine.getFill(page), 'fill/color/value', 0.2, 0.4, 0.6, 1);
  engine.update();
  const png = await exportPng(engine, page);
  if (!hasTool('pdfinfo') || !hasTool('pdftoppm')) {
    t.skip('poppler-utils are not installed (scripts/setup.sh installs them)');
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'page.pdf');
  fs.writeFileSync(file, await engine.exportToBuffer(page, 'application/pdf'));
  assert.match(runTool('pdfinfo', [file], { encoding: 'utf8' }), /^Page size:\s+259\.2 x 259\.2 pts/m);
  runTool('pdftoppm', ['-png', '-r', '300', '-singlefile', file, path.join(dir, 'page')]);
  const rendered = decodePng(fs.readFileSync(path.join(dir, 'page.png')));
  assert.deepEqual([rendered.width, rendered.height], [1080, 1080]);
  const cases = [
    [1079, 1079, 'the bottom-right pixel: the black square reaches the corner'],
    [1079, 500, 'the right edge: the page colour, no blank strip'],
    [500, 1079, 'the bottom edge'],
    [1069, 1075, 'the page beside the square'],
    [1070, 1075, 'the square\'s left edge'],
  ];
  for (const [x, y, what] of cases) assertPixel(rendered.at(x, y), png.at(x, y), 8, what);
});

test('the cpu and gpu engines export the same pixels', async (t) => {
  let gpu;
  try {
    gpu = mod.createEngine('', 'gpu');
  } catch (error) {
    t.skip(`no GPU context here: ${error.message}`);
    return;
  }
  t.after(() => gpu.dispose());
  const cpu = cpuEngine(t);
  const shapes = [['ellipse', 5, 5, 50, 40, [0.2, 0.4, 0.6, 1]], ['star', 40, 20, 50, 50, [1, 0.5, 0, 0.8]]];
  const images = [];
  for (const engine of [cpu, gpu]) {
    const { page } = pageWith(engine, shapes);
    images.push(await exportPng(engine, page));
  }
  const [a, b] = images;
  assert.deepEqual([b.width, b.height], [a.width, a.height]);
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) assertPixel(b.at(x, y), a.at(x, y), 2, `pixel ${x}, ${y}`);
  }
});

test('a colour-mask export whites out the mask colour and paints it into the mask', async (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = pageWith(engine, [
    ['rect', 10, 10, 30, 20, [1, 0, 0, 1]],   // in the mask colour
    ['rect', 50, 10, 30, 20, [0, 0, 1, 1]],   // another colour
  ]);
  // The other rectangle's shadow, 30 below it, is in the mask colour too.
  setSharpDropShadow(engine, blocks[1], [1, 0, 0, 1], [0, 30]);
  engine.update();
  const [imageBytes, maskBytes] = await engine.exportWithColorMaskToBuffer(page, 'image/png', 1, 0, 0, {});
  const image = decodePng(imageBytes);
  const mask = decodePng(maskBytes);
  const cases = [
    // x, y, image, mask
    [20, 15, WHITE, [255, 0, 0, 255], 'mask-coloured rectangle'],
    [60, 15, [0, 0, 255, 255], WHITE, 'other rectangle'],
    [60, 50, WHITE, [255, 0, 0, 255], 'mask-coloured shadow'],
    [5, 70, WHITE, WHITE, 'page'],
  ];
  for (const [x, y, inImage, inMask, label] of cases) {
    assertPixel(image.at(x, y), inImage, 1, `image: ${label}`);
    assertPixel(mask.at(x, y), inMask, 1, `mask: ${label}`);
  }
  // The plain export afterwards paints the colour again.
  assertPixel((await exportPng(engine, page)).at(20, 15), [255, 0, 0, 255], 1, 'mask colour restored');

  for (const [r, g, b] of [[1.5, 0, 0], [0, -0.001, 0]]) {
    await rejectsWith(engine.exportWithColorMaskToBuffer(page, 'image/png', r, g, b, {}),
      'Mask color values must be between 0 and 1.');
  }
  assert.throws(() => engine.exportWithColorMaskToBuffer(page, 'image/png', 0, 0, NaN, {}),
    { message: `${refusedNumber(NaN, 'maskB')}\n` });
  assert.throws(() => engine.exportWithColorMaskToBuffer(page, 'image/png', Infinity, 0, 0, {}),
    { message: `${refusedNumber(Infinity, 'maskR')}\n` });
  await rejectsWith(engine.exportWithColorMaskToBuffer(page, 'image/png', 1, 1, 1, {}), 'Color masking is not enabled.');
  await rejectsWith(engine.exportWithColorMaskToBuffer(page, 'image/svg+xml', 1, 0, 0, {}),
    'Color masking is not supported for SVG export.');
  assert.throws(() => engine.exportWithColorMaskToBuffer(page, 'image/png', 1, 0, 0),
    { name: 'TypeError', message: 'Expected 6 arguments: block, mimeType, maskColorR, maskColorG, maskColorB, options' });
  assert.throws(() => engine.exportWithColorMaskToBuffer(page, 'image/png', 1, 0, 0, null),
    { name: 'TypeError', message: 'Invalid argument types' });
  assert.throws(() => engine.exportWithColorMaskToBuffer(page, 'image/png', 1, 0, 0, { useTargetSize: 1 }), TypeError);
});

test('a stacked page with margins exports its bleed in its background, with content reaching into it', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene('VerticalStack');
  const stack = engine.getChildren(scene).find((child) => engine.getType(child) === '//velmar.qor/stack');
  const page = engine.create('page');
  engine.setWidth(page, 100);
  engine.setHeight(page, 80);
  engine.appendChild(stack, page);
  const fill = engine.getFill(page);
  engine.setColorRGBA(fill, 'fill/color/value', 0, 1, 0, 1);
  engine.setBool(page, 'page/marginEnabled', true);   // 10 on every side by default
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setFill(graphic, engine.createFill('color'));
  engine.setPositionX(graphic, -5);
  engine.setPositionY(graphic, 30);
  engine.setWidth(graphic, 20);
  engine.setHeight(graphic, 20);
  engine.appendChild(page, graphic);
  engine.update();
  const image = await exportPng(engine, page);
  assert.deepEqual([image.width, image.height], [120, 100]);
  const GREEN = [0, 255, 0, 255];
  assertPixel(image.at(2, 2), GREEN, 0, 'the bleed corner takes the page colour');
  assertPixel(image.at(60, 50), GREEN, 0, 'the page');
  assertPixel(image.at(7, 50), BLACK, 0, 'the graphic reaching into the bleed');
  assertPixel(image.at(2, 50), GREEN, 0, 'beyond the graphic, the bleed');
});

test('a cutout exports its cut line as a hairline in its spot colour', async (t) => {
  const engine = cpuEngine(t);
  const { page } = pageWith(engine, []);
  engine.setSpotColorRGB('CutContour', 1, 0, 0);
  const cutout = engine.createCutoutFromPath('M 0 0 H 40 V 20 H 0 Z');
  engine.appendChild(page, cutout);
  // Half-pixel positions put the one-pixel line on whole pixels.
  engine.setPositionX(cutout, 10.5);
  engine.setPositionY(cutout, 30.5);
  engine.update();
  const image = await exportPng(engine, page);
  const RED = [255, 0, 0, 255];
  assertPixel(image.at(10, 40), RED, 2, 'left edge');
  assertPixel(image.at(30, 30), RED, 2, 'top edge');
  assertPixel(image.at(50, 45), RED, 2, 'right edge');
  assertPixel(image.at(30, 40), WHITE, 0, 'inside: the line is not filled');
  assertPixel(image.at(8, 40), WHITE, 0, 'one pixel wide');
});

test('a drop shadow shows under its block in PNG and PDF exports', async (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [block] } = pageWith(engine, [['rect', 10, 10, 30, 20, [0, 0, 1, 1]]]);
  setSharpDropShadow(engine, block, [1, 0, 0, 1], [10, 10]);
  engine.update();
  const RED = [255, 0, 0, 255];
  const BLUE = [0, 0, 255, 255];
  const check = (image, tolerance, label) => {
    assertPixel(image.at(25, 20), BLUE, tolerance, `${label}: the block`);
    assertPixel(image.at(45, 35), RED, tolerance, `${label}: its shadow`);
    assertPixel(image.at(70, 60), WHITE, tolerance, `${label}: the page`);
  };
  check(await exportPng(engine, page), 2, 'PNG');

  if (!hasTool('pdftoppm')) {
    t.skip('poppler-utils are not installed (scripts/setup.sh installs them)');
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-shadow-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'page.pdf');
  fs.writeFileSync(file, await engine.exportToBuffer(page, 'application/pdf'));
  // A pixel scene at 300 DPI: 100 px are 24 pt; rendered at 300 DPI again.
  runTool('pdftoppm', ['-png', '-r', '300', '-singlefile', file, path.join(dir, 'page')]);
  check(decodePng(fs.readFileSync(path.join(dir, 'page.png'))), 8, 'PDF');
});
