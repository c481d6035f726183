// A page exports the same wherever it lies in the scene. World matrices are
// single precision: a page 1e6 units from the origin drew its blocks up to
// a pixel off their places, one 6.4e7 away up to two, against the page,
// against one another and against the underlayer traced from them. Seeded
// pages (shapes, gradients, strokes, text, pictures, blurs, shadows, blend
// modes, a turned group and a turned text) are exported at each place of a
// table as PNG (also with the overhang of what they hold), as SVG drawn by
// rsvg-convert and as PDF with and without an underlayer separated by
// Ghostscript's tiffsep (the process plates and the White one), the turned
// group and text on them as PNG, and held pixel for pixel to the same page
// at the origin; so is page 25 of a stack of 50 A6 pages to the same page
// moved to the stack's start. The page's bounds still read where it lies.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { settle } = require('./media_engine.js');
const { generator } = require('./history_walk.js');
const { decodePng } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { tempDir, platesOfEach } = require('./pdf_plates.js');
const { runTool } = require('./run_tool.js');
const { seededScene } = require('./seeded_scenes.js');
const { addSeededContent } = require('./seeded_pages.js');
const { addGraphic, colorFill } = require('./blocks_support.js');

const TOOLS = ['qpdf', 'gs', 'rsvg-convert'];
const FLOAT_MAX = 3.4028234663852886e38;
// Where the page is moved to: near, where single precision holds a pixel
// (2^20) or four (2^26), far beyond that, and the largest place there is.
const POSITIONS = [[1e6, 0], [-1e6, 5e5], [6.4e7, 6.4e7], [-6.4e7, 3e7], [0, -6.4e7], [1e12, -1e12],
  [FLOAT_MAX, FLOAT_MAX], [-FLOAT_MAX, -FLOAT_MAX]];
const SEEDS = [1, 2, 3];
const UNDERLAYER = { exportPdfWithUnderlayer: true, underlayerSpotColorName: 'White', underlayerOffset: 2 };
const PDF_DPI = 150;

const bytesOf = async (engine, block, mime, options) =>
  Buffer.from(await settle(engine, engine.exportToBuffer(block, mime, options), 60000));

// A group of two graphics turned by a random angle and a turned text with a
// drop shadow, over the rest of the page's content; the two.
function addTurnedBlocks(engine, random, page, [width, height]) {
  const a = addGraphic(engine, page, 'star', [0.2 * width, 0.3 * height, 0.3 * width, 0.2 * height],
    colorFill(engine, [random(), random(), random(), 1]));
  const b = addGraphic(engine, page, 'ellipse', [0.4 * width, 0.4 * height, 0.25 * width, 0.3 * height],
    colorFill(engine, [random(), random(), random(), 0.8]));
  const group = engine.group([a, b]);
  engine.setRotation(group, 0.2 + 2 * random());
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.setPositionX(text, 0.3 * width);
  engine.setPositionY(text, 0.6 * height);
  engine.setWidth(text, 0.6 * width);
  engine.setHeightMode(text, 'Auto');
  engine.replaceText(text, 'Far Grüße');
  engine.setRotation(text, 0.4 + random());
  engine.setDropShadowEnabled(text, true);
  engine.setDropShadowOffsetX(text, 3);
  engine.setDropShadowOffsetY(text, 2);
  return [group, text];
}

