// Blocks whose outlines reach far past the page (frames 2e20 wide, strokes
// 1e30 wide) export the part on the page in PNG, PDF and SVG alike: Cairo
// holds coordinates in 24.8 fixed point and wrapped such ones to unrelated
// places, so the canvas cuts what reaches beyond to a box around the page
// (engine/gfx/cairo/fixed_point_reach.h).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { pageOfSize, addGraphic, colorFill } = require('./blocks_support.js');
const { decodePng, assertPixel } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { tempDir } = require('./pdf_plates.js');
const { runTool } = require('./run_tool.js');

const RED = [255, 0, 0, 255];
const WHITE = [255, 255, 255, 255];
const GREY = [171, 171, 171, 255];  // the default stroke colour

// [name, shape, frame on a 100 x 50 page, stroke width (0 for none),
//  turn, [x, y, colour] the page shows]
const CASES = [
  ['a band 2e20 wide', 'rect', [-1e20, 20, 2e20, 10], 0, 0, [[10, 25, RED], [90, 25, RED], [50, 5, WHITE]]],
  ['an ellipse 2e9 wide', 'ellipse', [-1e9, 20, 2e9, 10], 0, 0, [[10, 25, RED], [50, 45, WHITE]]],
  ['a star 2e12 wide', 'star', [-1e12, 20, 2e12, 10], 0, 0, [[10, 25, RED], [50, 5, WHITE]]],
  ['a band 2e9 wide with its stroke', 'rect', [-1e9, 20, 2e9, 10], 4, 0, [[50, 25, RED], [50, 19, GREY], [50, 5, WHITE]]],
  ['a stroke 1e30 wide', 'rect', [10, 20, 80, 10], 1e30, 0, [[5, 5, GREY], [95, 45, GREY]]],
];

test('blocks that reach far past the page export the part on it as PNG, PDF and SVG', async (t) => {
  const readers = hasTool('pdftoppm') && hasTool('rsvg-convert');
  const dir = tempDir(t);
  for (const [name, shape, frame, stroke, turn, points] of CASES) {
    const engine = cpuEngine(t);
    const { scene, page } = pageOfSize(engine, [100, 50]);
    engine.setFloat(scene, 'scene/dpi', 72);
    const graphic = addGraphic(engine, page, shape, frame, colorFill(engine, [1, 0, 0, 1]));
    if (stroke) {
      engine.setStrokeEnabled(graphic, true);
      engine.setStrokeWidth(graphic, stroke);
    }
    if (turn) engine.setRotation(graphic, turn);
    engine.update();
    const pictures = [['PNG', decodePng(await engine.exportToBuffer(page, 'image/png'))]];
    if (readers) {
      const file = (extension) => path.join(dir, `${pictures.length}-${extension}`);
      const pdf = file('page.pdf');
      fs.writeFileSync(pdf, await engine.exportToBuffer(page, 'application/pdf'));
      runTool('pdftoppm', ['-png', '-r', '72', '-singlefile', pdf, file('pdf')]);
      pictures.push(['PDF', decodePng(fs.readFileSync(`${file('pdf')}.png`))]);
      const svg = file('page.svg');
      fs.writeFileSync(svg, await engine.exportToBuffer(page, 'image/svg+xml'));
      runTool('rsvg-convert', ['-w', '100', '-h', '50', '-o', file('svg.png'), svg]);
      pictures.push(['SVG', decodePng(fs.readFileSync(file('svg.png')))]);
    }
    for (const [format, picture] of pictures) {
      for (const [x, y, colour] of points) {
        assertPixel(picture.at(x, y).slice(0, 3).concat(255), colour, 3, `${name}, ${format} at ${x},${y}`);
      }
    }
  }
});

// The share of a picture's area the red ink covers (0 to 1), from the
// green channel over white: antialiased edges count by their coverage.
function redShare({ width, height, rgba }) {
  let sum = 0;
  for (let i = 0; i < width * height; i++) sum += (255 - rgba[i * 4 + 1]) / 255;
  return sum / (width * height);
}

// A curve from (0, 50) through control points (k, -k) and (-k, k) to
// (100, 50), closed: for every k, x + y along it is 50(1 - t)^3 + 150 t^3,
// so that on a 100 x 100 page it crosses as the lines x + y = 50, 25 and
// 150, and both fill rules cover the bands 25 < x + y < 50 below y = 50
// and x + y < 150 above it: 4,687.5 of 10,000 units. Cairo flattened such
// a curve with control points past 1.6 million pixels along the wrong
// side, and halving it in doubles lost the 50 and 100 beside 1e20.
test('a curve through control points far beyond the fixed-point range fills what its fill rule covers', async (t) => {
  const readers = hasTool('pdftoppm') && hasTool('rsvg-convert');
  const dir = tempDir(t);
  for (const k of ['1.7e6', '1e7', '1e12', '1e20']) {
    for (const rule of ['EvenOdd', 'NonZero']) {
      const engine = cpuEngine(t);
      const { scene, page } = pageOfSize(engine, [100, 100]);
      engine.setFloat(scene, 'scene/dpi', 72);
      const graphic = addGraphic(engine, page, 'vector_path', [0, 0, 100, 100], colorFill(engine, [1, 0, 0, 1]));
      const shape = engine.getShape(graphic);
      engine.setString(shape, 'shape/vector_path/path', `M 0 50 C ${k} -${k} -${k} ${k} 100 50 Z`);
      engine.setEnum(shape, 'shape/vector_path/fillRule', rule);
      engine.update();
      const raw = Buffer.from(await engine.exportToBuffer(page, 'application/octet-stream'));
      const shares = [['PNG', redShare(decodePng(await engine.exportToBuffer(page, 'image/png')))],
        ['raw pixels', redShare({ width: 100, height: 100, rgba: raw })]];
      if (readers) {
        const file = (extension) => path.join(dir, `${k}-${rule}-${extension}`);
        fs.writeFileSync(file('page.pdf'), await engine.exportToBuffer(page, 'application/pdf'));
        runTool('pdftoppm', ['-png', '-r', '72', '-singlefile', file('page.pdf'), file('pdf')]);
        shares.push(['PDF', redShare(decodePng(fs.readFileSync(`${file('pdf')}.png`)))]);
        fs.writeFileSync(file('page.svg'), await engine.exportToBuffer(page, 'image/svg+xml'));
        runTool('rsvg-convert', ['-w', '100', '-h', '100', '-o', file('svg.png'), file('page.svg')]);
        shares.push(['SVG', redShare(decodePng(fs.readFileSync(file('svg.png'))))]);
      }
      // The readers put the antialiased edges down a little otherwise:
      // within a quarter of a pixel along each of the 260 units of edge.
      for (const [format, share] of shares) {
        assert.ok(Math.abs(share - 0.46875) < 0.003, `k = ${k}, ${rule}, ${format}: ${(share * 100).toFixed(2)} %`);
      }
    }
  }
});
