// A blurred fill in exports: the blur softens the fill's content inside the
// block's shape and frame, the same in PNG and PDF, and a PDF draws its
// picture at the page's resolution.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { pageOfSize, addGraphic } = require('./blocks_support.js');
const { decodePng, assertPixel } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { runTool } = require('./run_tool.js');
const { growthOf } = require('./peak_memory.js');

const WHITE = [255, 255, 255, 255];
const RED = [255, 0, 0, 255];
const BLUE = [0, 0, 255, 255];

function rgba(r, g, b, a) {
  return { colorSpace: 0, components: { x: r, y: g, z: b, w: a }, spotColorName: '', tint: 1, externalReference: '' };
}

// A white 300 x 300 page holding a 240 x 240 ellipse at (30, 30), red above
// its middle and blue below with a sharp edge between, blurred uniformly
// (sigma 14).
function blurredEllipse(engine) {
  const { page } = pageOfSize(engine, [300, 300]);
  const fill = engine.createFill('gradient/linear');
  engine.setGradientColorStops(fill, 'fill/gradient/colors', [
    { stop: 0, color: rgba(1, 0, 0, 1) }, { stop: 0.495, color: rgba(1, 0, 0, 1) },
    { stop: 0.505, color: rgba(0, 0, 1, 1) }, { stop: 1, color: rgba(0, 0, 1, 1) },
  ]);
  const ellipse = addGraphic(engine, page, 'ellipse', [30, 30, 240, 240], fill);
  engine.setBlur(ellipse, engine.createBlur('uniform'));
  engine.setBlurEnabled(ellipse, true);
  engine.update();
  return page;
}

// What the export shows, in page pixels: the blur mixes the two colours
// across their edge but never spreads past the ellipse, whose outline stays
// sharp and whole.
function checkBlurredEllipse(image, tolerance, label) {
  const cases = [
    [150, 60, RED, 'red, far from the edge between the colours'],
    [150, 240, BLUE, 'blue, far from the edge between the colours'],
    [44, 100, RED, 'just inside the outline, the fill is whole'],
    [150, 266, BLUE, 'just inside the bottom of the outline'],
    [40, 40, WHITE, 'the corner of the frame, outside the ellipse'],
    [255, 262, WHITE, 'another corner of the frame'],
    [26, 150, WHITE, 'beside the frame'],
    [150, 20, WHITE, 'above the frame'],
  ];
  for (const [x, y, expected, what] of cases) assertPixel(image.at(x, y), expected, tolerance, `${label}: ${what}`);
  // Six pixels above the edge between the colours the blur brings in blue.
  const [r, , b] = image.at(150, 144);
  assert.ok(r > 120 && b > 60, `${label}: the colours mix across their edge (${image.at(150, 144)})`);
}


test('a blurred ellipse blurs its content within its outline in PNG and in PDF, at the page resolution', async (t) => {
  const engine = cpuEngine(t);
  const page = blurredEllipse(engine);
  const png = decodePng(await engine.exportToBuffer(page, 'image/png'));
  checkBlurredEllipse(png, 3, 'PNG');

  if (!hasTool('pdftoppm') || !hasTool('pdfimages')) {
    t.skip('poppler-utils are not installed (scripts/setup.sh installs them)');
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-blur-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const exportPdfWithHighCompatibility of [true, false]) {
    const label = `PDF, high compatibility ${exportPdfWithHighCompatibility}`;
    const file = path.join(dir, `page-${exportPdfWithHighCompatibility}.pdf`);
    fs.writeFileSync(file, await engine.exportToBuffer(page, 'application/pdf', { exportPdfWithHighCompatibility }));
    // The picture of the blurred fill covers the frame at the scene's 300
    // DPI: 240 pixels across 57.6 points.
    const listing = runTool('pdfimages', ['-list', file], { encoding: 'utf8' });
    const picture = listing.split('\n').map((line) => line.trim().split(/\s+/)).find((row) => row[2] === 'image');
    assert.ok(picture, `${label}: a picture in ${listing}`);
    assert.deepEqual([Number(picture[3]), Number(picture[4])], [240, 240], `${label}: picture size`);
    assert.ok(Math.abs(Number(picture[12]) - 300) <= 1, `${label}: ${picture[12]} ppi`);
    // A pixel page at 300 DPI is 72 points; rendered at 300 DPI again.
    runTool('pdftoppm', ['-png', '-r', '300', '-singlefile', file, path.join(dir, 'page')]);
    const rendered = decodePng(fs.readFileSync(path.join(dir, 'page.png')));
    assert.deepEqual([rendered.width, rendered.height], [300, 300]);
    checkBlurredEllipse(rendered, 8, label);
    for (const [x, y] of [[150, 144], [150, 156], [80, 100]]) {
      assertPixel(rendered.at(x, y), png.at(x, y), 8, `${label}: as in the PNG at ${x}, ${y}`);
    }
  }
});