// The page's exports: its PNG and SVG as drawn pixels, its PDFs with and
// without the underlayer as files for Ghostscript to separate, and the PNGs
// of the turned group and text on it.
async function exportsOf(engine, page, [group, text], dir, stem) {
  const png = decodePng(await bytesOf(engine, page, 'image/png'));
  // With what sticks out of the page: the bounds of all it holds.
  const overhang = decodePng(await bytesOf(engine, page, 'image/png', { allowTextOverhang: true }));
  const svg = path.join(dir, `${stem}.svg`);
  fs.writeFileSync(svg, await bytesOf(engine, page, 'image/svg+xml'));
  runTool('rsvg-convert', ['-w', String(png.width), '-h', String(png.height), '-o', `${svg}.png`, svg]);
  const pdfs = [];
  for (const [kind, options] of [['plain', {}], ['underlayer', UNDERLAYER]]) {
    const file = path.join(dir, `${stem}-${kind}.pdf`);
    fs.writeFileSync(file, await bytesOf(engine, page, 'application/pdf', options));
    runTool('qpdf', ['--check', file], { stdio: 'ignore' });
    pdfs.push(file);
  }
  return { PNG: png, 'PNG with overhang': overhang, SVG: decodePng(fs.readFileSync(`${svg}.png`)), pdfs,
    'the group\'s PNG': decodePng(await bytesOf(engine, group, 'image/png')),
    'the text\'s PNG': decodePng(await bytesOf(engine, text, 'image/png')) };
}

// How many pixels of two pictures of one size differ at all.
function differingPixels(a, b, label) {
  assert.deepEqual([b.width, b.height], [a.width, a.height], `${label}: the size`);
  let count = 0;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) if (a.at(x, y).some((v, c) => v !== b.at(x, y)[c])) count++;
  }
  return count;
}

// How many pixels of each plate differ between two separations, by ink; a
// plate that one of them lacks holds no ink.
function differingPlates(a, b, label) {
  const counts = {};
  for (const ink of new Set([...Object.keys(a), ...Object.keys(b)])) {
    const [p, q] = [a[ink], b[ink]];
    const { width, height } = p ?? q;
    if (p && q) assert.deepEqual([q.width, q.height], [width, height], `${label}, ${ink}: the size`);
    let count = 0;
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) if ((p ? p(x, y) : 0) !== (q ? q(x, y) : 0)) count++;
    }
    if (count > 0) counts[ink] = count;
  }
  return counts;
}

// Each of the `placed` exports against the `reference` ones: no pixel of
// the PNG, the SVG or any plate of either PDF differs. The PDFs of all are
// separated in one Ghostscript run.
function assertSameExports(dir, reference, placed) {
  const files = [reference, ...placed.map(({ exports }) => exports)].flatMap(({ pdfs }) => pdfs);
  const plates = platesOfEach(dir, files, { dpi: PDF_DPI });
  const differences = [];
  for (const [i, { label, exports }] of placed.entries()) {
    for (const format of ['PNG', 'PNG with overhang', 'SVG', 'the group\'s PNG', 'the text\'s PNG']) {
      if (reference[format].width !== exports[format].width || reference[format].height !== exports[format].height) {
        differences.push(`${label}, ${format}: ${exports[format].width} x ${exports[format].height} pixels for ` +
          `${reference[format].width} x ${reference[format].height}`);
        continue;
      }
      const count = differingPixels(reference[format], exports[format], `${label}, ${format}`);
      if (count > 0) differences.push(`${label}, ${format}: ${count} pixels`);
    }
    for (const [k, kind] of ['PDF', 'PDF with underlayer'].entries()) {
      const counts = differingPlates(plates[k], plates[2 * (i + 1) + k], `${label}, ${kind}`);
      if (Object.keys(counts).length > 0) differences.push(`${label}, ${kind}: ${JSON.stringify(counts)}`);
    }
  }
  assert.deepEqual(differences, [], 'the exports differ from those at the origin');
}

