// What an SVG export clips, as librsvg draws it, against the PNG export of
// the same page: the outside of a shape that an outer stroke is drawn in,
// and the holes of an even-odd path whose fill is clipped to it. Each such
// clip keeps only the inside or the outside of its path by the even-odd
// rule, which a reader takes from the clip path itself (never from the
// element that uses it): with the rule anywhere else, an outer stroke
// covered its shape's inside and a hole showed the fill.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { addGraphic, colorFill } = require('./blocks_support.js');
const { settle } = require('./media_engine.js');
const { decodePng } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { tempDir } = require('./pdf_plates.js');
const { runTool } = require('./run_tool.js');

const RED = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 } };
// A square with a square hole, one path of two contours wound alike.
const HOLED = 'M 0 0 L 100 0 L 100 100 L 0 100 Z M 30 30 L 70 30 L 70 70 L 30 70 Z';

function outerStroke(engine, block) {
  engine.setStrokeEnabled(block, true);
  engine.setStrokeWidth(block, 12);
  engine.setStrokePosition(block, 'Outer');
  engine.setStrokeColor(block, RED);
}

function gradient(engine) {
  const fill = engine.createFill('gradient/linear');
  engine.setGradientColorStops(fill, 'fill/gradient/colors', [
    { color: { colorSpace: 0, components: { x: 0.1, y: 0.6, z: 0.2, w: 1 } }, stop: 0 },
    { color: { colorSpace: 0, components: { x: 0.9, y: 0.8, z: 0.1, w: 1 } }, stop: 1 },
  ]);
  return fill;
}

// Each case puts one block, blue or of its own fill, on a 160 x 160 page
// over a grey backdrop.
const CASES = [
  { name: 'an outer stroke of a star', shape: 'star', dress: outerStroke },
  { name: 'an outer stroke of a turned star', shape: 'star', dress: (engine, block) => {
    outerStroke(engine, block);
    engine.setRotation(block, 0.5);
  } },
  { name: 'an outer stroke of a rectangle', shape: 'rect', dress: outerStroke },
  { name: 'an outer stroke of an ellipse', shape: 'ellipse', dress: outerStroke },
  { name: 'a gradient in an even-odd path with a hole', shape: 'vector_path', fill: gradient, dress: (engine, block) => {
    engine.setString(engine.getShape(block), 'shape/vector_path/path', HOLED);
  } },
  { name: 'an outer stroke of an even-odd path with a hole', shape: 'vector_path', dress: (engine, block) => {
    engine.setString(engine.getShape(block), 'shape/vector_path/path', HOLED);
    outerStroke(engine, block);
  } },
];

function casePage(engine, scene, { shape, fill, dress }) {
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 160);
  engine.setHeight(page, 160);
  addGraphic(engine, page, 'rect', [0, 0, 160, 160], colorFill(engine, [0.6, 0.6, 0.6, 1]));
  const block = addGraphic(engine, page, shape, [30, 30, 100, 100],
    fill ? fill(engine) : colorFill(engine, [0.2, 0.4, 0.9, 1]));
  dress(engine, block);
  return page;
}

test('the SVG export clips outer strokes and even-odd holes as the PNG export does', async (t) => {
  if (!hasTool('rsvg-convert')) {
    t.skip('rsvg-convert is not installed (scripts/setup.sh installs it)');
    return;
  }
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  engine.setFloat(scene, 'scene/dpi', 72);
  const pages = CASES.map((c) => casePage(engine, scene, c));
  engine.update();
  const dir = tempDir(t);
  const wrong = [];
  for (const [i, { name }] of CASES.entries()) {
    const svg = path.join(dir, `${i}.svg`);
    fs.writeFileSync(svg, Buffer.from(await settle(engine, engine.exportToBuffer(pages[i], 'image/svg+xml'))));
    const drawn = path.join(dir, `${i}.png`);
    runTool('rsvg-convert', ['-w', '160', '-h', '160', '-o', drawn, svg]);
    const png = decodePng(await settle(engine, engine.exportToBuffer(pages[i], 'image/png')));
    const read = decodePng(fs.readFileSync(drawn));
    const differs = (a, b) => Math.max(...[0, 1, 2].map((c) => Math.abs(a[c] - b[c])));
    // Every pixel away from the edges (each side antialiases in its own
    // way): those whose neighbours in the PNG are all of their colour.
    let inside = 0;
    let off = 0;
    for (let py = 1; py < png.height - 1; py++) {
      for (let px = 1; px < png.width - 1; px++) {
        const centre = png.at(px, py);
        let edge = false;
        for (let dy = -1; dy <= 1 && !edge; dy++) {
          for (let dx = -1; dx <= 1 && !edge; dx++) edge = differs(png.at(px + dx, py + dy), centre) > 4;
        }
        if (edge) continue;
        inside++;
        if (differs(read.at(px, py), centre) > 4) off++;
      }
    }
    assert.ok(inside > png.width * png.height * 0.7, `${name}: ${inside} pixels away from the edges`);
    if (off > 0) wrong.push(`${name}: ${off} of ${inside} pixels away from the edges off by more than 4`);
  }
  assert.deepEqual(wrong, []);
});
