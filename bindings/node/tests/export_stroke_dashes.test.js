// Dashed, dotted and solid strokes of rectangles and ellipses, every style
// with every dash cap at every position, as the PNG, PDF (pdftoppm) and SVG
// (librsvg) exports draw them, each against a drawing of the same dash list
// that librsvg makes of an SVG this test writes: the caps are the dash caps
// (a Butt one Round where the list has an on length of 0, so that dots are
// drawn), a list of an odd count is taken twice, and an Inner or Outer
// stroke is twice as wide, clipped to the inside or the outside of its
// shape. Widths, sizes, shapes and some dash lists are drawn from a seeded
// generator; a cell of the grid that differs names its case and seed.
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
const { tempDir } = require('./pdf_plates.js');
const { runTool } = require('./run_tool.js');

const STYLES = ['Dashed', 'DashedRound', 'Dotted', 'LongDashed', 'LongDashedRound', 'Solid'];
const CAPS = ['Butt', 'Round', 'Square'];
const POSITIONS = ['Center', 'Inner', 'Outer'];
const CELL = 150;
const COLUMNS = CAPS.length * POSITIONS.length;
// The seed of the run (VANTOR_STROKE_DASH_SEED tries another).
const SEEDS = [Number(process.env.VANTOR_STROKE_DASH_SEED ?? 1)];
// Each style's dash list at width w, as the reference documents
// setStrokeStyle, for the reference drawing.
const STYLE_DASHES = {
  Dashed: (w) => [2 * w, 2 * w], DashedRound: (w) => [w, 3 * w], Dotted: (w) => [0, 2 * w],
  LongDashed: (w) => [4 * w, 4 * w], LongDashedRound: (w) => [3 * w, 5 * w], Solid: () => [],
};

// One case per style, cap and position, with a shape, a width and a size
// drawn from `random`, and for a third of the dashed styles a dash list of
// its own (of two, three or four lengths, on lengths of 0 among them).
function casesOf(random) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const cases = [];
  for (const style of STYLES) {
    for (const cap of CAPS) {
      for (const position of POSITIONS) {
        const width = 2 + Math.round(random() * 24) / 2;
        // Sizes of hundredths: a dash that ends right on a corner is drawn
        // with the corner's join by some readers and without by others.
        const size = [50 + Math.round(random() * 6000) / 100, 50 + Math.round(random() * 6000) / 100];
        let dashes;
        if (style !== 'Solid' && random() < 1 / 3) {
          dashes = Array.from({ length: 2 + Math.floor(random() * 3) }, (_, i) =>
            (i % 2 === 0 && random() < 0.3 ? 0 : Math.round(random() * 6 * width)));
          if (dashes.every((d) => d === 0)) dashes[1] = width;
        }
        cases.push({ shape: pick(['rect', 'ellipse']), style, cap, position, width, size, dashes });
      }
    }
  }
  return cases;
}

// The top-left corner of case i's shape: centred in its cell.
function placeOf(i, { size }) {
  const col = i % COLUMNS;
  const row = Math.floor(i / COLUMNS);
  return [col * CELL + (CELL - size[0]) / 2, row * CELL + (CELL - size[1]) / 2];
}

function buildPage(engine, cases) {
  const scene = engine.createScene();
  engine.setFloat(scene, 'scene/dpi', 72);
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, COLUMNS * CELL);
  engine.setHeight(page, Math.ceil(cases.length / COLUMNS) * CELL);
  engine.setColorRGBA(engine.getFill(page), 'fill/color/value', 1, 1, 1, 1);
  cases.forEach((c, i) => {
    const block = engine.create('graphic');
    engine.setShape(block, engine.createShape(c.shape));
    engine.setFill(block, engine.createFill('color'));
    engine.setFillEnabled(block, false);
    const [x, y] = placeOf(i, c);
    engine.setPositionX(block, x);
    engine.setPositionY(block, y);
    engine.setWidth(block, c.size[0]);
    engine.setHeight(block, c.size[1]);
    engine.appendChild(page, block);
    engine.setStrokeEnabled(block, true);
    engine.setStrokeColor(block, { colorSpace: 0, components: { x: 0, y: 0, z: 0, w: 1 } });
    engine.setStrokeWidth(block, c.width);
    engine.setStrokeStyle(block, c.style);
    if (c.dashes) engine.setStrokeDashArray(block, c.dashes);
    engine.setStrokeDashStartCap(block, c.cap);
    engine.setStrokeDashEndCap(block, c.cap);
    engine.setStrokePosition(block, c.position);
  });
  return page;
}

