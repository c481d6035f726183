// The pictures of a PDF for simple viewers (high compatibility, the
// default): a linear gradient fill becomes the strip of pixels along its
// axis, turned with it, a radial one of opaque stops PDF's radial
// shading, one with translucent stops a picture of the frame with as few
// pixels as its colours need, other gradients a picture of the frame,
// held once when pages repeat them, which the page clips to the shape (a
// soft mask only for a gradient with translucent stops); an image fill
// shows its own picture, held once for the whole document; and the pages
// look as the PNG export does.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { addGraphic } = require('./blocks_support.js');
const { settle } = require('./media_engine.js');
const { decodePng, encodePng, assertPixel } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { generator } = require('./history_walk.js');
const { runTool } = require('./run_tool.js');
const { popplerPages, ghostscriptPages } = require('./pdf_pages_drawn.js');


// Exports while updating, so that pictures that still load arrive.
const exportWhenReady = (engine, block, mime, options) =>
  settle(engine, engine.exportToBuffer(block, mime, options), 120000);

// A 16 x 16 picture: red left, green right, a blue bottom row band.
const PICTURE = encodePng(16, 16, (x, y) => (y >= 12 ? [0, 0, 255, 255] : x < 8 ? [255, 0, 0, 255] : [0, 255, 0, 255]));

// Two 300 x 300 pages, each with the same 100 x 100 rectangle of the
// default gradient and a 160 x 120 ellipse of the picture; the second page
// also has a smaller gradient ellipse of its own, and a 50 x 50 ellipse of
// a gradient that fades out.
function twoPages(engine) {
  const scene = engine.createScene();
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(PICTURE));
  const pages = [];
  for (let i = 0; i < 2; i++) {
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 300);
    engine.setHeight(page, 300);
    addGraphic(engine, page, 'rect', [20, 20, 100, 100], engine.createFill('gradient/linear'));
    const image = engine.createFill('image');
    engine.setString(image, 'fill/image/imageFileURI', uri);
    addGraphic(engine, page, 'ellipse', [120, 160, 160, 120], image);
    if (i === 1) {
      addGraphic(engine, page, 'ellipse', [200, 20, 60, 40], engine.createFill('gradient/linear'));
      const fading = engine.createFill('gradient/linear');
      engine.setGradientColorStops(fading, 'fill/gradient/colors', [
        { stop: 0, color: { components: { x: 0, y: 0, z: 1, w: 1 } } },
        { stop: 1, color: { components: { x: 0, y: 0, z: 1, w: 0.2 } } }]);
      addGraphic(engine, page, 'ellipse', [220, 80, 50, 50], fading);
    }
    pages.push(page);
  }
  engine.update();
  return { scene, pages };
}

test('a PDF for simple viewers holds each picture once and looks like the PNG', async (t) => {
  if (!hasTool('pdfimages') || !hasTool('pdftoppm')) {
    t.skip('poppler-utils are not installed (scripts/setup.sh installs them)');
    return;
  }
  const engine = cpuEngine(t);
  const { scene, pages } = twoPages(engine);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-pictures-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'scene.pdf');
  fs.writeFileSync(file, await exportWhenReady(engine, scene, 'application/pdf'));

  // page, num, type, width, height, color, comp, bpc, enc, interp, object, ...
  const listing = runTool('pdfimages', ['-list', file], { encoding: 'utf8' });
  const images = listing.split('\n').slice(2).map((line) => line.trim().split(/\s+/))
    .filter((row) => row[2] === 'image')
    .map((row) => ({ page: Number(row[0]), size: `${row[3]}x${row[4]}`, object: Number(row[10]) }));
  const objectsOf = (size) => new Set(images.filter((image) => image.size === size).map((image) => image.object));
  // The scene is at 300 DPI: a design pixel is a picture pixel. The
  // default gradient runs down its frame: a strip one pixel wide and as
  // tall as the frame.
  assert.deepEqual(images.filter((image) => image.size === '1x100').map((image) => image.page), [1, 2], listing);
  assert.equal(objectsOf('1x100').size, 1, `one picture for the gradient both pages repeat:\n${listing}`);
  assert.equal(objectsOf('1x40').size, 1, `the other gradient has a picture of its own:\n${listing}`);
  assert.deepEqual(images.filter((image) => image.size === '16x16').map((image) => image.page), [1, 2], listing);
  assert.equal(objectsOf('16x16').size, 1, `the image fill shows its own picture, held once:\n${listing}`);
  assert.deepEqual(images.map((image) => image.size).sort(),
    ['16x16', '16x16', '1x100', '1x100', '1x40', '1x50'], `no other pictures:\n${listing}`);
  // The page clips the pictures to their shapes: only the fading gradient
  // has a soft mask.
  const masks = listing.split('\n').slice(2).map((line) => line.trim().split(/\s+/)).filter((row) => row[2] === 'smask');
  assert.deepEqual(masks.map((row) => `${row[3]}x${row[4]}`), ['1x50'], listing);
  if (hasTool('qpdf')) runTool('qpdf', ['--check', file], { stdio: 'ignore' });

  // Each page as the PNG export draws it, at the same resolution.
  const byPoppler = popplerPages(file, path.join(dir, 'poppler'), pages.length);
  for (const [index, page] of pages.entries()) {
    const png = decodePng(await exportWhenReady(engine, page, 'image/png'));
    const rendered = decodePng(fs.readFileSync(byPoppler[index]));
    assert.deepEqual([rendered.width, rendered.height], [300, 300]);
    const points = [[70, 25], [70, 70], [70, 115], [160, 200], [250, 200], [200, 270], [125, 165], [10, 290]];
    if (index === 1) points.push([230, 30], [230, 55], [203, 23], [245, 90], [245, 120], [224, 84]);
    for (const [x, y] of points) {
      assertPixel(rendered.at(x, y), png.at(x, y), 10, `page ${index + 1} at ${x}, ${y} as in the PNG`);
    }
  }
});