test('a seeded page exports the same wherever it lies', async (t) => {
  if (!TOOLS.every(hasTool)) {
    t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
    return;
  }
  const dir = tempDir(t);
  for (const seed of SEEDS) {
    const engine = cpuEngine(t);
    const random = generator(seed);
    const { pages: [page] } = seededScene(engine, random, { pageCount: 1, low: 120, high: 260, dpi: 72 });
    const turned = addTurnedBlocks(engine, random, page, [engine.getWidth(page), engine.getHeight(page)]);
    engine.update();
    const reference = await exportsOf(engine, page, turned, dir, `seed-${seed}-origin`);
    const placed = [];
    for (const [x, y] of POSITIONS) {
      engine.setPositionX(page, x);
      engine.setPositionY(page, y);
      engine.update();
      const label = `seed ${seed} at ${x}, ${y}`;
      // What the API reports stays where the page lies.
      assert.equal(engine.getGlobalBoundingBoxX(page), Math.fround(x), `${label}: its bounds`);
      assert.equal(engine.getGlobalBoundingBoxY(page), Math.fround(y), `${label}: its bounds`);
      placed.push({ label, exports: await exportsOf(engine, page, turned, dir, `seed-${seed}-${placed.length}`) });
    }
    assertSameExports(dir, reference, placed);
    engine.dispose();
  }
});

test('page 25 of a stack of 50 A6 pages exports as at the stack\'s start', async (t) => {
  if (!TOOLS.every(hasTool)) {
    t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
    return;
  }
  const dir = tempDir(t);
  const engine = cpuEngine(t);
  const scene = engine.createScene('VerticalStack');
  engine.setFloat(scene, 'scene/dpi', 72);
  const stack = engine.getChildren(scene).find((child) => engine.getType(child) === '//velmar.qor/stack');
  const size = [298, 420];
  const pages = Array.from({ length: 50 }, () => {
    const page = engine.create('page');
    engine.appendChild(stack, page);
    engine.setWidth(page, size[0]);
    engine.setHeight(page, size[1]);
    return page;
  });
  const random = generator(25);
  const page = pages[24];
  addSeededContent(engine, random, page, size, { count: 6, text: 'Page twenty-five', image: true });
  const turned = addTurnedBlocks(engine, random, page, size);
  engine.update();
  const far = await exportsOf(engine, page, turned, dir, 'page-25');
  const start = engine.getGlobalBoundingBoxY(pages[0]);
  engine.insertChild(stack, page, 0);
  engine.update();
  assert.equal(engine.getGlobalBoundingBoxY(page), start, 'the page lies at the stack\'s start');
  assertSameExports(dir, await exportsOf(engine, page, turned, dir, 'page-1'),
    [{ label: 'page 25 of 50', exports: far }]);
});

// Blocks in the middle of their animations (moved, turned and scaled in
// their parent's space, a group's members with the group) draw the same
// wherever their page lies.
test('an animated page exports the same at its playback time wherever it lies', async (t) => {
  const engine = cpuEngine(t);
  const random = generator(4);
  const { pages: [page] } = seededScene(engine, random, { pageCount: 1, low: 200, high: 260, dpi: 72 });
  const size = [engine.getWidth(page), engine.getHeight(page)];
  const blocks = [...engine.getChildren(page), ...addTurnedBlocks(engine, random, page, size)];
  for (const [i, block] of blocks.entries()) {
    const type = ['slide', 'spin_loop', 'zoom', 'sway_loop', 'pop'][i % 5];
    const animation = engine.createAnimation(type);
    if (type.endsWith('_loop')) engine.setLoopAnimation(block, animation);
    else engine.setInAnimation(block, animation);
  }
  engine.update();
  const png = async () => decodePng(await bytesOf(engine, page, 'image/png'));
  const still = await png();
  engine.setPlaybackTime(page, 0.3);
  engine.update();
  const reference = await png();
  assert.ok(differingPixels(still, reference, 'at 0 s and 0.3 s') > 0, 'the animations move the blocks');
  const differences = [];
  for (const [x, y] of POSITIONS) {
    engine.setPositionX(page, x);
    engine.setPositionY(page, y);
    engine.update();
    const count = differingPixels(reference, await png(), `at ${x}, ${y}`);
    if (count > 0) differences.push(`at ${x}, ${y}: ${count} pixels`);
  }
  assert.deepEqual(differences, [], 'the PNGs differ from the one at the origin');
});
