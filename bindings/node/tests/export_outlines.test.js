// Exports and outlines that follow what blocks draw: the PDF underlayer of a
// page (its plate, and the page on screen as without it), cut-outs traced from blocks, the placeholder of an image fill
// without a picture, and PDF pages for simple viewers.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { colorFill, pageOfSize, pageWithGraphic } = require('./blocks_support.js');
const { decodePng, assertPixel } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { runTool } = require('./run_tool.js');
const { platesOf, platesOfEach, near } = require('./pdf_plates.js');


// A 100 × 80 page of a pixel scene with a graphic of `shape` at (x, y).
function pageWith(engine, shape, frame, fill) {
  return pageWithGraphic(engine, [100, 80], shape, frame, fill);
}

// Page 1 of the PDF rendered at 300 DPI: one pixel per unit of a pixel scene.
function renderPdf(t, pdf) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-outline-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'page.pdf');
  fs.writeFileSync(file, pdf);
  runTool('pdftoppm', ['-png', '-r', '300', '-f', '1', '-l', '1', '-singlefile', file, path.join(dir, 'page')]);
  return decodePng(fs.readFileSync(path.join(dir, 'page.png')));
}

// The underlayer prints in its spot colour under the content, grown by
// half of the offset around it, and shows nowhere on screen: a viewer
// without overprint preview shows the page as without it, also over a
// page fill (a copy behind the content in the ink's look once showed
// there, and in the ring the offset grows).
test('a PDF page with an underlayer prints its spot colour around its content and shows as without it', async (t) => {
  if (!hasTool('pdftoppm') || !hasTool('gs')) {
    t.skip('poppler-utils and Ghostscript are not installed (scripts/setup.sh installs them)');
    return;
  }
  const engine = cpuEngine(t);
  engine.setSpotColorRGB('CutContour', 0, 0, 1);
  const { page } = pageWith(engine, 'ellipse', [20, 20, 40, 40], colorFill(engine, [1, 0, 0, 1]));
  engine.setColorRGBA(engine.getFill(page), 'fill/color/value', 0.2, 0.7, 0.4, 1);
  engine.update();
  const children = engine.getChildren(page);
  const options = { exportPdfWithUnderlayer: true, underlayerSpotColorName: 'CutContour', underlayerOffset: 16 };
  const under = Buffer.from(await engine.exportToBuffer(page, 'application/pdf', options));
  assert.deepEqual(engine.getChildren(page), children, 'the underlayer is gone after the export');
  const plain = Buffer.from(await engine.exportToBuffer(page, 'application/pdf'));
  const [shown, shownPlain] = [renderPdf(t, under), renderPdf(t, plain)];
  for (const [x, y] of [[40, 40], [40, 15], [64, 40], [22, 22], [40, 8], [13, 13]]) {
    assertPixel(shown.at(x, y), shownPlain.at(x, y), 2, `on screen at ${x}, ${y} as without the underlayer`);
  }
  assertPixel(shown.at(40, 15), [51, 179, 102, 255], 2, 'the page fill around the circle');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-outline-plates-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'under.pdf');
  fs.writeFileSync(file, under);
  const plates = platesOf(dir, file);
  assert.ok(plates.CutContour, `a CutContour plate among ${Object.keys(plates)}`);
  // The offset grows the outline by half of it: 8 units around the circle.
  for (const [x, y, ink, what] of [[40, 40, 255, 'under the circle'], [40, 15, 255, 'above the circle'],
    [64, 40, 255, 'right of the circle'], [22, 22, 255, 'along the round outline'], [40, 8, 0, 'beyond the offset'],
    [13, 13, 0, 'outside the grown circle']]) {
    near(plates.CutContour(x, y), ink, 3, `the underlayer ${what}`);
  }
});