// The SVG of the same strokes: the case's own dash list or its style's
// (taken twice where its count is odd), the dash cap (Round for a Butt one where the
// list has an on length of 0), an Inner or Outer stroke twice as wide
// through a clip to the inside or outside of its shape.
function referenceSvg(cases) {
  const width = COLUMNS * CELL;
  const height = Math.ceil(cases.length / COLUMNS) * CELL;
  const parts = [`<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">`,
    `<rect width="${width}" height="${height}" fill="white"/>`];
  cases.forEach((c, i) => {
    const [x, y] = placeOf(i, c);
    const [w, h] = c.size;
    let dashes = c.dashes ?? STYLE_DASHES[c.style](c.width);
    if (dashes.length % 2 === 1) dashes = [...dashes, ...dashes];
    const dots = dashes.some((d, k) => k % 2 === 0 && d === 0);
    const cap = c.cap === 'Butt' && dots ? 'round' : c.cap.toLowerCase();
    // Cairo's dasher leaves out some dashes of no length (one of two close
    // dots, square dots on curves): each dot is a dash of a thousandth of a
    // unit.
    if (dots) dashes = dashes.map((d, k) => (k % 2 === 0 && d === 0 ? 0.001 : d));
    const outline = c.shape === 'rect'
      ? `M ${x} ${y} H ${x + w} V ${y + h} H ${x} Z`
      : `M ${x + w} ${y + h / 2} A ${w / 2} ${h / 2} 0 1 1 ${x} ${y + h / 2} A ${w / 2} ${h / 2} 0 1 1 ${x + w} ${y + h / 2} Z`;
    const shape = c.shape === 'rect'
      ? `<rect x="${x}" y="${y}" width="${w}" height="${h}"`
      : `<ellipse cx="${x + w / 2}" cy="${y + h / 2}" rx="${w / 2}" ry="${h / 2}"`;
    let clip = '';
    if (c.position !== 'Center') {
      const [cx, cy] = [(i % COLUMNS) * CELL, Math.floor(i / COLUMNS) * CELL];
      const d = c.position === 'Inner' ? outline : `M ${cx} ${cy} h ${CELL} v ${CELL} h ${-CELL} Z ${outline}`;
      parts.push(`<clipPath id="c${i}"><path d="${d}" clip-rule="evenodd"/></clipPath>`);
      clip = ` clip-path="url(#c${i})"`;
    }
    const strokeWidth = c.position === 'Center' ? c.width : 2 * c.width;
    const dashing = dashes.length > 0 ? ` stroke-dasharray="${dashes.join(' ')}"` : '';
    parts.push(`${shape} fill="none" stroke="black" stroke-width="${strokeWidth}" stroke-linecap="${cap}"` +
      ` stroke-linejoin="miter" stroke-miterlimit="4"${dashing}${clip}/>`);
  });
  parts.push('</svg>');
  return parts.join('\n');
}

// Whether the pixel of `a` at (x, y) lies, in any channel, more than 48
// beyond the values of the 3 x 3 pixels of `b` around it: an edge that one
// reader antialiases otherwise, or puts a fraction of a pixel aside, stays
// within them; ink where `b` has none near, or none where it has only ink,
// does not.
function beyond(a, b, x, y) {
  for (let k = 0; k < 3; k++) {
    const value = a.rgba[(y * a.width + x) * 4 + k];
    let low = 255;
    let high = 0;
    for (let dy = -1; dy <= 1; dy++) {
      for (let dx = -1; dx <= 1; dx++) {
        const v = b.rgba[((y + dy) * b.width + x + dx) * 4 + k];
        low = Math.min(low, v);
        high = Math.max(high, v);
      }
    }
    if (value < low - 48 || value > high + 48) return true;
  }
  return false;
}

