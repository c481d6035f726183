// The inks of a PDF: spot colours as separations (registered with CMYK and
// RGB, with RGB only, unregistered; tints 1 and 0.5; fills, strokes and
// text), CMYK colours in device CMYK with exportPdfWithDeviceCMYK, the
// blocks' overprint flags as graphics states, and the underlayer in its spot
// colour. Checked in the file's objects, on screen against the PNG export
// and by Ghostscript's separation renderer, plate by plate.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { addGraphic } = require('./blocks_support.js');
const { settle } = require('./media_engine.js');
const { decodePng, encodePng, assertPixel } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const {
  tempDir, objectsOf, platesOf, platesOfEach, checkedPdf, screensOf, near, spot, cmyk, solid,
} = require('./pdf_plates.js');
const { runTool } = require('./run_tool.js');

const TOOLS = ['qpdf', 'pdftoppm', 'gs'];

// A 300 x 300 page of a 300 DPI scene (a design pixel is a pixel rendered
// at 300 DPI): Gold (CMYK and RGB) at tint
// 1, Leaf (RGB only) at tint 0.5, Ghost (unregistered), a CMYK band, over it
// a Gold fill at tint 0.5 with a Leaf stroke (the block `over`), and a Leaf
// text.
function inkPage(engine) {
  engine.setSpotColorRGB('Gold', 0.9, 0.7, 0.1);
  engine.setSpotColorCMYK('Gold', 0, 0.25, 0.9, 0.1);
  engine.setSpotColorRGB('Leaf', 0.2, 0.6, 0.3);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 300);
  engine.setHeight(page, 300);
  addGraphic(engine, page, 'rect', [10, 10, 80, 80], solid(engine, spot('Gold')));
  addGraphic(engine, page, 'rect', [110, 10, 80, 80], solid(engine, spot('Leaf', 0.5)));
  addGraphic(engine, page, 'rect', [210, 10, 80, 80], solid(engine, spot('Ghost')));
  addGraphic(engine, page, 'rect', [10, 110, 280, 80], solid(engine, cmyk(0.6, 0.1, 0, 0.2)));
  const over = addGraphic(engine, page, 'rect', [100, 120, 100, 60], solid(engine, spot('Gold', 0.5)));
  engine.setStrokeEnabled(over, true);
  engine.setStrokeWidth(over, 8);
  engine.setStrokeColor(over, spot('Leaf'));
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.setPositionX(text, 10);
  engine.setPositionY(text, 200);
  engine.setWidth(text, 280);
  engine.setHeightMode(text, 'Auto');
  engine.replaceText(text, 'INK');
  engine.setTextFontSize(text, 20);
  engine.setTextColor(text, spot('Leaf'));
  engine.update();
  return { scene, page, over };
}

