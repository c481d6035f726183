// Every blend mode over flat colours, at full opacity and below it, against
// the blend formulas worked out here: the PNG export, and the SVG export as
// librsvg draws it (an SVG has no blend modes, so each must arrive as a
// picture of its blend, never as a plain draw, and never as a picture of the
// whole page).
//
// Test seconds: 11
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

const lum = ([r, g, b]) => 0.3 * r + 0.59 * g + 0.11 * b;
function clipColor(c) {
  const l = lum(c), n = Math.min(...c), x = Math.max(...c);
  let out = c;
  if (n < 0) out = out.map((v) => l + (v - l) * l / (l - n));
  if (x > 1) out = out.map((v) => l + (v - l) * (1 - l) / (x - l));
  return out;
}
const setLum = (c, l) => clipColor(c.map((v) => v + l - lum(c)));
const sat = (c) => Math.max(...c) - Math.min(...c);
function setSat(c, s) {
  const max = Math.max(...c), min = Math.min(...c);
  return max === min ? [0, 0, 0] : c.map((v) => (v - min) * s / (max - min));
}
const burn = (b, s) => (b === 1 ? 1 : s === 0 ? 0 : 1 - Math.min(1, (1 - b) / s));
const dodge = (b, s) => (b === 0 ? 0 : s === 1 ? 1 : Math.min(1, b / (1 - s)));
const hardLight = (b, s) => (s <= 0.5 ? 2 * b * s : b + (2 * s - 1) - b * (2 * s - 1));
function softLight(b, s) {
  if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
  return b + (2 * s - 1) * ((b <= 0.25 ? ((16 * b - 12) * b + 4) * b : Math.sqrt(b)) - b);
}
const vividLight = (b, s) => (s <= 0.5 ? burn(b, 2 * s) : dodge(b, 2 * s - 1));
const clamp01 = (v) => Math.min(1, Math.max(0, v));

// Each mode's blend of the source colour s over the backdrop b, per channel
// where the mode is separable.
const SEPARABLE = {
  Normal: (b, s) => s,
  Darken: Math.min,
  Multiply: (b, s) => b * s,
  ColorBurn: burn,
  LinearBurn: (b, s) => clamp01(b + s - 1),
  Lighten: Math.max,
  Screen: (b, s) => b + s - b * s,
  ColorDodge: dodge,
  LinearDodge: (b, s) => clamp01(b + s),
  Overlay: (b, s) => hardLight(s, b),
  SoftLight: softLight,
  HardLight: hardLight,
  VividLight: vividLight,
  LinearLight: (b, s) => clamp01(b + 2 * s - 1),
  PinLight: (b, s) => (s <= 0.5 ? Math.min(b, 2 * s) : Math.max(b, 2 * s - 1)),
  HardMix: (b, s) => (vividLight(b, s) < 0.5 ? 0 : 1),
  Difference: (b, s) => Math.abs(b - s),
  Exclusion: (b, s) => b + s - 2 * b * s,
  Subtract: (b, s) => clamp01(b - s),
  Divide: (b, s) => (s > 0 ? Math.min(1, b / s) : 1),
};
const WHOLE = {
  DarkenColor: (b, s) => (lum(s) < lum(b) ? s : b),
  LightenColor: (b, s) => (lum(s) > lum(b) ? s : b),
  Hue: (b, s) => setLum(setSat(s, sat(b)), lum(b)),
  Saturation: (b, s) => setLum(setSat(b, sat(s)), lum(b)),
  Color: (b, s) => setLum(s, lum(b)),
  Luminosity: (b, s) => setLum(b, lum(s)),
};
const MODES = [...Object.keys(SEPARABLE), ...Object.keys(WHOLE)];

// The opaque pixel a source of colour s at `opacity` in `mode` makes over
// the opaque backdrop b, in bytes.
function expected(mode, b, s, opacity) {
  const blended = SEPARABLE[mode] ? b.map((v, i) => SEPARABLE[mode](v, s[i])) : WHOLE[mode](b, s);
  return blended.map((v, i) => Math.round(255 * (b[i] * (1 - opacity) + opacity * v)));
}

// Backdrop and source colours (no channel lies where a mode's formula
// switches branch, so that rounding decides nothing).
const PAIRS = [
  [[0.8, 0.3, 0.2], [0.1, 0.6, 0.9]],
  [[0.2, 0.5, 0.65], [0.7, 0.4, 0.3]],
];
const CASES = MODES.flatMap((mode) => PAIRS.flatMap(([backdrop, source]) =>
  [1, 0.6].map((opacity) => ({ mode, backdrop, source, opacity }))));