// Grown, the underlayer of text is each glyph's outline grown on its own,
// the outlines overlapping one another and themselves where a counter
// closes, which the fill's nonzero rule unites: its plate covers every
// pixel the text inks. (Filled by the even-odd rule, its path data's
// default, the overlaps left pinholes inside the glyphs, 12,000 on a page
// of 80 paragraphs.)
test('the underlayer of a page of text covers every pixel of its glyphs', async (t) => {
  if (!hasTool('gs') || !hasTool('qpdf')) {
    t.skip('Ghostscript and qpdf are not installed (scripts/setup.sh installs them)');
    return;
  }
  const engine = cpuEngine(t);
  const { page } = pageOfSize(engine, [320, 150]);
  const lines = ['engine renders every page', 'with crisp text quickly', 'breaks lines at words'];
  lines.forEach((line, i) => {
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.setPositionX(text, 6);
    engine.setPositionY(text, 4 + i * 46);
    engine.setWidth(text, 310);
    engine.replaceText(text, line);
    engine.setFloat(text, 'text/fontSize', [11, 8, 6][i]);
  });
  engine.update();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-text-plates-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const files = [];
  for (const [stem, options] of [['plain', {}],
    ['under', { exportPdfWithUnderlayer: true, underlayerSpotColorName: 'White', underlayerOffset: 4 }]]) {
    const file = path.join(dir, `${stem}.pdf`);
    fs.writeFileSync(file, Buffer.from(await engine.exportToBuffer(page, 'application/pdf', options)));
    files.push(file);
  }
  const [plain, under] = platesOfEach(dir, files);
  assert.ok(under.White, `a White plate among ${Object.keys(under)}`);
  let inked = 0;
  let bare = 0;
  for (let y = 0; y < under.White.height; y++) {
    for (let x = 0; x < under.White.width; x++) {
      if (!Object.values(plain).some((plate) => plate(x, y) >= 128)) continue;
      inked++;
      if (under.White(x, y) < 230) bare++;
    }
  }
  assert.ok(inked > 2000, `the text inks ${inked} pixels`);
  assert.equal(bare, 0, `pixels of the text without the underlayer, of ${inked}`);
});

// The outline of a page full of text, a content stream of megabytes, is
// written as several streams parted between its lines where the process may
// use more than one core: qpdf finds the file sound, and each of
// Ghostscript's interpreters separates its White plate pixel for pixel as it
// does the same file with its page's streams joined into one by qpdf.
test('the underlayer of a page full of text prints as its streams joined into one print it', async (t) => {
  if (!hasTool('gs') || !hasTool('qpdf')) {
    t.skip('Ghostscript and qpdf are not installed (scripts/setup.sh installs them)');
    return;
  }
  const engine = cpuEngine(t);
  const { page } = pageOfSize(engine, [1200, 1700]);
  const words = ['engine', 'renders', 'every', 'page', 'with', 'crisp', 'glyphs', 'quickly', 'breaks', 'lines'];
  for (let i = 0; i < 44; i++) {
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.setPositionX(text, 10);
    engine.setPositionY(text, 10 + i * 38);
    engine.setWidth(text, 1180);
    engine.replaceText(text, Array.from({ length: 9 }, (_, k) => words[(i * 7 + k * 3) % words.length]).join(' '));
    engine.setFloat(text, 'text/fontSize', 13 + (i % 4));
  }
  engine.update();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-parted-plates-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'under.pdf');
  fs.writeFileSync(file, Buffer.from(await engine.exportToBuffer(page, 'application/pdf',
    { exportPdfWithUnderlayer: true, underlayerSpotColorName: 'White', underlayerOffset: 4 })));
  runTool('qpdf', ['--check', file], { stdio: 'ignore' });
  const contents = JSON.parse(runTool('qpdf', ['--json=2', '--json-key=pages', file], { encoding: 'latin1' }))
    .pages[0].contents;
  if (os.availableParallelism() > 1) assert.ok(contents.length > 1, `the page's streams: ${contents}`);
  const joined = path.join(dir, 'joined.pdf');
  runTool('qpdf', ['--coalesce-contents', file, joined]);
  for (const legacyInterpreter of [false, true]) {
    const [parted, whole] = platesOfEach(dir, [file, joined], { dpi: 100, legacyInterpreter });
    assert.ok(parted.White && whole.White, `White plates among ${Object.keys(parted)} and ${Object.keys(whole)}`);
    let inked = 0;
    let differing = 0;
    for (let y = 0; y < whole.White.height; y++) {
      for (let x = 0; x < whole.White.width; x++) {
        if (whole.White(x, y) >= 128) inked++;
        if (parted.White(x, y) !== whole.White(x, y)) differing++;
      }
    }
    assert.ok(inked > 20000, `the underlayer inks ${inked} pixels`);
    assert.equal(differing, 0, `pixels of the White plate that differ, legacy interpreter ${legacyInterpreter}`);
  }
});

