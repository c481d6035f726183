// The pages of a scene's PDF, plate by plate as Ghostscript separates them:
// each page whole and as that page exported alone, whatever its size in
// points (sizes in millimetres are no whole number of them), and pages
// thinner than a point beside ordinary ones.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { addGraphic } = require('./blocks_support.js');
const { settle } = require('./media_engine.js');
const { decodePng, assertPixel } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { tempDir, platesOf, platesOfEach, platesOfPages, near, spot, cmyk, solid } = require('./pdf_plates.js');
const { runTool } = require('./run_tool.js');

const TOOLS = ['qpdf', 'gs'];
const INKS = ['Cyan', 'Magenta', 'Yellow', 'Black', 'Gold', 'White'];
const UNDERLAYER = { exportPdfWithUnderlayer: true, underlayerSpotColorName: 'White' };

// A stacked millimetre scene at `dpi` with a page of each size ([width,
// height, bleed]), in the order given.
function millimetreScene(engine, sizes, dpi = 300) {
  engine.setSpotColorCMYK('Gold', 0, 0.25, 0.9, 0.1);
  engine.setSpotColorCMYK('White', 0, 0, 0, 0);
  const scene = engine.createScene('VerticalStack');
  engine.setEnum(scene, 'scene/designUnit', 'Millimeter');
  engine.setFloat(scene, 'scene/dpi', dpi);
  const stack = engine.getChildren(scene).find((child) => engine.getType(child) === '//velmar.qor/stack');
  const pages = sizes.map(([width, height, bleed = 0]) => {
    const page = engine.create('page');
    engine.setWidth(page, width);
    engine.setHeight(page, height);
    engine.appendChild(stack, page);
    if (bleed > 0) {
      engine.setBool(page, 'page/marginEnabled', true);
      for (const side of ['x', 'y', 'z', 'w']) engine.setFloat(page, `page/margin/${side}`, bleed);
    }
    return page;
  });
  return { scene, pages };
}

async function pdfOf(t, engine, block, options, name) {
  const file = path.join(tempDir(t), `${name}.pdf`);
  fs.writeFileSync(file, Buffer.from(await settle(engine, engine.exportToBuffer(block, 'application/pdf', options),
    60000)));
  runTool('qpdf', ['--check', file], { stdio: 'ignore' });
  return file;
}

// The pages' sizes in points, as their /MediaBox says.
function pageSizes(file) {
  const json = JSON.parse(runTool('qpdf', ['--json=1', '--json-key=pages', '--json-key=objects', file]).toString());
  return json.pages.map(({ object }) => {
    const box = json.objects[object]['/MediaBox'];
    return [box[2] - box[0], box[3] - box[1]];
  });
}

