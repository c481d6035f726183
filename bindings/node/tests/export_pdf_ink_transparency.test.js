// The inks of PDF pages that hold transparency (a picture with alpha, a
// block at opacity 0.8, a drop shadow) and of spot colours over process
// inks under the underlayer, plate by plate as Ghostscript separates them:
// exact device CMYK, overprint and spot colours under every element, the
// underlayer's white under all of it, and on screen the look of the groups
// as Cairo writes them.
//
// Test seconds: 9
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { addGraphic, setSharpDropShadow } = require('./blocks_support.js');
const { settle } = require('./media_engine.js');
const { encodePng, assertPixel } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { tempDir, platesOfEach, checkedPdf, screenOf, screensOf, near, spot, cmyk, solid } = require('./pdf_plates.js');
const { runTool } = require('./run_tool.js');

const TOOLS = ['qpdf', 'fix-qdf', 'pdftoppm', 'gs'];
const PROCESS = ['Cyan', 'Magenta', 'Yellow', 'Black'];
const UNDERLAYER = { exportPdfWithUnderlayer: true, underlayerSpotColorName: 'White', underlayerOffset: 4 };

// Skips the test where the outside readers are not all installed.
function toolsMissing(t) {
  if (TOOLS.every(hasTool)) return false;
  t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
  return true;
}

function pictureFill(engine, png) {
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(png));
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  return fill;
}

// A page of a 300 DPI scene, so that a design pixel is a plate's pixel.
function pageOf(engine, width, height) {
  engine.setSpotColorRGB('Gold', 0.9, 0.7, 0.1);
  engine.setSpotColorCMYK('Gold', 0, 0.25, 0.9, 0.1);
  engine.setSpotColorRGB('Leaf', 0.2, 0.6, 0.3);
  // The underlayer's ink, white on screen.
  engine.setSpotColorCMYK('White', 0, 0, 0, 0);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, width);
  engine.setHeight(page, height);
  return page;
}

// The PDFs of the page with each of `variants` (export options by name),
// checked by qpdf, each with its plates (as each of `interpreters` separates
// them: Ghostscript's own PDF interpreter, false, or its PostScript-based
// one, true; each separating all the PDFs in one run) and its look on
// screen, by name.
async function exported(t, engine, page, variants, interpreters = [false]) {
  const dir = tempDir(t);
  const files = [];
  for (const [stem, options] of Object.entries(variants)) files.push(await checkedPdf(engine, page, options, dir, stem));
  const separated = interpreters.map((legacyInterpreter) => platesOfEach(dir, files, { legacyInterpreter }));
  return Object.fromEntries(Object.keys(variants).map((stem, v) => {
    const plates = separated.map((each) => each[v]);
    return [stem, { plates: plates[0], platesOf: plates, screen: screenOf(files[v]),
      asCairoWrote: screenOf(asCairoWrote(files[v])) }];
  }));
}

// The file with its transparency groups as Cairo writes them, blending in
// RGB and isolated: the look on screen that blending in CMYK keeps.
function asCairoWrote(file) {
  const qdf = `${file}-qdf.pdf`;
  runTool('qpdf', ['--qdf', '--object-streams=disable', file, qdf]);
  const text = fs.readFileSync(qdf, 'latin1').replace(/\/CS \/DeviceCMYK\n/g, '/CS /DeviceRGB\n')
    .replace(/\/I false\n/g, '/I true\n');
  const out = `${file}-rgb-groups.pdf`;
  fs.writeFileSync(out, runTool('fix-qdf', { input: Buffer.from(text, 'latin1') }));
  return out;
}

const PICTURE = encodePng(16, 16, (x) => (x < 8 ? [200, 30, 30, 255] : [30, 30, 200, 128]));