for (const deviceCMYK of [false, true]) {
  for (const overprint of [false, true]) {
    test(`spot colours as separations, device CMYK ${deviceCMYK ? 'on' : 'off'}, overprint ${overprint ? 'on' : 'off'}`,
      async (t) => {
        if (!TOOLS.every(hasTool)) {
          t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
          return;
        }
        const engine = cpuEngine(t);
        const { page, over } = inkPage(engine);
        engine.setBool(over, 'fill/overprint', overprint);
        engine.setBool(over, 'stroke/overprint', overprint);
        const options = { exportPdfWithDeviceCMYK: deviceCMYK };
        const pdf = Buffer.from(await settle(engine, engine.exportToBuffer(page, 'application/pdf', options), 60000));
        const again = Buffer.from(await settle(engine, engine.exportToBuffer(page, 'application/pdf', options), 60000));
        assert.ok(pdf.equals(again), 'the same page gives the same bytes');
        const dir = tempDir(t);
        const file = path.join(dir, 'inks.pdf');
        fs.writeFileSync(file, pdf);
        runTool('qpdf', ['--check', file], { stdio: 'ignore' });

        // The objects: each spot colour a separation over its alternate,
        // the tint its colour value; CMYK as device CMYK only when asked.
        const objects = objectsOf(dir, file);
        const separation = (name, alternate, full) => new RegExp(
          `\\[\\s*/Separation\\s*/${name}\\s*/${alternate}\\s*<<[^>]*/C0\\s*\\[[\\s01]+\\]\\s*/C1\\s*\\[\\s*` +
          `${full.map((v) => `0?${String(v).replace(/^0(?=\.)/, '')}`).join('\\s+')}\\s*\\]`);
        const check = (name, alternate, full) =>
          assert.match(objects, separation(name, alternate, full), `${name} over ${alternate}`);
        if (deviceCMYK) {
          check('Gold', 'DeviceCMYK', [0, 0.25, 0.9, 0.1]);
          check('Ghost', 'DeviceCMYK', [0, 1, 0, 0]);
        } else {
          check('Gold', 'DeviceRGB', [0.9, 0.7, 0.1]);
          check('Ghost', 'DeviceRGB', [1, 0, 1]);
        }
        check('Leaf', 'DeviceRGB', [0.2, 0.6, 0.3]);
        for (const op of [/\scs\s+1\s+scn\s/, /\scs\s+0\.5\s+scn\s/, /\sCS\s+1\s+SCN\s/]) assert.match(objects, op);
        // The glyphs show in the ink colour last set before them.
        const shown = objects.search(/\sT[jJ]\s/);
        const colours = [...objects.slice(0, shown).matchAll(/\s(rg|scn|k)\s/g)];
        assert.equal(colours.at(-1)?.[1], 'scn', 'the text in its spot colour');
        assert.equal(/\s0\.6\s+0\.1\s+0\s+0\.2\s+k\s/.test(objects), deviceCMYK, 'the CMYK band in device CMYK');
        const overprinting = /\/OP\s+true\s*\/OPM\s+1\s*\/Type\s*\/ExtGState\s*\/op\s+true/.test(objects);
        assert.equal(overprinting, overprint, 'an overprinting graphics state');

        // On screen, without device CMYK and overprint, as the PNG export.
        if (!deviceCMYK && !overprint) {
          runTool('pdftoppm', ['-png', '-r', '300', '-singlefile', file, path.join(dir, 'screen')]);
          const rendered = decodePng(fs.readFileSync(path.join(dir, 'screen.png')));
          const png = decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png'), 60000));
          for (const [x, y] of [[50, 50], [150, 50], [250, 50], [50, 150], [150, 150], [150, 122], [5, 5]]) {
            assertPixel(rendered.at(x, y), png.at(x, y), 1, `at ${x}, ${y} as in the PNG`);
          }
        }

        // The plates: one for each spot colour; the band's CMYK inks, kept
        // under the overprinting Gold fill and knocked out without it.
        const plates = platesOf(dir, file);
        for (const name of ['Gold', 'Leaf', 'Ghost', 'Cyan', 'Magenta', 'Yellow', 'Black']) {
          assert.ok(plates[name], `a plate for ${name} among ${Object.keys(plates)}`);
        }
        near(plates.Gold(50, 50), 255, 2, 'Gold at tint 1');
        near(plates.Leaf(150, 50), 128, 3, 'Leaf at tint 0.5');
        near(plates.Ghost(250, 50), 255, 2, 'Ghost at tint 1');
        near(plates.Gold(150, 50) + plates.Leaf(50, 50) + plates.Cyan(50, 50), 0, 2, 'no ink of another rectangle');
        near(plates.Gold(150, 150), 128, 3, 'Gold at tint 0.5 over the band');
        near(plates.Leaf(150, 120), 255, 2, 'the Leaf stroke');
        // The text's glyphs: full Leaf somewhere in its first line, and no
        // process ink there.
        let leaf = 0;
        let process = 0;
        for (let y = 200; y < 230; y++) {
          for (let x = 10; x < 80; x++) {
            leaf = Math.max(leaf, plates.Leaf(x, y));
            process = Math.max(process, plates.Cyan(x, y), plates.Magenta(x, y), plates.Black(x, y));
          }
        }
        near(leaf, 255, 2, 'the Leaf text');
        near(process, 0, 2, 'the text in no process ink');
        if (deviceCMYK) {
          near(plates.Cyan(50, 150), 153, 3, 'the band in cyan');
          near(plates.Magenta(50, 150), 26, 3, 'the band in magenta');
          near(plates.Black(50, 150), 51, 3, 'the band in black');
        }
        const under = plates.Cyan(50, 150);
        assert.ok(under > 50, `the band has cyan: ${under}`);
        near(plates.Cyan(150, 150), overprint ? under : 0, 3, 'cyan under the Gold fill');
      });
  }
}

