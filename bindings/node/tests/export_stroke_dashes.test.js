// Dashed, dotted and solid strokes of rectangles and ellipses, every style
// with every dash cap at every position, as the PNG, PDF (pdftoppm) and SVG
// (librsvg) exports draw them, each against a drawing of the same dash list
// that librsvg makes of an SVG this test writes: the caps are the dash caps
// (a Butt one Round where the list has an on length of 0, so that dots are
// drawn), a list of an odd count is taken twice, and an Inner or Outer
// stroke is twice as wide, clipped to the inside or the outside of its
// shape, except where it is dashed with all four of its caps alike: then
// it runs along its outline moved half its width in or out (from the point
// its start moves to), at its own width and without a clip. The list is
// fitted to the closed outline it runs along as this test works it
// out: scaled so that the nearest whole number of periods fills the
// outline, no stroke where the outline is shorter than half a period, and
// for a list of dots only, the dots closer than 1.1 widths to the one
// before (the last also to the first) left out. Widths, sizes, shapes and some dash lists are drawn from a seeded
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

// The engine and a folder of the test's own, or none where pdftoppm or
// rsvg-convert is missing: the test is then skipped.
function readersOrSkip(t) {
  const missing = ['pdftoppm', 'rsvg-convert'].filter((tool) => !hasTool(tool));
  if (missing.length > 0) {
    t.skip(`${missing.join(', ')} not installed (scripts/setup.sh installs them)`);
    return null;
  }
  return { engine: cpuEngine(t), dir: tempDir(t) };
}

// A white page of width x height at 72 dpi in a scene of its own.
function whitePage(engine, width, height) {
  const scene = engine.createScene();
  engine.setFloat(scene, 'scene/dpi', 72);
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, width);
  engine.setHeight(page, height);
  engine.setColorRGBA(engine.getFill(page), 'fill/color/value', 1, 1, 1, 1);
  return { scene, page };
}

// A graphic of `shape` (a vector path's given by `d`) on `page` at (x, y)
// of `size`, unfilled, stroked in black `width` wide.
function strokedBlock(engine, page, { shape, d, x, y, size, width }) {
  const block = engine.create('graphic');
  const made = engine.createShape(shape);
  if (d !== undefined) engine.setString(made, 'shape/vector_path/path', d);
  engine.setShape(block, made);
  engine.setFill(block, engine.createFill('color'));
  engine.setFillEnabled(block, false);
  engine.setPositionX(block, x);
  engine.setPositionY(block, y);
  engine.setWidth(block, size[0]);
  engine.setHeight(block, size[1]);
  engine.appendChild(page, block);
  engine.setStrokeEnabled(block, true);
  engine.setStrokeColor(block, { colorSpace: 0, components: { x: 0, y: 0, z: 0, w: 1 } });
  engine.setStrokeWidth(block, width);
  return block;
}

// `page` as the PNG, PDF and SVG exports draw it, the files kept as
// file(name). At twice the resolution, each 2 x 2 pixels then averaged:
// pdftoppm snaps the edges of strokes to whole pixels (its stroke
// adjustment), which at the export's own resolution moves them by up to a
// pixel.
async function exportedDrawings(engine, page, file) {
  const exported = async (mime) => Buffer.from(await settle(engine, engine.exportToBuffer(page, mime), 60000));
  fs.writeFileSync(file('page.pdf'), await exported('application/pdf'));
  runTool('pdftoppm', ['-png', '-r', '144', '-singlefile', file('page.pdf'), file('pdf')]);
  fs.writeFileSync(file('page.svg'), await exported('image/svg+xml'));
  runTool('rsvg-convert', ['-o', file('svg.png'), file('page.svg')]);
  return {
    PNG: decodePng(await exported('image/png')),
    PDF: halved(decodePng(fs.readFileSync(file('pdf.png')))),
    SVG: decodePng(fs.readFileSync(file('svg.png'))),
  };
}