// Pictures go into the PDF at their own pixels, whatever size the page
// shows them at (the scene's 300 DPI make a design pixel a point of 1/300
// inch): a 600 x 600 and a 1200 x 1200 picture, each placed 600 and 300
// pixels wide, with and without high compatibility. The PNG export draws
// them as the PDF shows them.
test('a PDF holds each picture at its own pixels', async (t) => {
  if (!hasTool('pdfimages') || !hasTool('pdftoppm')) {
    t.skip('poppler-utils are not installed (scripts/setup.sh installs them)');
    return;
  }
  const engine = cpuEngine(t);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-pixels-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // Quarters of red, green, blue and white, with a one-pixel grey grid every
  // 4 pixels that any reduction blurs.
  const picture = (side) => encodePng(side, side, (x, y) => {
    if (x % 4 === 0 || y % 4 === 0) return [128, 128, 128, 255];
    const right = x >= side / 2;
    const bottom = y >= side / 2;
    return bottom ? (right ? [255, 255, 255, 255] : [0, 0, 255, 255]) : (right ? [0, 255, 0, 255] : [255, 0, 0, 255]);
  });
  const cases = [
    { side: 600, placed: 600 }, { side: 600, placed: 300 },
    { side: 1200, placed: 600 }, { side: 1200, placed: 300 },
  ];
  for (const { side, placed } of cases) {
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 700);
    engine.setHeight(page, 700);
    const uri = engine.createBuffer();
    engine.setBufferData(uri, 0, new Uint8Array(picture(side)));
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', uri);
    addGraphic(engine, page, 'rect', [50, 50, placed, placed], fill);
    engine.update();
    for (const compatible of [false, true]) {
      const label = `${side} x ${side} placed at ${placed}, high compatibility ${compatible ? 'on' : 'off'}`;
      const file = path.join(dir, `picture-${side}-${placed}-${compatible}.pdf`);
      const options = { exportPdfWithHighCompatibility: compatible };
      const pdf = await exportWhenReady(engine, page, 'application/pdf', options);
      assert.ok(Buffer.from(pdf).equals(Buffer.from(await exportWhenReady(engine, page, 'application/pdf', options))),
        `${label}: the same bytes again`);
      fs.writeFileSync(file, pdf);
      if (hasTool('qpdf')) runTool('qpdf', ['--check', file], { stdio: 'ignore' });
      const listing = runTool('pdfimages', ['-list', file], { encoding: 'utf8' });
      const sizes = listing.split('\n').slice(2).map((line) => line.trim().split(/\s+/))
        .filter((row) => row[2] === 'image').map((row) => `${row[3]}x${row[4]}`);
      assert.deepEqual(sizes, [`${side}x${side}`], `${label}:\n${listing}`);
      if (compatible) continue;
      // The page drawn at 300 DPI is the page in design pixels.
      runTool('pdftoppm', ['-png', '-r', '300', '-singlefile', file, path.join(dir, 'page')]);
      const rendered = decodePng(fs.readFileSync(path.join(dir, 'page.png')));
      const png = decodePng(await exportWhenReady(engine, page, 'image/png'));
      assert.deepEqual([png.width, png.height], [700, 700], label);
      const q = placed / 4;
      for (const [x, y] of [[50 + q, 50 + q], [50 + 3 * q, 50 + q], [50 + q, 50 + 3 * q], [50 + 3 * q, 50 + 3 * q],
        [25, 25]]) {
        assertPixel(rendered.at(x + 1, y + 1), png.at(x + 1, y + 1), 40, `${label}: at ${x}, ${y} as in the PNG`);
      }
    }
  }
});