// The underlayer's plate under each kind of artwork, with and without
// device CMYK: full under it and across the offset, empty beyond; it
// multiplies its white onto the page, so every other plate is that of the
// same export without the underlayer and the page looks as there, in both
// of Ghostscript's interpreters (plates and screen) and in Poppler. The
// blends, opacity, the photo and the RGB page fill are RGB artwork that
// Ghostscript showed and separated through CMYK once the underlayer's
// groups blended in it (a Multiply square 99,64,57 where it is 46,38,20).
const PICTURE = encodePng(16, 16, (x, y) => (x < 8 ? [200, 30, 30, 255] : [30, 30, 200, 255]));
const PHOTO = encodePng(16, 16, (x, y) => [200, 30 + x * 10, 30 + y * 10, 255]);
const rgb = (r, g, b) => ({ colorSpace: 0, components: { x: r, y: g, z: b, w: 1 }, tint: 1 });
const pictureFill = (png) => (engine) => {
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(png));
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  return fill;
};
const UNDER_ARTWORK = [
  { name: 'an RGB ellipse', shape: 'ellipse', fill: (engine) => {
    const fill = engine.createFill('color');
    engine.setColorRGBA(fill, 'fill/color/value', 1, 0, 0, 1);
    return fill;
  } },
  { name: 'a CMYK rectangle', fill: (engine) => solid(engine, cmyk(0.6, 0.1, 0, 0.2)) },
  { name: 'a CMYK rectangle that overprints', overprint: true,
    fill: (engine) => solid(engine, cmyk(0.6, 0.1, 0, 0.2)) },
  { name: 'a gradient', fill: (engine) => engine.createFill('gradient/linear') },
  // Opaque stops: a radial shading of the page, no picture.
  { name: 'a radial gradient', fill: (engine) => engine.createFill('gradient/radial') },
  { name: 'a picture', fill: pictureFill(PICTURE) },
  { name: 'a photo', fill: pictureFill(PHOTO) },
  { name: 'an RGB square over an RGB page fill', pageFill: rgb(0.2, 0.5, 0.8),
    fill: (engine) => solid(engine, rgb(0.9, 0.3, 0.1)) },
  { name: 'an RGB square multiplied onto an RGB page fill', pageFill: rgb(0.2, 0.5, 0.8), blend: 'Multiply',
    fill: (engine) => solid(engine, rgb(0.9, 0.3, 0.1)) },
  { name: 'an RGB square in ColorBurn over an RGB page fill', pageFill: rgb(0.2, 0.5, 0.8), blend: 'ColorBurn',
    fill: (engine) => solid(engine, rgb(0.9, 0.3, 0.1)) },
  { name: 'an RGB square at opacity 0.5 over an RGB page fill', pageFill: rgb(0.2, 0.5, 0.8), opacity: 0.5,
    fill: (engine) => solid(engine, rgb(0.9, 0.3, 0.1)) },
  { name: 'an RGB square at opacity 0.5 over a CMYK rectangle', opacity: 0.5, under: cmyk(0.3, 0.6, 0.2, 0.1),
    fill: (engine) => solid(engine, rgb(0, 0, 1)) },
  { name: 'a photo multiplied onto a CMYK page fill', pageFill: cmyk(0.1, 0.4, 0.6, 0), blend: 'Multiply',
    fill: pictureFill(PHOTO) },
];
const READERS = [['Ghostscript', false], ['Ghostscript (PostScript-based interpreter)', true]];