function buildPage(engine, cases) {
  const { page } = whitePage(engine, COLUMNS * CELL, Math.ceil(cases.length / COLUMNS) * CELL);
  cases.forEach((c, i) => {
    const [x, y] = placeOf(i, c);
    const block = strokedBlock(engine, page, { shape: c.shape, x, y, size: c.size, width: c.width });
    engine.setStrokeStyle(block, c.style);
    if (c.dashes) engine.setStrokeDashArray(block, c.dashes);
    engine.setStrokeDashStartCap(block, c.cap);
    engine.setStrokeDashEndCap(block, c.cap);
    engine.setStrokePosition(block, c.position);
    c.ends = [engine.getStrokeStartCap(block), engine.getStrokeEndCap(block)];
  });
  return page;
}

// Whether case c is dashed along its outline moved half its width: Inner
// or Outer, a dash list with a length above 0, and its start and end caps
// those of its dashes.
function movedOutline(c, dashes) {
  return c.position !== 'Center' && dashes.some((d) => d > 0) && c.ends.every((cap) => cap === c.cap);
}

// The outline of case i as points, starting where the engine's does (a
// rectangle at its top-left corner, an ellipse at its right-middle point)
// and running the same way round, closed: an ellipse by 4096 chords.
// Moved by `by` outward (inward where below 0): a rectangle's sides, its
// corners mitred; each point of an ellipse along its normal there.
function outlinePoints(i, c, by = 0) {
  const [x, y] = placeOf(i, c);
  const [w, h] = c.size;
  if (c.shape === 'rect') {
    const [l, t, r, b] = [x - by, y - by, x + w + by, y + h + by];
    return [[l, t], [r, t], [r, b], [l, b], [l, t]];
  }
  const points = [];
  for (let k = 0; k <= 4096; k++) {
    const a = (2 * Math.PI * k) / 4096;
    const [nx, ny] = [Math.cos(a) / (w / 2), Math.sin(a) / (h / 2)];
    const n = Math.hypot(nx, ny);
    points.push([x + w / 2 + (w / 2) * Math.cos(a) + (by * nx) / n, y + h / 2 + (h / 2) * Math.sin(a) + (by * ny) / n]);
  }
  return points;
}

// The length of a polyline, and the point and unit direction at distance d
// along it.
function measured(points) {
  const at = [0];
  for (let k = 1; k < points.length; k++) {
    at.push(at[k - 1] + Math.hypot(points[k][0] - points[k - 1][0], points[k][1] - points[k - 1][1]));
  }
  const length = at[at.length - 1];
  const pointAt = (d) => {
    let k = 1;
    while (k < points.length - 1 && at[k] < d) k++;
    const [p, q] = [points[k - 1], points[k]];
    const span = at[k] - at[k - 1];
    const t = span > 0 ? (d - at[k - 1]) / span : 0;
    return { x: p[0] + t * (q[0] - p[0]), y: p[1] + t * (q[1] - p[1]), dx: (q[0] - p[0]) / span, dy: (q[1] - p[1]) / span };
  };
  const corners = points.slice(1, -1).map(([x, y], k) => ({ x, y, at: at[k + 1] }));
  return { length, pointAt, corners, sharp: points.length === 5 };
}