// The kinds of transparency, each drawn at (150, 50) as a 100 x 100 block
// over the Gold rectangle's lower right corner (after the magenta
// rectangle that overprints), with the points to check on it, the plates
// expected there and those that differ with the underlayer (the picture's
// process inks are those of Ghostscript's conversion of its RGB: the same
// on both parts of its opaque half).
const KINDS = [
  {
    name: 'a block at opacity 0.8 that overprints',
    draw: (engine, page) => {
      const block = addGraphic(engine, page, 'rect', [150, 50, 100, 100], solid(engine, cmyk(0.5, 0, 0, 0)));
      engine.setOpacity(block, 0.8);
      engine.setBool(block, 'fill/overprint', true);
    },
    points: [
      ['the translucent block over Gold', 160, 60, { Gold: 255, Cyan: 102, Magenta: 0, Yellow: 0, Black: 0 }],
      ['the translucent block', 220, 120, { Gold: 0, Cyan: 102, Magenta: 0, Yellow: 0, Black: 0 }],
    ],
  },
  {
    name: 'a drop shadow under a block that overprints',
    draw: (engine, page) => {
      const block = addGraphic(engine, page, 'rect', [150, 50, 100, 100], solid(engine, cmyk(0.5, 0, 0, 0)));
      engine.setBool(block, 'fill/overprint', true);
      setSharpDropShadow(engine, block, [0, 0, 0, 0.5], [20, 20]);
    },
    points: [
      ['the block over Gold', 160, 60, { Gold: 255, Cyan: 128, Magenta: 0, Yellow: 0, Black: 0 }],
      ['the block', 160, 120, { Gold: 0, Cyan: 128, Magenta: 0, Yellow: 0, Black: 0 }],
      ['the block over its shadow', 220, 120, { Gold: 0, Cyan: 128, Magenta: 0, Yellow: 0, Black: 128 }],
      // The underlayer follows the blocks' outlines, not their shadows.
      ['the shadow', 260, 160, { Gold: 0, Cyan: 0, Magenta: 0, Yellow: 0, Black: 128 }, { White: 0 }],
    ],
  },
  {
    name: 'a picture with alpha',
    // Both of Ghostscript's interpreters separate it alike (its own PDF
    // interpreter took the spot colours under an overprinting RGB picture
    // with a soft mask away by its alpha, an underlayer's included, where
    // the PostScript-based one and Poppler's overprint preview keep them).
    interpreters: [false, true],
    draw: (engine, page) => {
      addGraphic(engine, page, 'rect', [150, 50, 100, 100], pictureFill(engine, PICTURE));
    },
    points: [
      ['the opaque half over Gold', 160, 60, { Gold: 0 }],
      ['the opaque half', 170, 120, { Gold: 0, same: [160, 60] }],
      ['the translucent half', 230, 120, { Gold: 0 }],
    ],
  },
];

// What every page holds besides the transparency: a black rectangle in K
// only with Leaf overprinting part of it, a Gold rectangle, and a cyan
// rectangle under a magenta one that overprints it.
const COMMON_POINTS = [
  ['the black rectangle', 20, 80, { Cyan: 0, Magenta: 0, Yellow: 0, Black: 255, Gold: 0, Leaf: 0 }],
  ['Leaf overprinting the black', 50, 40, { Cyan: 0, Magenta: 0, Yellow: 0, Black: 255, Leaf: 255 }],
  ['Gold', 130, 30, { Gold: 255, Cyan: 0, Magenta: 0, Yellow: 0, Black: 0 }],
  ['the cyan rectangle', 20, 220, { Cyan: 128, Magenta: 0, Yellow: 0, Black: 0 }],
  ['magenta overprinting cyan', 50, 220, { Cyan: 128, Magenta: 128, Yellow: 0, Black: 0 }],
  ['the magenta rectangle', 85, 220, { Cyan: 0, Magenta: 128, Yellow: 0, Black: 0 }],
];

function transparencyPage(engine, kind) {
  const page = pageOf(engine, 300, 300);
  addGraphic(engine, page, 'rect', [10, 10, 80, 80], solid(engine, cmyk(0, 0, 0, 1)));
  const leaf = addGraphic(engine, page, 'rect', [30, 30, 40, 20], solid(engine, spot('Leaf')));
  engine.setBool(leaf, 'fill/overprint', true);
  addGraphic(engine, page, 'rect', [110, 10, 80, 80], solid(engine, spot('Gold')));
  addGraphic(engine, page, 'rect', [10, 200, 60, 40], solid(engine, cmyk(0.5, 0, 0, 0)));
  const magenta = addGraphic(engine, page, 'rect', [30, 180, 70, 80], solid(engine, cmyk(0, 0.5, 0, 0)));
  engine.setBool(magenta, 'fill/overprint', true);
  kind.draw(engine, page);
  engine.update();
  return page;
}