for (const artwork of UNDER_ARTWORK) {
  for (const deviceCMYK of [false, true]) {
    test(`the underlayer prints in its spot colour under ${artwork.name}, device CMYK ${deviceCMYK ? 'on' : 'off'}`,
      async (t) => {
        if (!TOOLS.every(hasTool)) {
          t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
          return;
        }
        const engine = cpuEngine(t);
        const scene = engine.createScene();
        const page = engine.create('page');
        engine.appendChild(scene, page);
        engine.setWidth(page, 100);
        engine.setHeight(page, 80);
        if (artwork.pageFill) engine.setColor(engine.getFill(page), 'fill/color/value', artwork.pageFill);
        if (artwork.under) addGraphic(engine, page, 'rect', [25, 25, 30, 30], solid(engine, artwork.under));
        const block = addGraphic(engine, page, artwork.shape ?? 'rect', [20, 20, 40, 40], artwork.fill(engine));
        if (artwork.overprint) engine.setBool(block, 'fill/overprint', true);
        if (artwork.blend) engine.setBlendMode(block, artwork.blend);
        if (artwork.opacity) engine.setOpacity(block, artwork.opacity);
        engine.update();
        const dir = tempDir(t);
        const exported = async (options, stem) => {
          const file = await checkedPdf(engine, page, options, dir, stem);
          const objectsDir = path.join(dir, stem);
          fs.mkdirSync(objectsDir);
          return { file, objects: objectsOf(objectsDir, file) };
        };
        const plain = { exportPdfWithDeviceCMYK: deviceCMYK };
        const without = await exported(plain, 'without');
        const under = await exported({ ...plain, exportPdfWithUnderlayer: true, underlayerSpotColorName: 'White',
          underlayerOffset: 16 }, 'under');
        // Its alternate space is the export's process space.
        const alternate = deviceCMYK ? 'DeviceCMYK' : 'DeviceRGB';
        assert.match(under.objects, new RegExp(`/Separation\\s*/White\\s*/${alternate}`));
        const files = [without.file, under.file];
        const [withoutScreens, underScreens] = screensOf(files, true);
        for (const [reader, legacy] of READERS) {
          // Both files' plates in one run.
          const [withoutPlates, underPlates] = platesOfEach(dir, files, { legacyInterpreter: legacy });
          assert.ok(underPlates.White, `a White plate among ${Object.keys(underPlates)} in ${reader}`);
          near(underPlates.White(40, 15), 255, 2, `the underlayer above the artwork in ${reader}`);
          for (const [x, y] of [[40, 40], [25, 40], [55, 40], [40, 25], [40, 55], [40, 15]]) {
            const white = underPlates.White(x, y);
            assert.ok(white >= 230, `the underlayer at ${x}, ${y} in ${reader}: ${white}`);
          }
          near(underPlates.White(40, 8), 0, 2, `no underlayer beyond the offset in ${reader}`);
          for (const ink of Object.keys(withoutPlates)) {
            assert.ok(underPlates[ink], `a ${ink} plate with the underlayer in ${reader}`);
            for (const [x, y] of [[40, 40], [25, 25], [55, 55], [30, 50], [21, 21], [15, 40], [5, 5]]) {
              near(underPlates[ink](x, y), withoutPlates[ink](x, y), 3,
                `${ink} at ${x}, ${y} as without the underlayer in ${reader}`);
            }
          }
        }
        for (const [reader, screen] of Object.entries(underScreens)) {
          for (const [x, y] of [[40, 40], [30, 50], [50, 30], [15, 40], [5, 5]]) {
            assertPixel(screen.at(x, y), withoutScreens[reader].at(x, y), 2, `on screen at ${x}, ${y} in ${reader}`);
          }
        }
      });
  }
}