test('a cut-out from blocks without shape data follows what they draw', (t) => {
  const engine = cpuEngine(t);
  const { graphic } = pageWith(engine, 'ellipse', [20, 10, 40, 30], colorFill(engine, [0, 0, 0, 1]));
  const cutout = engine.createCutoutFromBlocks([graphic], 0.5, 0, false);
  assert.ok(Math.abs(engine.getPositionX(cutout) - 20) <= 1);
  assert.ok(Math.abs(engine.getPositionY(cutout) - 10) <= 1);
  assert.ok(Math.abs(engine.getWidth(cutout) - 40) <= 1);
  assert.ok(Math.abs(engine.getHeight(cutout) - 30) <= 1);
});

test('an image fill without a picture exports the placeholder shading', async (t) => {
  const engine = cpuEngine(t);
  const { graphic } = pageWith(engine, 'rect', [10, 10, 40, 20], engine.createFill('image'));
  const image = decodePng(await engine.exportToBuffer(graphic, 'image/png'));
  const [, , , topAlpha] = image.at(20, 0);
  const [, , , bottomAlpha] = image.at(20, 19);
  assert.ok(Math.abs(topAlpha - 75) <= 5, `top alpha ${topAlpha}`);
  assert.ok(Math.abs(bottomAlpha - 58) <= 5, `bottom alpha ${bottomAlpha}`);
});

test('PDF pages for simple viewers carry gradients as pictures', async (t) => {
  const engine = cpuEngine(t);
  const { page } = pageWith(engine, 'rect', [10, 10, 40, 20], engine.createFill('gradient/linear'));
  const text = async (options) => Buffer.from(await engine.exportToBuffer(page, 'application/pdf', options))
    .toString('latin1');
  assert.match(await text({}), /\/Subtype\s*\/Image/, 'high compatibility is the default');
  assert.doesNotMatch(await text({ exportPdfWithHighCompatibility: false }), /\/Subtype\s*\/Image/);
  if (!hasTool('pdftoppm')) return;
  // The picture and the vector form show the gradient as the PNG does
  // (within what the viewer's sampling changes: up to a pixel of the
  // gradient's slope).
  const picture = renderPdf(t, Buffer.from(await engine.exportToBuffer(page, 'application/pdf')));
  const vector = renderPdf(t, Buffer.from(await engine.exportToBuffer(page, 'application/pdf',
    { exportPdfWithHighCompatibility: false })));
  const png = decodePng(await engine.exportToBuffer(page, 'image/png'));
  const points = [[12, 12], [30, 20], [48, 28]];
  for (const [x, y] of points) {
    assertPixel(picture.at(x, y), png.at(x, y), 16, `picture: gradient at ${x}, ${y}`);
    assertPixel(vector.at(x, y), png.at(x, y), 16, `vector: gradient at ${x}, ${y}`);
  }
  assert.notDeepEqual(vector.at(12, 12), vector.at(48, 28), 'the gradient varies over the block');
  assertPixel(picture.at(80, 60), [255, 255, 255, 255], 2, 'page');
});
