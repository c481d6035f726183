// The documents of exports and saves, read by strict outside readers over
// seeded scenes: PDF documents of one page and of scenes of several (every
// PDF option, texts in several scripts, pictures, spot colours) checked by
// qpdf, SVG documents of pages and blocks read by xmllint, and scene and
// block archives, written in memory and by the archival service, tested by
// unzip.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { cpuEngine } = require('./support.js');
const { settle } = require('./media_engine.js');
const { generator } = require('./history_walk.js');
const { readZipEntries } = require('./zip_files.js');
const { addGraphic } = require('./blocks_support.js');
const { seededPage, addSeededContent, randomSize } = require('./seeded_pages.js');
const { skipWithoutTools, StrictReading, checkPdf, checkZip } = require('./strict_readers.js');

const SEED = Number(process.env.VANTOR_STRICT_SEED ?? 96);

// Texts of several scripts and of the characters that markup and PDF
// strings escape.
const TEXTS = ['', 'Hello, world', '<a href="x">&amp;</a> ]]> \'quoted\' (paren) \\back', 'Grüße – naïve café',
  'Здравствуй мир', 'مرحبا بالعالم', '你好，世界 こんにちは 안녕하세요', '👩‍🚀 🎉 ✔︎', 'tab\there\nnew line'];

// Block names, which a PDF carries as its title: the texts, and strings
// that a PDF string must escape or encode.
const NAMES = [...TEXTS, '(unbalanced', 'close) (open', 'ctrl \u0001\u0007\r', ')'.repeat(40), '%PDF-1.4 endobj >> <<'];

const pick = (random, list) => list[Math.floor(random() * list.length)];

// A scene of `pages` seeded pages (sides from `smallest` to `largest`; the
// first of `first` when given), each with a text and some with a picture;
// one page is hidden when `hidden`.
function seededScene(engine, random, pages, [smallest, largest], { hidden = false, first } = {}) {
  const size = first ?? randomSize(random, smallest, largest);
  const { scene, page } = seededPage(engine, random, size, { text: pick(random, TEXTS), image: random() < 0.5 });
  const all = [page];
  for (let i = 1; i < pages; i += 1) {
    const next = engine.create('page');
    engine.appendChild(scene, next);
    const nextSize = randomSize(random, smallest, largest);
    engine.setWidth(next, nextSize[0]);
    engine.setHeight(next, nextSize[1]);
    addSeededContent(engine, random, next, nextSize, { text: pick(random, TEXTS), image: random() < 0.5 });
    all.push(next);
  }
  if (hidden && pages > 1) engine.setVisible(all[pages - 1], false);
  engine.update();
  return { scene, pages: all, size };
}

const exported = (engine, block, mime, options = {}) => settle(engine, engine.exportToBuffer(block, mime, options), 60000);

test('PDF exports of pages and scenes, with every PDF option, pass qpdf --check', async (t) => {
  if (skipWithoutTools(t, ['qpdf'])) return;
  const engine = cpuEngine(t);
  engine.setSpotColorRGB('White', 1, 1, 1);
  engine.setSpotColorCMYK('Gold', 0, 0.25, 0.9, 0.1);
  const random = generator(SEED + 10);
  const optionSets = [
    {},
    { exportPdfWithHighCompatibility: false },
    { exportPdfWithDeviceCMYK: true },
    { exportPdfWithUnderlayer: true, underlayerSpotColorName: 'White', underlayerOffset: 4 },
    { exportPdfWithHighCompatibility: false, exportPdfWithDeviceCMYK: true, exportPdfWithUnderlayer: true,
      underlayerSpotColorName: 'Gold', underlayerOffset: -2 },
    { allowTextOverhang: true },
  ];
  for (const [i, options] of optionSets.entries()) {
    const pages = 1 + (i % 3);
    // The last case has the largest page.
    const first = i === optionSets.length - 1 ? [2000, 2000] : undefined;
    // Sides of 3 pixels and more: at the scene's 300 DPI a side of 2 pixels
    // is less than half a point, which the export refuses as a size of 0.
    const { scene, pages: blocks } = seededScene(engine, random, pages, [3, 600], { hidden: i === 2, first });
    // A spot-coloured graphic on the first page.
    const spot = engine.createFill('color');
    engine.setColor(spot, 'fill/color/value', { colorSpace: 2, spotColorName: pick(random, ['White', 'Gold']), tint: random() });
    addGraphic(engine, blocks[0], 'ellipse', [0, 0, engine.getWidth(blocks[0]) / 2, engine.getHeight(blocks[0]) / 2], spot);
    engine.setName(blocks[0], pick(random, NAMES));
    engine.setName(scene, pick(random, NAMES));
    engine.update();
    const label = `seed ${SEED + 10}, case ${i}: ${pages} page(s), ${JSON.stringify(options)}`;
    checkPdf(`${label}, the first page`, await exported(engine, blocks[0], 'application/pdf', options), { pages: 1 });
    const visible = i === 2 && pages > 1 ? pages - 1 : pages;
    checkPdf(`${label}, the scene`, await exported(engine, scene, 'application/pdf', options), { pages: visible });
  }
});