for (const kind of KINDS) {
  test(`every plate under every element of a page with ${kind.name}, with and without the underlayer`, async (t) => {
    if (toolsMissing(t)) return;
    const engine = cpuEngine(t);
    const page = transparencyPage(engine, kind);
    const { plain, under } = await exported(t, engine, page, { plain: { exportPdfWithDeviceCMYK: true },
      under: { exportPdfWithDeviceCMYK: true, ...UNDERLAYER } }, kind.interpreters);
    for (const [what, x, y, expected, withUnderlayer = {}] of [...COMMON_POINTS, ...kind.points]) {
      for (const [i, legacy] of (kind.interpreters ?? [false]).entries()) {
        const [plates, underPlates] = [plain.platesOf[i], under.platesOf[i]];
        const reader = legacy ? ' (PostScript-based interpreter)' : '';
        for (const name of [...PROCESS, 'Gold', 'Leaf']) assert.ok(plates[name], `a ${name} plate${reader}`);
        assert.ok(underPlates.White, `a White plate among ${Object.keys(underPlates)}${reader}`);
        for (const [ink, value] of Object.entries(expected)) {
          if (ink === 'same') {
            for (const other of PROCESS) {
              near(plates[other](x, y), plates[other](...value), 3, `${what}: ${other} as at ${value}${reader}`);
            }
          } else {
            near(plates[ink](x, y), value, 3, `${what}: ${ink}${reader}`);
          }
        }
        // The underlayer's white under all of it, and every other plate as
        // without the underlayer.
        near(underPlates.White(x, y), withUnderlayer.White ?? 255, 3, `${what}: White${reader}`);
        for (const ink of [...PROCESS, 'Gold', 'Leaf']) {
          near(underPlates[ink](x, y), plates[ink](x, y), 3, `${what}: ${ink} with the underlayer${reader}`);
        }
      }
      // On screen, as with the groups blending in RGB, with the underlayer
      // as without it.
      assertPixel(plain.screen.at(x, y), plain.asCairoWrote.at(x, y), 2, `${what} on screen`);
      assertPixel(under.screen.at(x, y), plain.screen.at(x, y), 2, `${what} on screen with the underlayer`);
    }
  });
}

// A Gold disc over process inks: it knocks them out, with the underlayer as
// without it, and leaves only the underlayer's white under it.
const PHOTO = encodePng(16, 16, (x, y) => [200, 30 + x * 10, 30 + y * 10, 255]);
const PHOTO_170 = encodePng(16, 16, (x, y) => [200, 30 + x * 10, 30 + y * 10, 170]);
const BACKGROUNDS = [
  { name: 'a CMYK rectangle', fill: (engine) => solid(engine, cmyk(0.3, 0.6, 0.2, 0.1)) },
  { name: 'a photo', fill: (engine) => pictureFill(engine, PHOTO) },
  { name: 'a gradient', fill: (engine) => engine.createFill('gradient/linear') },
  // Opaque stops: a radial shading of the page, no picture.
  { name: 'a radial gradient', fill: (engine) => engine.createFill('gradient/radial') },
];

for (const background of BACKGROUNDS) {
  test(`a spot colour over ${background.name} knocks out the process inks with the underlayer too`, async (t) => {
    if (toolsMissing(t)) return;
    const engine = cpuEngine(t);
    const page = pageOf(engine, 100, 100);
    addGraphic(engine, page, 'rect', [10, 10, 80, 80], background.fill(engine));
    addGraphic(engine, page, 'ellipse', [30, 30, 40, 40], solid(engine, spot('Gold')));
    engine.update();
    // Plates as both of Ghostscript's interpreters separate them.
    const interpreters = [false, true];
    const { plain, under } = await exported(t, engine, page, { plain: { exportPdfWithDeviceCMYK: true },
      under: { exportPdfWithDeviceCMYK: true, ...UNDERLAYER } }, interpreters);
    for (const [i, legacy] of interpreters.entries()) {
      const reader = legacy ? ' (PostScript-based interpreter)' : '';
      const [plainPlates, underPlates] = [plain.platesOf[i], under.platesOf[i]];
      for (const [x, y] of [[50, 50], [40, 45], [60, 55]]) {
        for (const plates of [plainPlates, underPlates]) {
          near(plates.Gold(x, y), 255, 3, `the disc at ${x}, ${y}${reader}`);
          for (const ink of PROCESS) near(plates[ink](x, y), 0, 3, `${ink} under the disc at ${x}, ${y}${reader}`);
        }
        near(underPlates.White(x, y), 255, 3, `the underlayer under the disc at ${x}, ${y}${reader}`);
      }
      const inked = (x, y) => PROCESS.reduce((sum, ink) => sum + plainPlates[ink](x, y), 0);
      for (const [x, y] of [[20, 20], [80, 80], [20, 80], [80, 20]]) {
        assert.ok(inked(x, y) > 20, `the background has process inks at ${x}, ${y}${reader}: ${inked(x, y)}`);
        near(underPlates.White(x, y), 255, 3, `the underlayer under the background at ${x}, ${y}${reader}`);
        for (const ink of [...PROCESS, 'Gold']) {
          near(underPlates[ink](x, y), plainPlates[ink](x, y), 3,
            `${ink} at ${x}, ${y} as without the underlayer${reader}`);
        }
      }
    }
    for (const [x, y] of [[50, 50], [40, 45], [60, 55], [20, 20], [80, 80]]) {
      assertPixel(under.screen.at(x, y), plain.screen.at(x, y), 2, `on screen at ${x}, ${y}`);
    }
  });
}