// A page of `side` holding a block as large as the page, of the blurred
// gradient of the ellipse, with an effect before its blur or not.
function blurredPage(engine, side, effect) {
  const { page } = pageOfSize(engine, [side, side]);
  const fill = engine.createFill('gradient/linear');
  engine.setGradientColorStops(fill, 'fill/gradient/colors', [
    { stop: 0, color: rgba(1, 0, 0, 1) }, { stop: 0.45, color: rgba(1, 0, 0, 1) },
    { stop: 0.55, color: rgba(0, 0, 1, 1) }, { stop: 1, color: rgba(0, 0, 1, 1) },
  ]);
  const block = addGraphic(engine, page, 'rect', [0, 0, side, side], fill);
  engine.setBlur(block, engine.createBlur('uniform'));
  engine.setBlurEnabled(block, true);
  if (effect) engine.appendEffect(block, engine.createEffect(effect));
  engine.update();
  return { page, block };
}

test('a page-sized blurred block is blurred a band of rows at a time, near the memory of the page', async (t) => {
  const engine = cpuEngine(t);
  const side = 2048;
  const { page } = blurredPage(engine, side);
  let png;
  // The page's raster is 16 MiB and the fill's another 16; the blur of the
  // fill's picture as a whole took four copies of it in floats (268 MB)
  // and two more rasters.
  const grown = await growthOf(async () => { png = await engine.exportToBuffer(page, 'image/png'); });
  assert.ok(grown < 140, `the process grew by ${grown.toFixed(0)} MB`);
  const image = decodePng(png);
  assert.deepEqual([image.width, image.height], [side, side]);
  // The gradient's colours, mixed only where they meet.
  assertPixel(image.at(side / 2, 40), RED, 3, 'red at the top');
  assertPixel(image.at(side / 2, side - 40), BLUE, 3, 'blue at the bottom');
  const [r, , b] = image.at(side / 2, side / 2);
  assert.ok(r > 60 && b > 60, `the colours mix where they meet (${image.at(side / 2, side / 2)})`);
});

test('effects whose memory passes the budget fail the export before they take it', async (t) => {
  const engine = cpuEngine(t);
  const { page, block } = blurredPage(engine, 1024, 'adjustments');
  // A picture of 1024 x 1024 in floats is 16 MiB; the adjustments hold two
  // with the raster beside them.
  engine.setSettingInt('effects/maxMemoryMiB', 16);
  const message = new RegExp(`^The memory in MiB that the effects of block ${block} take \\d+ is above the limit ` +
    'of 16 set by "effects/maxMemoryMiB".\n$');
  for (const mime of ['image/png', 'application/pdf', 'image/svg+xml']) {
    const grown = await growthOf(() => assert.rejects(engine.exportToBuffer(page, mime), { message }, mime));
    assert.ok(grown < 40, `${mime}: the process grew by ${grown.toFixed(0)} MB`);
  }
  engine.setSettingInt('effects/maxMemoryMiB', 0);
  decodePng(await engine.exportToBuffer(page, 'image/png'));
  engine.setSettingInt('effects/maxMemoryMiB', 4096);
  decodePng(await engine.exportToBuffer(page, 'image/png'));
});