// The cells in which `drawn` and `reference` differ beyond that: more
// than 12 pixels (of either in the other, and more than 1.5 % of the
// reference's inked pixels), away from the cell's border. The readers
// measure curves each a little otherwise, so that the last dashes along an
// ellipse lie a fraction of a pixel apart; a cap of the wrong kind, or
// dots not drawn, give a fifth of the ink or more.
function differingCells(drawn, reference, cases) {
  const out = [];
  cases.forEach((c, i) => {
    const [x0, y0] = [(i % COLUMNS) * CELL, Math.floor(i / COLUMNS) * CELL];
    let inked = 0;
    let off = 0;
    for (let y = y0 + 1; y < y0 + CELL - 1; y++) {
      for (let x = x0 + 1; x < x0 + CELL - 1; x++) {
        if (reference.rgba[(y * reference.width + x) * 4] < 128) inked++;
        if (beyond(drawn, reference, x, y) || beyond(reference, drawn, x, y)) off++;
      }
    }
    if (off > Math.max(12, inked * 0.015)) out.push({ i, off, inked });
  });
  return out;
}

// The picture at half its width and height, each pixel the mean of four.
function halved(picture) {
  const width = picture.width >> 1;
  const height = picture.height >> 1;
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 4; k++) {
        const at = (dy, dx) => picture.rgba[((2 * y + dy) * picture.width + 2 * x + dx) * 4 + k];
        rgba[(y * width + x) * 4 + k] = (at(0, 0) + at(0, 1) + at(1, 0) + at(1, 1) + 2) >> 2;
      }
    }
  }
  return { width, height, rgba };
}

const describe = (c) => `${c.shape} ${c.size.join(' x ')}, ${c.style} ${c.width} wide` +
  `${c.dashes ? ` dashed [${c.dashes.join(', ')}]` : ''}, ${c.cap} dash caps, ${c.position}`;

test('every stroke style with every dash cap at every position draws its dash list in PNG, PDF and SVG', async (t) => {
  const missing = ['pdftoppm', 'rsvg-convert'].filter((tool) => !hasTool(tool));
  if (missing.length > 0) {
    t.skip(`${missing.join(', ')} not installed (scripts/setup.sh installs them)`);
    return;
  }
  const engine = cpuEngine(t);
  const dir = tempDir(t);
  const wrong = [];
  for (const seed of SEEDS) {
    const cases = casesOf(generator(seed));
    const page = buildPage(engine, cases);
    engine.update();
    const file = (name) => path.join(dir, `${seed}-${name}`);
    fs.writeFileSync(file('reference.svg'), referenceSvg(cases));
    runTool('rsvg-convert', ['-o', file('reference.png'), file('reference.svg')]);
    const reference = decodePng(fs.readFileSync(file('reference.png')));
    const exported = async (mime) => Buffer.from(await settle(engine, engine.exportToBuffer(page, mime), 60000));
    fs.writeFileSync(file('page.pdf'), await exported('application/pdf'));
    // At twice the resolution, each 2 x 2 pixels then averaged: pdftoppm
    // snaps the edges of strokes to whole pixels (its stroke adjustment),
    // which at the export's own resolution moves them by up to a pixel.
    runTool('pdftoppm', ['-png', '-r', '144', '-singlefile', file('page.pdf'), file('pdf')]);
    fs.writeFileSync(file('page.svg'), await exported('image/svg+xml'));
    runTool('rsvg-convert', ['-o', file('svg.png'), file('page.svg')]);
    const drawings = {
      PNG: decodePng(await exported('image/png')),
      PDF: halved(decodePng(fs.readFileSync(file('pdf.png')))),
      SVG: decodePng(fs.readFileSync(file('svg.png'))),
    };
    for (const [format, drawn] of Object.entries(drawings)) {
      assert.deepEqual([drawn.width, drawn.height], [reference.width, reference.height], `${format} size`);
      for (const { i, off, inked } of differingCells(drawn, reference, cases)) {
        wrong.push(`seed ${seed}, ${format}: ${describe(cases[i])}: ${off} pixels off (${inked} inked)`);
      }
    }
    engine.destroy(page);
  }
  assert.deepEqual(wrong, []);
});