// A business card of 85 x 55 mm with 3 mm of bleed in a 72 DPI scene (a
// millimetre 2.83 pixels, the card with its bleed 257.95 x 161.57 pixels)
// and a photo over all of it: the underlayer covers it to the edges of the
// bleed (it stopped a pixel short, 0.35 mm, at the right).
test('the underlayer covers a full-bleed picture to the edges of the bleed', async (t) => {
  if (!TOOLS.every(hasTool)) {
    t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
    return;
  }
  const engine = cpuEngine(t);
  const scene = engine.createScene('VerticalStack');
  engine.setEnum(scene, 'scene/designUnit', 'Millimeter');
  engine.setFloat(scene, 'scene/dpi', 72);
  const stack = engine.getChildren(scene).find((child) => engine.getType(child) === '//velmar.qor/stack');
  const page = engine.create('page');
  engine.setWidth(page, 85);
  engine.setHeight(page, 55);
  engine.appendChild(stack, page);
  engine.setBool(page, 'page/marginEnabled', true);
  for (const side of ['x', 'y', 'z', 'w']) engine.setFloat(page, `page/margin/${side}`, 3);
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(encodePng(64, 64, (x, y) => [60 + x, 120 + y, 180, 255])));
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  addGraphic(engine, page, 'rect', [-3, -3, 91, 61], fill);
  engine.update();
  const dir = tempDir(t);
  const file = path.join(dir, 'card.pdf');
  fs.writeFileSync(file, Buffer.from(await settle(engine, engine.exportToBuffer(page, 'application/pdf',
    { exportPdfWithUnderlayer: true, underlayerSpotColorName: 'White' }), 60000)));
  runTool('qpdf', ['--check', file], { stdio: 'ignore' });
  const { White: white, Cyan: cyan } = platesOf(dir, file);
  assert.ok(white, 'a White plate');
  const { width, height } = white;
  for (const [x, y] of [[width - 1, 100], [width - 1, 500], [500, height - 1], [0, 100], [500, 0],
    [width - 1, height - 1]]) {
    assert.ok(cyan(x, y) > 0, `the picture at ${x}, ${y}`);
    assert.ok(white(x, y) >= 230, `the underlayer at ${x}, ${y} of ${width} x ${height}: ${white(x, y)}`);
  }
});

// Spot colour names in PDF name syntax: every byte outside the regular
// characters (and the escape # itself) as #xx; a NUL, which no PDF name can
// hold, left out. The same for a fill's spot colour and the underlayer's.
const NAMES = [
  { name: '#FF00 #', written: '/#23FF00#20#23' },
  { name: 'a\0b', written: '/ab' },
  { name: 'Weiß', written: '/Wei#C3#9F' },
  { name: '(Foil) [1]/2%', written: '/#28Foil#29#20#5B1#5D#2F2#25' },
  { name: 'Gold_2-a.b', written: '/Gold_2-a.b' },
];

for (const { name, written } of NAMES) {
  test(`the spot colour ${JSON.stringify(name)} is written ${written}`, async (t) => {
    if (!hasTool('qpdf')) {
      t.skip('qpdf is not installed (scripts/setup.sh installs it)');
      return;
    }
    const engine = cpuEngine(t);
    // Neither the spot colour table nor a block's colour takes a name holding
    // U+0000 (a saved document could not keep it): that name reaches the
    // writer as the underlayer's.
    const kept = !name.includes('\0');
    const refused = /holds U\+0000, which a saved document cannot keep/;
    if (kept) engine.setSpotColorCMYK(name, 0, 0.2, 0.8, 0);
    else assert.throws(() => engine.setSpotColorCMYK(name, 0, 0.2, 0.8, 0), refused);
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 100);
    engine.setHeight(page, 80);
    if (!kept) assert.throws(() => solid(engine, spot(name)), refused);
    addGraphic(engine, page, 'rect', [20, 20, 40, 40], solid(engine, kept ? spot(name) : cmyk(0, 0.2, 0.8, 0)));
    engine.update();
    const dir = tempDir(t);
    const underlayer = { exportPdfWithUnderlayer: true, underlayerSpotColorName: name, underlayerOffset: 4 };
    for (const options of kept ? [{ exportPdfWithDeviceCMYK: true }, underlayer] : [underlayer]) {
      const pdf = Buffer.from(await settle(engine, engine.exportToBuffer(page, 'application/pdf', options), 60000));
      const again = Buffer.from(await settle(engine, engine.exportToBuffer(page, 'application/pdf', options), 60000));
      assert.ok(pdf.equals(again), 'the same page gives the same bytes');
      const file = path.join(dir, 'names.pdf');
      fs.writeFileSync(file, pdf);
      runTool('qpdf', ['--check', file], { stdio: 'ignore' });
      const text = pdf.toString('latin1');
      const separations = [...text.matchAll(/\/Separation\s*(\/[^\s/[\]<>()]*)/g)].map((m) => m[1]);
      assert.ok(separations.length > 0 && separations.every((s) => s === written),
        `${JSON.stringify(options)}: ${separations} for ${written}`);
    }
  });
}