// Gold under a later draw, opaque or half transparent: knocked out by it as
// it is without the underlayer (under half of one, half of its tint
// stays), with the underlayer's white under all of it.
const LATER_DRAWS = [
  { name: 'an opaque photo', gold: 0, draw: (engine, page) => addGraphic(engine, page, 'rect', [30, 30, 40, 40],
    pictureFill(engine, PHOTO)) },
  { name: 'a photo at opacity 0.5', gold: 128, draw: (engine, page) => engine.setOpacity(
    addGraphic(engine, page, 'rect', [30, 30, 40, 40], pictureFill(engine, PHOTO)), 0.5) },
  { name: 'an opaque Leaf rectangle', gold: 0, inks: { Leaf: 255 }, draw: (engine, page) => addGraphic(engine, page,
    'rect', [30, 30, 40, 40], solid(engine, spot('Leaf'))) },
  { name: 'a K rectangle over a Gold page fill', gold: 0, inks: { Black: 255 }, pageFill: true,
    draw: (engine, page) => addGraphic(engine, page, 'rect', [30, 30, 40, 40], solid(engine, cmyk(0, 0, 0, 1))) },
  { name: 'a K rectangle at opacity 0.5', gold: 128, inks: { Black: 128 }, draw: (engine, page) => engine.setOpacity(
    addGraphic(engine, page, 'rect', [30, 30, 40, 40], solid(engine, cmyk(0, 0, 0, 1))), 0.5) },
  { name: 'a K rectangle at opacity 0.5 over a Gold page fill', gold: 128, inks: { Black: 128 }, pageFill: true,
    draw: (engine, page) => engine.setOpacity(
      addGraphic(engine, page, 'rect', [30, 30, 40, 40], solid(engine, cmyk(0, 0, 0, 1))), 0.5) },
  { name: 'a photo at alpha 170 over a Gold page fill', gold: 85, pageFill: true,
    draw: (engine, page) => addGraphic(engine, page, 'rect', [30, 30, 40, 40], pictureFill(engine, PHOTO_170)) },
];

for (const later of LATER_DRAWS) {
  test(`a spot colour under ${later.name} is knocked out with the underlayer as without it`, async (t) => {
    if (toolsMissing(t)) return;
    const engine = cpuEngine(t);
    const page = pageOf(engine, 100, 100);
    if (later.pageFill) {
      engine.setColor(engine.getFill(page), 'fill/color/value', spot('Gold'));
    } else {
      addGraphic(engine, page, 'rect', [10, 10, 80, 80], solid(engine, spot('Gold')));
    }
    later.draw(engine, page);
    engine.update();
    const dir = tempDir(t);
    const exportedFile = async (options, stem) => {
      const file = path.join(dir, `${stem}.pdf`);
      fs.writeFileSync(file, Buffer.from(await settle(engine, engine.exportToBuffer(page, 'application/pdf',
        { exportPdfWithDeviceCMYK: true, ...options }), 60000)));
      runTool('qpdf', ['--check', file], { stdio: 'ignore' });
      return file;
    };
    const files = [await exportedFile({}, 'plain'), await exportedFile(UNDERLAYER, 'under')];
    const screens = screensOf(files, later.pageFill);
    const [plain, under] = platesOfEach(dir, files).map((plates, i) => ({ plates, screens: screens[i] }));
    for (const [x, y] of [[50, 50], [35, 62]]) {
      for (const [what, { plates }] of [['without the underlayer', plain], ['with the underlayer', under]]) {
        near(plates.Gold(x, y), later.gold, 3, `Gold under ${later.name} at ${x}, ${y} ${what}`);
        for (const [ink, value] of Object.entries(later.inks ?? {})) {
          near(plates[ink](x, y), value, 3, `${ink} at ${x}, ${y} ${what}`);
        }
      }
      near(under.plates.White(x, y), 255, 3, `the underlayer at ${x}, ${y}`);
      for (const ink of PROCESS) {
        near(under.plates[ink](x, y), plain.plates[ink](x, y), 3, `${ink} at ${x}, ${y} as without the underlayer`);
      }
    }
    // On screen as without the underlayer (a viewer without overprint
    // preview shows no ink of it), also in the ring the offset grows the
    // outline by beside the draw, where a page fill shows, in every reader.
    // (Ghostscript's own interpreter shows an opaque RGB photo a few levels
    // off once the underlayer gives its page a group, which blends in CMYK:
    // its CMYK conversion does not return the photo's RGB.)
    for (const [x, y] of [[50, 50], [35, 62], [29, 50]]) {
      for (const [reader, screen] of Object.entries(under.screens)) {
        assertPixel(screen.at(x, y), plain.screens[reader].at(x, y), 2, `on screen at ${x}, ${y} in ${reader}`);
      }
    }
    // Gold beside the draw, at full tint.
    near(under.plates.Gold(20, 20), 255, 3, 'Gold beside the draw with the underlayer');
  });
}