// A scene at 72 DPI (a pixel a point) with a 40 x 40 page per case: the
// backdrop over all of it and the source, in the case's mode and opacity,
// over its middle 20 x 20.
function blendPages(engine) {
  const scene = engine.createScene();
  engine.setFloat(scene, 'scene/dpi', 72);
  const pages = CASES.map(({ mode, backdrop, source, opacity }) => {
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 40);
    engine.setHeight(page, 40);
    addGraphic(engine, page, 'rect', [0, 0, 40, 40], colorFill(engine, [...backdrop, 1]));
    const block = addGraphic(engine, page, 'rect', [10, 10, 20, 20], colorFill(engine, [...source, 1]));
    engine.setBlendMode(block, mode);
    engine.setOpacity(block, opacity);
    return page;
  });
  engine.update();
  return pages;
}

const label = ({ mode, backdrop, source, opacity }) => `${mode} of ${source} over ${backdrop} at opacity ${opacity}`;
const off = (pixel, want) => Math.max(...want.map((v, i) => Math.abs(pixel[i] - v)));

test('the PNG export blends every mode as its formula, also below full opacity', async (t) => {
  const engine = cpuEngine(t);
  const pages = blendPages(engine);
  const wrong = [];
  for (const [i, c] of CASES.entries()) {
    const png = decodePng(await settle(engine, engine.exportToBuffer(pages[i], 'image/png')));
    const want = expected(c.mode, c.backdrop, c.source, c.opacity);
    for (const [x, y] of [[20, 20], [11, 28]]) {
      if (off(png.at(x, y), want) > 2) wrong.push(`${label(c)} at ${x}, ${y}: ${png.at(x, y)}, not ${want}`);
    }
    if (off(png.at(5, 5), expected('Normal', c.backdrop, c.backdrop, 1)) > 1) wrong.push(`${label(c)}: the backdrop`);
  }
  assert.deepEqual(wrong, []);
});

// A blended block's layer reaches as far as its drawing does: its outer
// stroke, turned with the block, blends where it lies as its fill does.
test('a turned blended block blends its outer stroke as its fill, as the formulas say', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  engine.setFloat(scene, 'scene/dpi', 72);
  const [backdrop, fill, stroke] = [[0.8, 0.3, 0.2], [0.1, 0.6, 0.9], [0.7, 0.4, 0.3]];
  const cases = ['Multiply', 'LinearBurn', 'Hue', 'Divide'].flatMap((mode) => [1, 0.6].map((opacity) => ({ mode, opacity })));
  const wrong = [];
  for (const { mode, opacity } of cases) {
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 60);
    engine.setHeight(page, 60);
    addGraphic(engine, page, 'rect', [0, 0, 60, 60], colorFill(engine, [...backdrop, 1]));
    const block = addGraphic(engine, page, 'rect', [20, 20, 20, 20], colorFill(engine, [...fill, 1]));
    engine.setStrokeEnabled(block, true);
    engine.setStrokeWidth(block, 6);
    engine.setStrokePosition(block, 'Outer');
    engine.setStrokeColor(block, { colorSpace: 0, components: { x: stroke[0], y: stroke[1], z: stroke[2], w: 1 }, tint: 1 });
    engine.setRotation(block, Math.PI / 4);
    engine.setBlendMode(block, mode);
    engine.setOpacity(block, opacity);
    engine.update();
    const png = decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png')));
    // The frame's left corner lies at (15.9, 30); (10, 30) is 4 units out
    // from its edges, within the stroke's mitre.
    for (const [x, y, colour, what] of [[30, 30, fill, 'fill'], [10, 30, stroke, 'stroke'], [3, 3, null, 'backdrop']]) {
      const want = colour ? expected(mode, backdrop, colour, opacity) : expected('Normal', backdrop, backdrop, 1);
      if (off(png.at(x, y), want) > 2) wrong.push(`${mode} at opacity ${opacity}, ${what}: ${png.at(x, y)}, not ${want}`);
    }
  }
  assert.deepEqual(wrong, []);
});