// The area a dash through the points `points` (a rectangle's: its runs
// along the axes) covers at half width `h` with `cap` ends and mitred
// corners, as path data of rectangles and discs wound alike: a rectangle
// about each run, the square each corner's miter adds outside it, and the
// caps. For dashes that turn a corner less than h from an end, which
// Cairo's stroker draws as if that run were h long.
function dashArea(points, h, cap) {
  const box = (x0, y0, x1, y1) => {
    const [l, r, t, b] = [Math.min(x0, x1), Math.max(x0, x1), Math.min(y0, y1), Math.max(y0, y1)];
    return `M ${l} ${t} L ${r} ${t} L ${r} ${b} L ${l} ${b} Z`;
  };
  const unit = (p, q) => {
    const length = Math.hypot(q.x - p.x, q.y - p.y);
    return { x: (q.x - p.x) / length, y: (q.y - p.y) / length };
  };
  const out = [];
  const last = points.length - 1;
  for (let k = 0; k < last; k++) {
    const [p, q] = [points[k], points[k + 1]];
    const d = unit(p, q);
    const back = cap === 'square' && k === 0 ? h : 0;
    const ahead = cap === 'square' && k === last - 1 ? h : 0;
    const [a, b] = [{ x: p.x - d.x * back, y: p.y - d.y * back }, { x: q.x + d.x * ahead, y: q.y + d.y * ahead }];
    out.push(box(a.x - d.y * h, a.y + d.x * h, b.x + d.y * h, b.y - d.x * h));
    if (k > 0) {
      // The miter's square: from the corner along the way in, and away
      // from the way out.
      const into = unit(points[k - 1], p);
      out.push(box(p.x, p.y, p.x + into.x * h - d.x * h, p.y + into.y * h - d.y * h));
    }
  }
  if (cap === 'round') {
    for (const p of [points[0], points[last]]) {
      out.push(`M ${p.x + h} ${p.y} A ${h} ${h} 0 1 1 ${p.x - h} ${p.y} A ${h} ${h} 0 1 1 ${p.x + h} ${p.y} Z`);
    }
  }
  return out.join(' ');
}

// The dashes `list` puts down along the closed outline `along` from its
// start: the path data of each dash of a length, through the outline's
// corners on its way, or for a dash that turns a rectangle's corner less
// than half the width `h` from an end the area it covers (dashArea), and
// the distances of the dashes of no length. The dash at the start comes
// last, as a dash of its own: a fitted list ends in a gap.
function dashesAlong(along, list, h, cap) {
  const lines = [];
  const areas = [];
  const dots = [];
  const add = (from, to) => {
    if (from === to) {
      dots.push(from);
      return;
    }
    const end = Math.min(to, along.length);
    const points = [along.pointAt(from)];
    // Not a corner of the many of an ellipse within half a unit of an end:
    // a line of a thousandth of a unit there, in the readers' fixed point,
    // turns the end's cap aside; nor a rectangle's corner within a
    // hundredth of one (the engine ends the dash at the corner).
    const near = along.sharp ? 0.01 : 0.5;
    const corners = along.corners.filter((corner) => corner.at > from + near && corner.at < end - near);
    points.push(...corners, along.pointAt(end));
    if (along.sharp && corners.length > 0 && (corners[0].at - from < h || end - corners[corners.length - 1].at < h)) {
      areas.push(dashArea(points, h, cap));
      return;
    }
    lines.push(points.map((p, k) => `${k === 0 ? 'M' : 'L'} ${p.x} ${p.y}`).join(' '));
  };
  let d = list[0];
  for (let k = 1; d < along.length; k = (k + 1) % list.length) {
    if (k % 2 === 0) add(d, d + list[k]);
    d += list[k];
  }
  add(0, list[0]);
  return { lines, areas, dots };
}

// The dash list of case i fitted to its closed outline of `length`: null
// for no stroke, { dots } for a list of dots only (the distances of the
// dots kept, in the order the pattern puts them down: the dot at the start
// last), else { dashes } scaled to fill the outline with whole periods.
function fittedDashes(c, dashes, outline) {
  const period = dashes.reduce((a, b) => a + b, 0);
  const on = dashes.reduce((a, b, k) => a + (k % 2 === 0 ? b : 0), 0);
  if (outline.length < period / 2) return null;
  if (on > 0.001) {
    const periods = Math.max(1, Math.round(outline.length / period));
    return { dashes: dashes.map((d) => (d * outline.length) / (periods * period)) };
  }
  const placed = [];
  let d = 0;
  for (let k = 0; d < outline.length; k = (k + 1) % dashes.length) {
    if (k % 2 === 0 && d > 0) placed.push(d);
    d += dashes[k];
  }
  placed.push(0);
  const spacing = 1.1 * c.width;
  const apart = (a, b) => {
    const [p, q] = [outline.pointAt(a), outline.pointAt(b)];
    return Math.hypot(p.x - q.x, p.y - q.y);
  };
  const dots = [];
  for (const at of placed) {
    if (dots.length === 0 || apart(at, dots[dots.length - 1]) >= spacing) dots.push(at);
  }
  if (dots.length > 1 && apart(dots[dots.length - 1], dots[0]) < spacing) dots.pop();
  return { dots };
}