// An underlayer export is refused before anything is drawn where the
// underlayer would print in no ink of its own (it printed magenta, 1 0 1
// rg, multiplied over all the artwork) or where tracing a page at the
// render ratio would take more render pixels than the setting allows (a
// ratio of 1e9 took 1.1 GB for a page of 300 pixels).
test('an underlayer without a spot colour name or beyond its pixel budget is refused before drawing', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 100);
  engine.setHeight(page, 80);
  addGraphic(engine, page, 'rect', [20, 20, 40, 40], solid(engine, cmyk(0, 0, 0, 1)));
  engine.update();
  const named = { exportPdfWithUnderlayer: true, underlayerSpotColorName: 'White' };
  const budget = (pixels, ratio, size) => ({ code: 'UTILS.SETTING_LIMIT_EXCEEDED', message: new RegExp(
    `^Render pixels of the underlayer \\(a page of ${size} scene pixels at underlayerRenderRatio ${ratio}\\) ` +
    `${pixels} is above the limit of \\d+ set by "pdfExport/maxUnderlayerPixels"\\.`) });
  const unnamed = { code: 'ENCODE.UNDERLAYER_SPOT_COLOR_NAME_EMPTY',
    message: /^An underlayer prints in a spot colour of its own, and underlayerSpotColorName names none\./ };
  for (const [options, refusal] of [
    [{ exportPdfWithUnderlayer: true }, unnamed],
    [{ exportPdfWithUnderlayer: true, underlayerSpotColorName: '' }, unnamed],
    [{ exportPdfWithUnderlayer: true, exportPdfWithDeviceCMYK: true }, unnamed],
    [{ ...named, underlayerRenderRatio: 1e9 }, budget('9223372036854775807', '1e\\+09', '100 x 80')],
    [{ ...named, underlayerRenderRatio: 1000 }, budget('8000000000', '1000', '100 x 80')],
  ]) {
    for (const block of [page, scene]) {
      await assert.rejects(settle(engine, engine.exportToBuffer(block, 'application/pdf', options), 60000), refusal,
        `${JSON.stringify(options)} of ${block === page ? 'the page' : 'the scene'}`);
    }
  }
  // The page is as it was: no underlayer was left on it.
  assert.equal(engine.getChildren(page).length, 1);
  // Without the underlayer, or in another format, the name is not needed.
  for (const [mime, options] of [['application/pdf', {}], ['image/png', { exportPdfWithUnderlayer: true }]]) {
    const bytes = await settle(engine, engine.exportToBuffer(page, mime, options), 60000);
    assert.ok(bytes.length > 0, mime);
  }
  // The budget is the setting's: lowered below the page's 8,000 pixels it
  // refuses a ratio of 1 and takes one of 0.3 (720 pixels); 0 sets none.
  engine.setSettingInt('pdfExport/maxUnderlayerPixels', 1000);
  await assert.rejects(settle(engine, engine.exportToBuffer(page, 'application/pdf', named), 60000),
    budget('8000', '1', '100 x 80'));
  for (const [limit, ratio] of [[1000, 0.3], [0, 4]]) {
    engine.setSettingInt('pdfExport/maxUnderlayerPixels', limit);
    const bytes = await settle(engine, engine.exportToBuffer(page, 'application/pdf',
      { ...named, underlayerRenderRatio: ratio }), 60000);
    assert.ok(Buffer.from(bytes).includes('/White'), `limit ${limit}, ratio ${ratio}: the underlayer's ink`);
  }
});