// A page with bleed between pages whose sides in points all have
// a fraction; each has a CMYK photo-like rectangle over all of it, bleed
// included, a Gold rectangle in its lower right corner and an RGB disc.
test('every page of a millimetre scene\'s PDF is whole and as the page exported alone', async (t) => {
  if (!TOOLS.every(hasTool)) {
    t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
    return;
  }
  const engine = cpuEngine(t);
  const sizes = [[50.3, 20.7], [40.1, 25.3, 3], [30.1, 20.2]];
  const { scene, pages } = millimetreScene(engine, sizes, 150);
  pages.forEach((page, i) => {
    const [width, height, bleed = 0] = sizes[i];
    addGraphic(engine, page, 'rect', [-bleed, -bleed, width + 2 * bleed, height + 2 * bleed],
      solid(engine, cmyk(0.4, 0.1, 0, 0.1)));
    addGraphic(engine, page, 'rect', [width / 2, height / 2, width / 2 + bleed, height / 2 + bleed],
      solid(engine, spot('Gold')));
    const disc = engine.createFill('color');
    engine.setColorRGBA(disc, 'fill/color/value', 0.9, 0.2, 0.1, 1);
    addGraphic(engine, page, 'ellipse', [2, 2, 10, 10], disc);
  });
  engine.update();
  const options = { exportPdfWithDeviceCMYK: true, ...UNDERLAYER };
  const file = await pdfOf(t, engine, scene, options, 'scene');
  const points = (mm) => (mm * 72) / 25.4;
  const sized = pageSizes(file);
  assert.equal(sized.length, sizes.length, 'a page for each page');
  // At 150 dpi a point is 2 pixels: the plates' last ones hold what the cut
  // took away. The scene's pages in one run, the pages alone in another.
  const inScene = platesOfPages(tempDir(t), file, sizes.length, { dpi: 150 });
  const aloneFiles = [];
  for (const [i, page] of pages.entries()) aloneFiles.push(await pdfOf(t, engine, page, options, `page-${i + 1}`));
  const alone = platesOfEach(tempDir(t), aloneFiles, { dpi: 150 });
  for (const [i, [width, height, bleed = 0]] of sizes.entries()) {
    near(sized[i][0], points(width + 2 * bleed), 0.001, `page ${i + 1}'s width in points`);
    near(sized[i][1], points(height + 2 * bleed), 0.001, `page ${i + 1}'s height in points`);
    for (const ink of INKS) {
      const [a, b] = [inScene[i][ink], alone[i][ink]];
      assert.ok(a && b, `page ${i + 1} has a ${ink} plate in the scene and alone`);
      assert.deepEqual([a.width, a.height], [b.width, b.height], `page ${i + 1}'s ${ink} plate's size`);
      let differing = 0;
      for (let y = 0; y < a.height; y++) {
        for (let x = 0; x < a.width; x++) if (Math.abs(a(x, y) - b(x, y)) > 3) differing++;
      }
      // The page in the scene is drawn a fraction of a point off the page
      // alone (its coordinates rounded as Cairo writes them): a pixel may
      // fall on the other side of an edge here and there.
      assert.ok(differing <= (a.width * a.height) / 10000,
        `page ${i + 1}'s ${ink} plate in the scene as alone: ${differing} pixels differ`);
    }
    // Inked to its last pixels: the photo's cyan and the underlayer's
    // white at the corners, Gold at the lower right.
    const { Cyan: cyan, White: white, Gold: gold } = inScene[i];
    const [right, bottom] = [cyan.width - 1, cyan.height - 1];
    for (const [x, y] of [[right, 0], [0, bottom], [right, bottom], [right, bottom >> 1], [right >> 1, bottom]]) {
      near(white(x, y), 255, 3, `page ${i + 1}: the underlayer at ${x}, ${y}`);
    }
    near(gold(right, bottom), 255, 3, `page ${i + 1}: Gold at its lower right corner`);
    near(cyan(right, 0), 102, 3, `page ${i + 1}: the photo's cyan at its upper right corner`);
    near(cyan(0, bottom), 102, 3, `page ${i + 1}: the photo's cyan at its lower left corner`);
  }
});

// Pages thinner than a point (50 x 0.1 mm is 0.28 pt high, 500 x 2 px at
// 300 dpi 0.48 pt) between ordinary ones: each is a page of the scene's
// PDF at its size, with its ink; a 1-pixel-high rectangle exports alone as
// a page of 0.24 pt and as a PNG a pixel high; only an area of no extent is
// refused, naming the block, and a page of none is no page of the scene's
// PDF.
test('pages and blocks thinner than a point are exported at their size beside ordinary ones', async (t) => {
  if (!TOOLS.every(hasTool)) {
    t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
    return;
  }
  const engine = cpuEngine(t);
  const sizes = [[50, 0.1], [30, 20], [(500 * 25.4) / 300, (2 * 25.4) / 300], [0.1, 30]];
  const { scene, pages } = millimetreScene(engine, sizes);
  pages.forEach((page, i) => addGraphic(engine, page, 'rect', [0, 0, ...sizes[i]], solid(engine, spot('Gold'))));
  const line = addGraphic(engine, pages[1], 'rect', [5, 5, 20, 25.4 / 300], solid(engine, spot('Gold')));
  engine.update();
  const file = await pdfOf(t, engine, scene, {}, 'scene');
  const points = (mm) => (mm * 72) / 25.4;
  const sized = pageSizes(file);
  assert.equal(sized.length, sizes.length, 'a page for each page');
  const plates = platesOfPages(tempDir(t), file, sizes.length);
  for (const [i, [width, height]] of sizes.entries()) {
    near(sized[i][0], points(width), 0.001, `page ${i + 1}'s width in points`);
    near(sized[i][1], points(height), 0.001, `page ${i + 1}'s height in points`);
    const { Gold: gold } = plates[i];
    near(gold(gold.width >> 1, 0), 255, 3, `page ${i + 1}'s Gold`);
  }
  const alone = pageSizes(await pdfOf(t, engine, line, {}, 'line'));
  near(alone[0][1], points(25.4 / 300), 0.001, 'the line alone: its height in points');
  const png = decodePng(await settle(engine, engine.exportToBuffer(line, 'image/png'), 60000));
  assert.deepEqual([png.width, png.height], [Math.round((20 * 300) / 25.4), 1], 'the line as a PNG');
  // A page of no height is no page of the scene's PDF (it once refused
  // the whole document, where a page of 0.0003 pt was a page); exported
  // itself it is refused, naming it. A scene of such pages alone is the
  // document without pages.
  engine.setHeight(pages[3], 0);
  engine.update();
  const withoutFlat = pageSizes(await pdfOf(t, engine, scene, {}, 'flat'));
  assert.equal(withoutFlat.length, sizes.length - 1, 'a page for each page that has an area');
  withoutFlat.forEach(([width, height], i) => {
    near(width, points(sizes[i][0]), 0.001, `page ${i + 1}'s width beside the flat page`);
    near(height, points(sizes[i][1]), 0.001, `page ${i + 1}'s height beside the flat page`);
  });
  await assert.rejects(settle(engine, engine.exportToBuffer(pages[3], 'application/pdf'), 60000),
    new RegExp(`^Error: \\[block ${pages[3]} measures 0\\.1 x 0\\] Block to export has size 0\\.`));
  for (const page of pages) engine.setWidth(page, 0);
  engine.update();
  assert.deepEqual(pageSizes(await pdfOf(t, engine, scene, {}, 'flat-only')), [], 'a scene of flat pages');
});

