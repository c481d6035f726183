// The pictures of a PDF for simple viewers (high compatibility, the
// default): a gradient fill becomes a picture of its frame, held once when
// pages repeat it, which the page clips to the shape (a soft mask only for
// a gradient with translucent stops); an image fill shows its own picture,
// held once for the whole document; and the pages look as the PNG export
// does.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { addGraphic } = require('./blocks_support.js');
const { settle } = require('./media_engine.js');
const { decodePng, encodePng, assertPixel } = require('./image_files.js');
const { hasTool } = require('./tools.js');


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
  const listing = execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' });
  const images = listing.split('\n').slice(2).map((line) => line.trim().split(/\s+/))
    .filter((row) => row[2] === 'image')
    .map((row) => ({ page: Number(row[0]), size: `${row[3]}x${row[4]}`, object: Number(row[10]) }));
  const objectsOf = (size) => new Set(images.filter((image) => image.size === size).map((image) => image.object));
  // The scene is at 300 DPI: a design pixel is a picture pixel.
  assert.deepEqual(images.filter((image) => image.size === '100x100').map((image) => image.page), [1, 2], listing);
  assert.equal(objectsOf('100x100').size, 1, `one picture for the gradient both pages repeat:\n${listing}`);
  assert.equal(objectsOf('60x40').size, 1, `the other gradient has a picture of its own:\n${listing}`);
  assert.deepEqual(images.filter((image) => image.size === '16x16').map((image) => image.page), [1, 2], listing);
  assert.equal(objectsOf('16x16').size, 1, `the image fill shows its own picture, held once:\n${listing}`);
  assert.deepEqual(images.map((image) => image.size).sort(),
    ['100x100', '100x100', '16x16', '16x16', '50x50', '60x40'], `no other pictures:\n${listing}`);
  // The opaque pictures fill their frames and the page clips them to their
  // shapes: only the fading gradient has a soft mask.
  const masks = listing.split('\n').slice(2).map((line) => line.trim().split(/\s+/)).filter((row) => row[2] === 'smask');
  assert.deepEqual(masks.map((row) => `${row[3]}x${row[4]}`), ['50x50'], listing);
  if (hasTool('qpdf')) execFileSync('qpdf', ['--check', file], { stdio: 'ignore' });

  // Each page as the PNG export draws it, at the same resolution.
  for (const [index, page] of pages.entries()) {
    const png = decodePng(await exportWhenReady(engine, page, 'image/png'));
    const stem = path.join(dir, `page${index}`);
    execFileSync('pdftoppm', ['-png', '-r', '300', '-singlefile', '-f', `${index + 1}`, '-l', `${index + 1}`, file, stem]);
    const rendered = decodePng(fs.readFileSync(`${stem}.png`));
    assert.deepEqual([rendered.width, rendered.height], [300, 300]);
    const points = [[70, 25], [70, 70], [70, 115], [160, 200], [250, 200], [200, 270], [125, 165], [10, 290]];
    if (index === 1) points.push([230, 30], [230, 55], [203, 23], [245, 90], [245, 120], [224, 84]);
    for (const [x, y] of points) {
      assertPixel(rendered.at(x, y), png.at(x, y), 10, `page ${index + 1} at ${x}, ${y} as in the PNG`);
    }
  }
});