// The SVG of the same strokes: the case's own dash list or its style's
// (taken twice where its count is odd) fitted to the outline, the dash cap
// (Round for a Butt one where the list has an on length of 0), an Inner or
// Outer stroke twice as wide through a clip to the inside or outside of its
// shape.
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
    const outline = c.shape === 'rect'
      ? `M ${x} ${y} H ${x + w} V ${y + h} H ${x} Z`
      : `M ${x + w} ${y + h / 2} A ${w / 2} ${h / 2} 0 1 1 ${x} ${y + h / 2} A ${w / 2} ${h / 2} 0 1 1 ${x + w} ${y + h / 2} Z`;
    let shape = c.shape === 'rect'
      ? `<rect x="${x}" y="${y}" width="${w}" height="${h}"`
      : `<ellipse cx="${x + w / 2}" cy="${y + h / 2}" rx="${w / 2}" ry="${h / 2}"`;
    let dashing = '';
    let dotted = null;
    let filled = null;
    const moved = movedOutline(c, dashes);
    const strokeWidth = c.position === 'Center' || moved ? c.width : 2 * c.width;
    if (dashes.length > 0) {
      const by = moved ? (c.position === 'Outer' ? c.width / 2 : -c.width / 2) : 0;
      const along = measured(outlinePoints(i, c, by));
      const fitted = fittedDashes(c, dashes, along);
      if (fitted === null) return;
      if (fitted.dots) {
        // Each dot the first dash, of a thousandth of a unit, of a line a
        // unit long along the outline, so that a square cap stands along it
        // (librsvg leaves some lines of no length out).
        const d = fitted.dots.map((at) => {
          const p = along.pointAt(at);
          return `M ${p.x} ${p.y} L ${p.x + p.dx} ${p.y + p.dy}`;
        }).join(' ');
        shape = `<path d="${d}"`;
        dashing = ' stroke-dasharray="0.001 10"';
      } else {
        // The dashes drawn out, each a line of its own through the corners
        // it turns (librsvg's dasher joins a closed outline's first dash to
        // the last gap), the dashes of no length as the dots above.
        const { lines, areas, dots: points } = dashesAlong(along, fitted.dashes, strokeWidth / 2, cap);
        if (areas.length > 0) filled = `<path d="${areas.join(' ')}" fill="black"`;
        const dot = (at) => {
          const p = along.pointAt(at);
          return `M ${p.x} ${p.y} L ${p.x + p.dx} ${p.y + p.dy}`;
        };
        shape = `<path d="${lines.join(' ') || 'M 0 0'}"`;
        if (points.length > 0) {
          dotted = `<path d="${points.map(dot).join(' ')}" stroke-dasharray="0.001 10"`;
        }
      }
    }
    let clip = '';
    if (c.position !== 'Center' && !moved) {
      const [cx, cy] = [(i % COLUMNS) * CELL, Math.floor(i / COLUMNS) * CELL];
      const d = c.position === 'Inner' ? outline : `M ${cx} ${cy} h ${CELL} v ${CELL} h ${-CELL} Z ${outline}`;
      parts.push(`<clipPath id="c${i}"><path d="${d}" clip-rule="evenodd"/></clipPath>`);
      clip = ` clip-path="url(#c${i})"`;
    }
    for (const element of [shape + dashing, dotted].filter((e) => e !== null)) {
      parts.push(`${element} fill="none" stroke="black" stroke-width="${strokeWidth}" stroke-linecap="${cap}"` +
        ` stroke-linejoin="miter" stroke-miterlimit="4"${clip}/>`);
    }
    if (filled) parts.push(`${filled}${clip}/>`);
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
  const { engine, dir } = readersOrSkip(t) ?? {};
  if (!engine) return;
  const wrong = [];
  for (const seed of SEEDS) {
    const cases = casesOf(generator(seed));
    const page = buildPage(engine, cases);
    engine.update();
    const file = (name) => path.join(dir, `${seed}-${name}`);
    fs.writeFileSync(file('reference.svg'), referenceSvg(cases));
    runTool('rsvg-convert', ['-o', file('reference.png'), file('reference.svg')]);
    const reference = decodePng(fs.readFileSync(file('reference.png')));
    const drawings = await exportedDrawings(engine, page, file);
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

// The share of the page's pixels that are inked, each by its darkness.
function inkOf(picture) {
  let sum = 0;
  for (let i = 0; i < picture.width * picture.height; i++) sum += (255 - picture.rgba[i * 4]) / 255;
  return sum;
}

// The page of one black stroke around a shape placed 50 in from the
// corner, drawn as PNG, PDF (pdftoppm at twice the resolution, halved) and
// SVG (librsvg).
async function drawings(engine, dir, name, { shape, size, width, dashes, style, cap, position }) {
  const { scene, page } = whitePage(engine, size[0] + 100, size[1] + 100);
  const block = strokedBlock(engine, page, { shape, x: 50, y: 50, size, width });
  if (style) engine.setStrokeStyle(block, style);
  if (dashes) engine.setStrokeDashArray(block, dashes);
  if (cap) {
    engine.setStrokeDashStartCap(block, cap);
    engine.setStrokeDashEndCap(block, cap);
  }
  if (position) engine.setStrokePosition(block, position);
  engine.update();
  const file = (extension) => path.join(dir, `${name}-${extension}`);
  const out = await exportedDrawings(engine, page, file);
  engine.destroy(scene);
  return out;
}

// A circle 201 round with [40, 40] takes three periods of 67 (2.51 of 80
// would leave 41 of a fourth): half of its stroke is inked, Center or
// Outer, in every format. A circle 126 round with [150, 150] and a 50 x 30
// rectangle (160 round) with [170, 170] are shorter than half a period:
// no stroke.
test('dashes fill closed outlines with whole periods, and outlines shorter than half a period have none', async (t) => {
  const { engine, dir } = readersOrSkip(t) ?? {};
  if (!engine) return;
  const circle = (round) => [round / Math.PI, round / Math.PI];
  const cases = [
    { name: 'a circle 201 round, [40, 40]', shape: 'ellipse', size: circle(201), dashes: [40, 40], inked: 0.5 },
    { name: 'its Outer stroke', shape: 'ellipse', size: circle(201), dashes: [40, 40], position: 'Outer', inked: 0.5 },
    { name: 'a circle 126 round, [150, 150]', shape: 'ellipse', size: circle(126), dashes: [150, 150], inked: 0 },
    { name: 'a 50 x 30 rectangle, [170, 170]', shape: 'rect', size: [50, 30], dashes: [170, 170], inked: 0 },
  ];
  for (const [k, c] of cases.entries()) {
    const solid = await drawings(engine, dir, `${k}-solid`, { ...c, width: 4, dashes: undefined });
    const dashed = await drawings(engine, dir, `${k}-dashed`, { ...c, width: 4 });
    for (const format of ['PNG', 'PDF', 'SVG']) {
      const share = inkOf(dashed[format]) / inkOf(solid[format]);
      assert.ok(Math.abs(share - c.inked) < 0.01, `${c.name}, ${format}: ${(share * 100).toFixed(1)} % inked`);
    }
  }
});

// Square caps 40 beyond the ends of dashes 80 wide (Outer: 160 wide, the
// inside cut away) along ellipses: each dash is drawn out and capped along
// its ends' directions, so that the three formats draw one picture (Cairo's
// own dasher capped the dashes of pictures and SVG documents otherwise:
// 77 to 368 pixels differed from the PDF's).
test('wide dashes with square caps along curves draw alike in PNG, PDF and SVG', async (t) => {
  const { engine, dir } = readersOrSkip(t) ?? {};
  if (!engine) return;
  for (const [k, c] of [
    { shape: 'ellipse', size: [100, 80], width: 80, style: 'DashedRound', cap: 'Square', position: 'Outer' },
    { shape: 'ellipse', size: [150, 150], width: 80, style: 'DashedRound', cap: 'Square', position: 'Outer' },
    { shape: 'ellipse', size: [200, 120], width: 80, style: 'LongDashed', cap: 'Square', position: 'Outer' },
  ].entries()) {
    const drawn = await drawings(engine, dir, `${k}`, c);
    const whole = (a, b) => {
      let off = 0;
      for (let y = 1; y < a.height - 1; y++) {
        for (let x = 1; x < a.width - 1; x++) {
          if (beyond(a, b, x, y) || beyond(b, a, x, y)) off++;
        }
      }
      return off;
    };
    const inked = inkOf(drawn.PDF);
    for (const format of ['PNG', 'SVG']) {
      const off = whole(drawn[format], drawn.PDF);
      assert.ok(off <= Math.max(12, inked * 0.001), `case ${k}, ${format} against the PDF: ${off} pixels off (${Math.round(inked)} inked)`);
    }
  }
});

// Dashed strokes of paths of lines and curves, open and closed, drawn from
// a seeded generator (VANTOR_STROKE_DASH_SEED tries another): the PNG and
// the SVG (librsvg) draw what the PDF (pdftoppm) draws, each cell within
// the bounds of differingCells. Every format strokes the dashes the engine
// draws out, whose corners near their ends are put down as areas.
function pathCasesOf(random) {
  const point = () => `${Math.round(random() * 100)} ${Math.round(random() * 100)}`;
  const cases = [];
  for (let i = 0; i < 2 * COLUMNS; i++) {
    let d = `M ${point()}`;
    const segments = 2 + Math.floor(random() * 4);
    for (let k = 0; k < segments; k++) d += random() < 0.5 ? ` L ${point()}` : ` C ${point()} ${point()} ${point()}`;
    const closed = random() < 0.5;
    if (closed) d += ' Z';
    const width = 2 + Math.round(random() * 40) / 2;
    const on = random() < 0.2 ? 0 : Math.round(random() * 3 * width);
    cases.push({
      d, width, dashes: [on, Math.max(1, Math.round(random() * 3 * width))],
      cap: ['Butt', 'Round', 'Square'][Math.floor(random() * 3)],
      position: closed ? ['Center', 'Inner', 'Outer'][Math.floor(random() * 3)] : 'Center',
    });
  }
  return cases;
}

test('dashed paths of lines and curves draw alike in PNG, PDF and SVG', async (t) => {
  const { engine, dir } = readersOrSkip(t) ?? {};
  if (!engine) return;
  const wrong = [];
  for (const seed of SEEDS) {
    const cases = pathCasesOf(generator(seed));
    const { scene, page } = whitePage(engine, COLUMNS * CELL, Math.ceil(cases.length / COLUMNS) * CELL);
    cases.forEach((c, i) => {
      const block = strokedBlock(engine, page, {
        shape: 'vector_path', d: c.d,
        x: (i % COLUMNS) * CELL + 25, y: Math.floor(i / COLUMNS) * CELL + 25, size: [100, 100], width: c.width,
      });
      engine.setStrokeDashArray(block, c.dashes);
      for (const set of ['setStrokeStartCap', 'setStrokeEndCap', 'setStrokeDashStartCap', 'setStrokeDashEndCap']) {
        engine[set](block, c.cap);
      }
      engine.setStrokePosition(block, c.position);
    });
    engine.update();
    const file = (name) => path.join(dir, `${seed}-paths-${name}`);
    const { PDF: pdf, ...drawings } = await exportedDrawings(engine, page, file);
    for (const [format, drawn] of Object.entries(drawings)) {
      for (const { i, off, inked } of differingCells(drawn, pdf, cases)) {
        const c = cases[i];
        wrong.push(`seed ${seed}, ${format}: "${c.d}" ${c.width} wide [${c.dashes}] ${c.cap} ${c.position}: ` +
          `${off} pixels off (${inked} inked)`);
      }
    }
    engine.destroy(scene);
  }
  assert.deepEqual(wrong, []);
});