// A page left out of export is left out of the scene's PDF, as the scene's
// picture leaves it out; exported itself, it is still a page of its size.
test('a page excluded from export is no page of the scene\'s PDF', async (t) => {
  if (!hasTool('qpdf')) {
    t.skip('qpdf is not installed (scripts/setup.sh installs it)');
    return;
  }
  const engine = cpuEngine(t);
  const sizes = [[50, 20], [40, 25], [30, 35]];
  const { scene, pages } = millimetreScene(engine, sizes, 72);
  pages.forEach((page, i) => addGraphic(engine, page, 'rect', [0, 0, ...sizes[i]], solid(engine, spot('Gold'))));
  engine.setIncludedInExport(pages[1], false);
  engine.update();
  const points = (mm) => (mm * 72) / 25.4;
  const expectSizes = (file, expected, what) => {
    const sized = pageSizes(file);
    assert.equal(sized.length, expected.length, `${what}: the pages`);
    expected.forEach(([width, height], i) => {
      near(sized[i][0], points(width), 0.001, `${what}: page ${i + 1}'s width`);
      near(sized[i][1], points(height), 0.001, `${what}: page ${i + 1}'s height`);
    });
  };
  expectSizes(await pdfOf(t, engine, scene, {}, 'scene'), [sizes[0], sizes[2]], 'the scene');
  expectSizes(await pdfOf(t, engine, pages[1], {}, 'excluded'), [sizes[1]], 'the excluded page alone');
  // The scene's picture shows the other pages and not the excluded one: the
  // alpha at the middle of each page.
  const png = decodePng(await settle(engine, engine.exportToBuffer(scene, 'image/png'), 60000));
  const box = (block) => ['X', 'Y', 'Width', 'Height'].map((side) => engine[`getGlobalBoundingBox${side}`](block));
  const boxes = pages.map(box);
  const left = Math.min(...boxes.map(([x]) => x));
  const top = Math.min(...boxes.map(([, y]) => y));
  const scale = png.width / (Math.max(...boxes.map(([x, , w]) => x + w)) - left);
  const alphaAt = (page) => {
    const [x, y, w, h] = box(page);
    const column = Math.floor((x + w / 2 - left) * scale);
    const row = Math.floor((y + h / 2 - top) * scale);
    return png.at(column, row)[3];
  };
  assert.deepEqual(pages.map(alphaAt), [255, 0, 255], 'the pages drawn in the scene\'s picture');
  engine.setIncludedInExport(pages[1], true);
  engine.update();
  expectSizes(await pdfOf(t, engine, scene, {}, 'included'), sizes, 'the page included again');
});

// The blend modes a PDF has no operator for, each on a page of its own: a
// block in the mode at opacity 0.8 over two colours and the page, and a
// Gold rectangle under part of it. The PDF looks as the PNG does, pixel for
// pixel but at the edges, and its plates hold the picture's process inks
// where the block draws.
const PICTURE_MODES = ['LinearBurn', 'DarkenColor', 'LinearDodge', 'LightenColor', 'VividLight', 'LinearLight',
  'PinLight', 'HardMix', 'Subtract', 'Divide'];