// The viewer's samples and the PNG's lie half a pixel apart: each channel
// of `actual` within `tolerance` of the range the PNG's pixel at x, y and
// its eight neighbours span.
function assertNearPixels(actual, png, x, y, tolerance, label) {
  const around = [];
  for (let dy = -1; dy <= 1; dy++) for (let dx = -1; dx <= 1; dx++) around.push(png.at(x + dx, y + dy));
  const close = actual.every((value, c) => {
    const values = around.map((pixel) => pixel[c]);
    return value >= Math.min(...values) - tolerance && value <= Math.max(...values) + tolerance;
  });
  assert.ok(close, `${label}: got [${actual}], around [${around.map((p) => `[${p}]`).join(' ')}] ±${tolerance}`);
}

// Seeded linear gradients (two to four stops, some translucent, starting
// and ending inside or beyond the frame) on rectangles and ellipses, along
// the frame's x or y axis or any direction, on blocks upright or turned by
// quarter turns or any angle: each goes into a PDF for simple viewers as a
// picture one pixel across, the strip along its axis. Seeded radial ones
// (centres and radii inside and beyond the frame) of opaque stops go in as
// radial shadings, those with translucent stops as pictures of the frame,
// with fewer pixels than the page has there where their colours change
// slowly. The page shows each within 4 levels of the PNG export.
test('a PDF for simple viewers holds a linear gradient as a strip, a radial one as a shading or as small a picture as it needs',
  async (t) => {
  if (!hasTool('pdfimages') || !hasTool('pdftoppm')) {
    t.skip('poppler-utils are not installed (scripts/setup.sh installs them)');
    return;
  }
  const engine = cpuEngine(t);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-strips-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const seeds = [7, 19, 31];
  const scene = engine.createScene();
  const pictures = [];
  let shadings = 0;
  const pages = seeds.map((seed) => {
    const next = generator(seed);
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 400);
    engine.setHeight(page, 300);
    // Three rows of four cells of 100 x 100; a block up to 70 wide keeps to
    // its cell however it turns.
    const blocks = Array.from({ length: 12 }, (_, i) => {
      // Blocks 0 to 5 along an axis (x or y), 6 and 7 along any direction,
      // 8 to 11 radial.
      const radial = i >= 8;
      const fill = engine.createFill(radial ? 'gradient/radial' : 'gradient/linear');
      const axis = i < 6 ? i % 2 : 2;
      const [x0, y0, x1, y1] = Array.from({ length: 4 }, () => -0.3 + 1.6 * next());
      if (radial) {
        engine.setFloat(fill, 'fill/gradient/radial/centerPointX', -0.2 + 1.4 * next());
        engine.setFloat(fill, 'fill/gradient/radial/centerPointY', -0.2 + 1.4 * next());
        engine.setFloat(fill, 'fill/gradient/radial/radius', 0.3 + next());
      } else {
        const points = axis === 0 ? [x0, y0, x1, y0] : axis === 1 ? [x0, y0, x0, y1] : [x0, y0, x1, y1];
        ['startPointX', 'startPointY', 'endPointX', 'endPointY'].forEach((key, k) => {
          engine.setFloat(fill, `fill/gradient/linear/${key}`, points[k]);
        });
      }
      const count = 2 + Math.floor(next() * 3);
      const translucent = next() < 0.3;
      engine.setGradientColorStops(fill, 'fill/gradient/colors', Array.from({ length: count }, (__, k) => ({
        stop: k / (count - 1),
        color: { components: { x: next(), y: next(), z: next(), w: translucent ? 0.3 + 0.7 * next() : 1 } },
      })));
      const width = 40 + Math.floor(next() * 30);
      const height = 40 + Math.floor(next() * 30);
      const centre = [(i % 4) * 100 + 50, Math.floor(i / 4) * 100 + 50];
      const block = addGraphic(engine, page, i % 3 === 2 ? 'ellipse' : 'rect',
        [centre[0] - width / 2, centre[1] - height / 2, width, height], fill);
      // Blocks 2, 3 and 10 by quarter turns, blocks 4, 7 and 11 by any
      // angle.
      const turns = i === 2 || i === 3 || i === 10 ? 1 + Math.floor(next() * 3) : 0;
      if (turns > 0) engine.setRotation(block, (turns * Math.PI) / 2);
      if (i === 4 || i === 7 || i === 11) engine.setRotation(block, 0.2 + next());
      if (radial && !translucent) shadings += 1;
      else pictures.push({ page: seeds.indexOf(seed) + 1, strip: !radial, frame: width * height });
      return { centre, radius: Math.min(width, height) / 2 - 3, shading: radial && !translucent };
    });
    return { page, blocks, next };
  });
  engine.update();
  const file = path.join(dir, 'scene.pdf');
  fs.writeFileSync(file, await exportWhenReady(engine, scene, 'application/pdf'));
  if (hasTool('qpdf')) {
    runTool('qpdf', ['--check', file], { stdio: 'ignore' });
    const objects = runTool('qpdf', ['--qdf', '--object-streams=disable', file, '-'], { encoding: 'latin1' });
    assert.ok(shadings > 0);
    assert.equal((objects.match(/\/ShadingType 3\b/g) || []).length, shadings, 'a radial shading for each opaque radial gradient');
  }

  // In drawing order, page by page: a strip one pixel across with at least
  // as many pixels along it as the frame is long on the axis at the
  // scene's 300 DPI (a design pixel a picture pixel), or a picture of the
  // frame of at most its pixels.
  const listing = runTool('pdfimages', ['-list', file], { encoding: 'utf8' });
  const images = listing.split('\n').slice(2).map((line) => line.trim().split(/\s+/)).filter((row) => row[2] === 'image');
  assert.equal(images.length, pictures.length, listing);
  images.forEach((row, i) => {
    const [width, height] = [Number(row[3]), Number(row[4])];
    assert.equal(Number(row[0]), pictures[i].page, listing);
    if (pictures[i].strip) {
      assert.ok(Math.min(width, height) <= 3 && Math.max(width, height) >= 40, `picture ${i}, a strip:\n${listing}`);
    } else {
      assert.ok(width * height <= pictures[i].frame * 1.1, `picture ${i}, of the frame (${pictures[i].frame} pixels): ${width} x ${height}`);
    }
  });

  // Each reader draws all the pages in one run.
  const byPoppler = popplerPages(file, path.join(dir, 'poppler'), pages.length);
  const byGhostscript = hasTool('gs')
    ? ghostscriptPages(file, path.join(dir, 'ghostscript'), 'png', pages.length, ['-sDEVICE=png16m', '-r300']) : [];
  for (const [index, { page, blocks, next }] of pages.entries()) {
    const png = decodePng(await exportWhenReady(engine, page, 'image/png'));
    const rendered = decodePng(fs.readFileSync(byPoppler[index]));
    assert.deepEqual([rendered.width, rendered.height], [400, 300]);
    // Points within each block's shape whichever way it turns.
    for (const [b, { centre, radius }] of blocks.entries()) {
      for (let k = 0; k < 16; k++) {
        const angle = next() * 2 * Math.PI;
        const distance = Math.sqrt(next()) * radius;
        const x = Math.floor(centre[0] + Math.cos(angle) * distance);
        const y = Math.floor(centre[1] + Math.sin(angle) * distance);
        assertNearPixels(rendered.at(x, y), png, x, y, 4, `seed ${seeds[index]}, block ${b} at ${x}, ${y} as in the PNG`);
      }
    }
    // Ghostscript draws the radial shadings with its own code: as in the
    // PNG too.
    if (!hasTool('gs')) continue;
    const drawn = decodePng(fs.readFileSync(byGhostscript[index]));
    assert.deepEqual([drawn.width, drawn.height], [400, 300]);
    for (const [b, { centre, radius, shading }] of blocks.entries()) {
      if (!shading) continue;
      for (let k = 0; k < 16; k++) {
        const angle = next() * 2 * Math.PI;
        const distance = Math.sqrt(next()) * radius;
        const x = Math.floor(centre[0] + Math.cos(angle) * distance);
        const y = Math.floor(centre[1] + Math.sin(angle) * distance);
        assertNearPixels(drawn.at(x, y), png, x, y, 4, `seed ${seeds[index]}, block ${b} at ${x}, ${y} in Ghostscript as in the PNG`);
      }
    }
  }
});