test('the SVG export shows every mode as its formula, also below full opacity', async (t) => {
  if (!hasTool('rsvg-convert')) {
    t.skip('rsvg-convert is not installed (scripts/setup.sh installs it)');
    return;
  }
  const engine = cpuEngine(t);
  const pages = blendPages(engine);
  const dir = tempDir(t);
  const wrong = [];
  for (const [i, c] of CASES.entries()) {
    const svg = path.join(dir, `${i}.svg`);
    const bytes = Buffer.from(await settle(engine, engine.exportToBuffer(pages[i], 'image/svg+xml')));
    fs.writeFileSync(svg, bytes);
    // The blended block alone goes in as a picture: the page around it
    // stays drawn as shapes.
    for (const [, width, height] of bytes.toString().matchAll(/<image[^>]* width="(\d+)" height="(\d+)"/g)) {
      if (Number(width) > 20 || Number(height) > 20) wrong.push(`${label(c)}: a picture of ${width} x ${height}`);
    }
    const png = path.join(dir, `${i}.png`);
    runTool('rsvg-convert', ['-w', '40', '-h', '40', '-o', png, svg]);
    const drawn = decodePng(fs.readFileSync(png));
    const want = expected(c.mode, c.backdrop, c.source, c.opacity);
    if (off(drawn.at(20, 20), want) > 2) wrong.push(`${label(c)}: ${drawn.at(20, 20)}, not ${want}`);
  }
  assert.deepEqual(wrong, []);
});

// A page with a blend mode of its own blends with nothing under it: its
// exports draw it as a Normal page (its children's blends still apply),
// the SVG one as shapes rather than one picture of the whole page.
test('the exports of a page with its own blend mode draw it as a Normal page, alike', async (t) => {
  if (!hasTool('rsvg-convert') || !hasTool('pdftoppm')) {
    t.skip('rsvg-convert or pdftoppm is not installed (scripts/setup.sh installs them)');
    return;
  }
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  engine.setFloat(scene, 'scene/dpi', 72);
  const [paper, plain, blended] = [[0.8, 0.3, 0.2], [0.1, 0.6, 0.9], [0.7, 0.4, 0.3]];
  const dir = tempDir(t);
  const wrong = [];
  for (const mode of ['Multiply', 'Difference', 'Screen', 'Hue']) {
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 80);
    engine.setHeight(page, 80);
    engine.setColorRGBA(engine.getFill(page), 'fill/color/value', ...paper, 1);
    addGraphic(engine, page, 'rect', [10, 10, 30, 30], colorFill(engine, [...plain, 1]));
    const child = addGraphic(engine, page, 'rect', [45, 45, 30, 30], colorFill(engine, [...blended, 1]));
    engine.setBlendMode(child, 'Multiply');
    engine.setBlendMode(page, mode);
    engine.update();
    const points = [[5, 5, expected('Normal', paper, paper, 1)], [25, 25, expected('Normal', paper, plain, 1)],
      [60, 60, expected('Multiply', paper, blended, 1)]];
    const svgBytes = Buffer.from(await settle(engine, engine.exportToBuffer(page, 'image/svg+xml')));
    // Only the blended child goes in as a picture.
    for (const [, width, height] of svgBytes.toString().matchAll(/<image[^>]* width="(\d+)" height="(\d+)"/g)) {
      if (Number(width) > 30 || Number(height) > 30) wrong.push(`${mode}: a picture of ${width} x ${height}`);
    }
    const svg = path.join(dir, `${mode}.svg`);
    fs.writeFileSync(svg, svgBytes);
    runTool('rsvg-convert', ['-w', '80', '-h', '80', '-o', path.join(dir, `${mode}-svg.png`), svg]);
    const pdf = path.join(dir, `${mode}.pdf`);
    fs.writeFileSync(pdf, Buffer.from(await settle(engine, engine.exportToBuffer(page, 'application/pdf'))));
    runTool('pdftoppm', ['-png', '-r', '72', '-singlefile', pdf, path.join(dir, `${mode}-pdf`)]);
    const drawn = {
      png: decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png'))),
      svg: decodePng(fs.readFileSync(path.join(dir, `${mode}-svg.png`))),
      pdf: decodePng(fs.readFileSync(path.join(dir, `${mode}-pdf.png`))),
    };
    for (const [format, image] of Object.entries(drawn)) {
      for (const [x, y, want] of points) {
        const pixel = image.at(x, y).slice(0, 3);
        if (off(pixel, want) > 2) wrong.push(`${mode}, ${format} at ${x}, ${y}: ${pixel}, not ${want}`);
      }
    }
  }
  assert.deepEqual(wrong, []);
});