test('SVG exports of pages and of blocks are well-formed XML of their size', async (t) => {
  if (skipWithoutTools(t, ['xmllint'])) return;
  const engine = cpuEngine(t);
  const random = generator(SEED + 11);
  const reading = new StrictReading();
  for (let i = 0; i < 8; i += 1) {
    const { pages: [page], size } = seededScene(engine, random, 1, [1, 400], { first: i === 7 ? [2000, 2000] : undefined });
    const label = `seed ${SEED + 11}, case ${i}: ${size.join(' × ')}`;
    reading.svg(`${label}, the page`, await exported(engine, page, 'image/svg+xml'), { width: size[0], height: size[1] });
    // A graphic and the text (their strokes and glyphs may reach past their
    // frames).
    const children = engine.getChildren(page);
    for (const block of [children[0], children[children.length - 1]]) {
      if (Math.min(engine.getGlobalBoundingBoxWidth(block), engine.getGlobalBoundingBoxHeight(block)) < 1) continue;
      reading.svg(`${label}, block ${block} (${engine.getType(block)})`, await exported(engine, block, 'image/svg+xml'));
    }
  }
  reading.finish();
});

const FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

test('scene and block archives, in memory and from the archival service, pass unzip -t', async (t) => {
  if (skipWithoutTools(t, ['unzip'])) return;
  const engine = cpuEngine(t);
  const random = generator(SEED + 12);
  for (const service of [false, true]) {
    engine.setSettingBool('features/fileSystemUsageEnabled', service);
    for (let i = 0; i < 3; i += 1) {
      const { scene, pages } = seededScene(engine, random, 1 + i, [1, 200]);
      if (i > 0) {
        // A text in a font held in a buffer, so that the archive carries it.
        const font = engine.createBuffer();
        engine.setBufferData(font, 0, new Uint8Array(fs.readFileSync(FONT)));
        const text = engine.create('text');
        engine.appendChild(pages[0], text);
        engine.replaceText(text, pick(random, TEXTS.slice(1)));
        engine.setFont(text, font, { name: 'Archived Sans', fonts: [{ uri: font, subFamily: 'Book', weight: 'normal', style: 'normal' }] });
        engine.update();
      }
      const label = `seed ${SEED + 12}, ${service ? 'archival service' : 'in memory'}, case ${i}`;
      for (const [what, archive] of [['scene', await settle(engine, engine.saveSceneToArchive(scene))],
        ['blocks', await settle(engine, engine.saveBlocksToArchive(pages))]]) {
        const names = checkZip(`${label}: ${what} archive`, archive);
        assert.deepEqual(names, readZipEntries(archive).map((entry) => entry.name), `${label}: ${what} archive entries`);
        assert.equal(names[0], `${what}.${what}`, `${label}: ${what} archive: the document first`);
      }
    }
  }
});