// Each mode on a page of its own, and one inside a group at opacity 0.6
// with the ellipse under it: it blends with what the group holds.
const BLEND_PAGES = [...PICTURE_MODES.map((mode) => ({ mode, name: mode })),
  { mode: 'Subtract', name: 'Subtract in a translucent group', grouped: true }];

test('blend modes without a PDF operator look in the PDF as in the PNG', async (t) => {
  if (!TOOLS.every(hasTool) || !hasTool('pdftoppm')) {
    t.skip(`${TOOLS.join(', ')} and pdftoppm are not all installed (scripts/setup.sh installs them)`);
    return;
  }
  const engine = cpuEngine(t);
  engine.setSpotColorCMYK('Gold', 0, 0.25, 0.9, 0.1);
  engine.setSpotColorRGB('Gold', 0.9, 0.7, 0.1);
  const scene = engine.createScene();
  const rgb = (r, g, b) => {
    const fill = engine.createFill('color');
    engine.setColorRGBA(fill, 'fill/color/value', r, g, b, 1);
    return fill;
  };
  const pages = BLEND_PAGES.map(({ mode, grouped }) => {
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 120);
    engine.setHeight(page, 90);
    addGraphic(engine, page, 'rect', [0, 0, 60, 90], rgb(0.8, 0.3, 0.2));
    const ellipse = addGraphic(engine, page, 'ellipse', [50, 10, 60, 60], rgb(0.1, 0.6, 0.9));
    addGraphic(engine, page, 'rect', [90, 60, 30, 30], solid(engine, spot('Gold')));
    const block = addGraphic(engine, page, 'rect', [20, 20, 90, 60], rgb(0.5, 0.9, 0.4));
    engine.setBlendMode(block, mode);
    engine.setOpacity(block, 0.8);
    if (grouped) engine.setOpacity(engine.group([ellipse, block]), 0.6);
    return page;
  });
  engine.update();
  const file = await pdfOf(t, engine, scene, {}, 'modes');
  const dir = tempDir(t);
  runTool('pdftoppm', ['-png', '-r', '300', file, path.join(dir, 'screen')]);
  const screens = fs.readdirSync(dir).filter((name) => name.startsWith('screen')).sort();
  assert.equal(screens.length, BLEND_PAGES.length, 'a page for each mode');
  for (const [i, { name: mode }] of BLEND_PAGES.entries()) {
    const png = decodePng(await settle(engine, engine.exportToBuffer(pages[i], 'image/png'), 60000));
    const pdf = decodePng(fs.readFileSync(path.join(dir, screens[i])));
    assert.deepEqual([pdf.width, pdf.height], [png.width, png.height], `${mode}: the page's size`);
    // Every pixel away from the shapes' edges (which each side antialiases
    // in its own way): those whose neighbours in the PNG are all of their
    // colour.
    const differs = (a, b) => Math.max(...[0, 1, 2].map((c) => Math.abs(a[c] - b[c])));
    let inside = 0;
    const off = [];
    for (let y = 1; y < png.height - 1; y++) {
      for (let x = 1; x < png.width - 1; x++) {
        const centre = png.at(x, y);
        let edge = false;
        for (let dy = -1; dy <= 1 && !edge; dy++) {
          for (let dx = -1; dx <= 1 && !edge; dx++) edge = differs(png.at(x + dx, y + dy), centre) > 4;
        }
        if (edge) continue;
        inside++;
        if (differs(pdf.at(x, y), centre) > 4) off.push([x, y]);
      }
    }
    assert.ok(inside > png.width * png.height * 0.8, `${mode}: ${inside} pixels away from the edges`);
    assert.deepEqual(off.slice(0, 5), [], `${mode}: ${off.length} pixels away from the edges off by more than 4`);
    for (const [x, y] of [[30, 30], [80, 40], [100, 70], [70, 75], [10, 10]]) {
      assertPixel(pdf.at(x, y), png.at(x, y), 3, `${mode} at ${x}, ${y} as in the PNG`);
    }
  }
  // The picture goes in with its process inks and the block's alpha: it
  // leaves a fifth of the Gold under it, and Gold beside it as it is.
  const plates = platesOf(dir, file, { page: PICTURE_MODES.indexOf('Subtract') + 1 });
  near(plates.Gold(115, 85), 255, 3, 'Gold beside the blended block');
  near(plates.Gold(100, 70), 51, 3, 'Gold under the blended block at opacity 0.8');
  assert.ok(plates.Cyan(100, 70) + plates.Magenta(100, 70) + plates.Yellow(100, 70) > 50,
    'the picture\'s process inks over Gold');
});