// Two blocks in the same mode, the first inside a group that clips to its
// frame and the second beside the group: the PNG, the PDF as Ghostscript
// and as poppler draw it and the SVG as librsvg draws it show both blends
// as the formulas say (the PDF writer once left the second in the normal
// mode, the clip's end having dropped the mode it kept writing as set).
// Poppler works out its own Hue and Saturation blends, 57 and 20 levels off
// the formulas at full opacity (where Ghostscript keeps to them): those two
// cells of it are skipped.
const POPPLER_SKIPS = ['Hue', 'Saturation'];

test('two blocks in one mode across a clip blend alike in the PNG, PDF and SVG, as the formulas say', async (t) => {
  if (!['gs', 'pdftoppm', 'rsvg-convert'].every(hasTool)) {
    t.skip('gs, pdftoppm or rsvg-convert is not installed (scripts/setup.sh installs them)');
    return;
  }
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  engine.setFloat(scene, 'scene/dpi', 72);
  const [backdrop, source] = PAIRS[0];
  const cases = MODES.flatMap((mode) => [1, 0.6].map((opacity) => ({ mode, opacity })));
  const pages = cases.map(({ mode, opacity }) => {
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 60);
    engine.setHeight(page, 40);
    addGraphic(engine, page, 'rect', [0, 0, 60, 40], colorFill(engine, [...backdrop, 1]));
    const first = addGraphic(engine, page, 'rect', [5, 10, 30, 20], colorFill(engine, [...source, 1]));
    const second = addGraphic(engine, page, 'rect', [35, 10, 20, 20], colorFill(engine, [...source, 1]));
    for (const block of [first, second]) {
      engine.setBlendMode(block, mode);
      engine.setOpacity(block, opacity);
    }
    // The group clips the first block to its left 20 units.
    const group = engine.group([first]);
    engine.setClipped(group, true);
    engine.setWidth(group, 20);
    return page;
  });
  engine.update();
  const dir = tempDir(t);
  const pdf = path.join(dir, 'pairs.pdf');
  fs.writeFileSync(pdf, Buffer.from(await settle(engine, engine.exportToBuffer(scene, 'application/pdf'), 60000)));
  runTool('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=png16m', '-r72', `-sOutputFile=${dir}/pdf-%d.png`, pdf],
    { stdio: 'pipe' });
  runTool('pdftoppm', ['-png', '-r', '72', pdf, path.join(dir, 'poppler')]);
  const popplerScreens = fs.readdirSync(dir).filter((name) => name.startsWith('poppler')).sort();
  assert.equal(popplerScreens.length, cases.length, 'a page for each case');
  const wrong = [];
  for (const [i, { mode, opacity }] of cases.entries()) {
    const svg = path.join(dir, `${i}.svg`);
    fs.writeFileSync(svg, Buffer.from(await settle(engine, engine.exportToBuffer(pages[i], 'image/svg+xml'))));
    runTool('rsvg-convert', ['-w', '60', '-h', '40', '-o', path.join(dir, `svg-${i}.png`), svg]);
    const drawn = {
      png: decodePng(await settle(engine, engine.exportToBuffer(pages[i], 'image/png'))),
      pdf: decodePng(fs.readFileSync(path.join(dir, `pdf-${i + 1}.png`))),
      svg: decodePng(fs.readFileSync(path.join(dir, `svg-${i}.png`))),
    };
    if (!POPPLER_SKIPS.includes(mode)) drawn.poppler = decodePng(fs.readFileSync(path.join(dir, popplerScreens[i])));
    const blended = expected(mode, backdrop, source, opacity);
    const plain = expected('Normal', backdrop, backdrop, 1);
    for (const [format, image] of Object.entries(drawn)) {
      for (const [x, y, want, what] of [[15, 20, blended, 'the clipped block'], [45, 20, blended, 'the block beside'],
        [30, 20, plain, 'the part clipped away'], [2, 2, plain, 'the backdrop']]) {
        const pixel = image.at(x, y).slice(0, 3);
        if (off(pixel, want) > 3) wrong.push(`${mode} at opacity ${opacity}, ${format}, ${what}: ${pixel}, not ${want}`);
      }
    }
  }
  t.diagnostic(`skipped: poppler's ${POPPLER_SKIPS.join(' and ')} blends, which are its own`);
  assert.deepEqual(wrong, []);
});
