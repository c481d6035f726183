// Text blocks holding seeded hard strings (text_hard_strings.js): what is
// set reads back, a saved scene loads into another engine with the same
// text and layout, undoing and redoing styled edits gives each recorded
// document, and the PDF and SVG exports pass strict readers, keep the text
// in order and draw as the PNG does.
//
// Test seconds: 38
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine, sceneStructure } = require('./support.js');
const { settle } = require('./media_engine.js');
const { generator } = require('./history_walk.js');
const { decodePng, readPpm } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { tempDir } = require('./pdf_plates.js');
const { runTool } = require('./run_tool.js');
const { hardStrings } = require('./text_hard_strings.js');
const { pageOfSize } = require('./blocks_support.js');

const SEEDS = [1, 2];
const TOOLS = ['qpdf', 'pdftotext', 'gs', 'xmllint', 'rsvg-convert'];

// A page 1000 wide holding one text block of automatic height in 6 pt
// type; once laid out (an export of its pixels, unencoded, waits for that)
// the page is as high as the text, so that every line is drawn.
async function pageOfText(engine, text) {
  const { scene, page } = pageOfSize(engine, [1000, 100]);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setWidth(block, 1000);
  engine.setHeightMode(block, 'Auto');
  engine.setFloat(block, 'text/fontSize', 6);
  engine.setString(block, 'text/text', text);
  await settle(engine, engine.exportToBuffer(page, 'application/octet-stream'), 60000);
  engine.setHeight(page, Math.ceil(engine.getHeight(block)) + 10);
  engine.update();
  return { scene, page, block };
}

const linesOf = (engine, block) =>
  Array.from({ length: engine.getTextVisibleLineCount(block) }, (_, i) => engine.getTextVisibleLineContent(block, i));

test('hard strings read back as set, and their scene loads into another engine with the same text and lines', async (t) => {
  const engine = cpuEngine(t);
  const other = cpuEngine(t);
  for (const seed of SEEDS) {
    for (const [name, text] of Object.entries(hardStrings(seed))) {
      const label = `${name} of seed ${seed}`;
      const { scene, block } = await pageOfText(engine, text);
      // Each lone surrogate is kept as U+FFFD.
      assert.equal(engine.getString(block, 'text/text'), text.toWellFormed(), `${label}: read back`);
      const saved = await settle(engine, engine.saveSceneToString(scene));
      const loaded = await settle(other, other.loadSceneFromString(saved));
      other.update();
      const [again] = other.findByType('text');
      assert.equal(other.getString(again, 'text/text'), text.toWellFormed(), `${label}: loaded`);
      assert.deepEqual(linesOf(other, again), linesOf(engine, block), `${label}: the lines`);
      assert.equal(other.getHeight(again), engine.getHeight(block), `${label}: the height`);
      const resaved = await settle(other, other.saveSceneToString(loaded));
      assert.deepEqual(sceneStructure(resaved), sceneStructure(saved), `${label}: saved again`);
      assert.equal(await settle(other, other.saveSceneToString(loaded)), resaved, `${label}: a second save`);
      engine.destroy(scene);
    }
  }
});

test('every drawn line of a hard string has a box, an empty line an empty box where it starts on its baseline', async (t) => {
  const engine = cpuEngine(t);
  for (const [name, text] of Object.entries(hardStrings(7))) {
    const { scene, block } = await pageOfText(engine, text);
    for (let line = 0; line < engine.getTextVisibleLineCount(block); line++) {
      const box = engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, line);
      assert.ok(Object.values(box).every(Number.isFinite), `${name}, line ${line}: ${JSON.stringify(box)}`);
    }
    engine.destroy(scene);
  }
  // [alignment, where an empty line starts in a block 1000 wide]
  for (const [alignment, x] of [['Left', 0], ['Center', 500], ['Right', 1000]]) {
    const { scene, block } = await pageOfText(engine, 'abc\n\nabc\n');
    engine.setTextHorizontalAlignment(block, alignment);
    engine.update();
    const boxes = [0, 1, 2, 3].map((line) => engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, line));
    const bottom = (box) => box.y + box.height;
    for (const line of [1, 3]) {
      assert.deepEqual([boxes[line].x, boxes[line].width, boxes[line].height], [x, 0, 0], `${alignment}, line ${line}`);
      // Lines of one font lie their line height apart, baseline to baseline.
      const step = bottom(boxes[2]) - bottom(boxes[0]);
      assert.ok(Math.abs(boxes[line].y - (bottom(boxes[0]) + ((line * step) / 2))) < step / 20,
        `${alignment}, line ${line}: at ${boxes[line].y}, lines ${step} apart from ${bottom(boxes[0])}`);
    }
    engine.destroy(scene);
  }
});

test('every line and paragraph separator breaks the line as a line feed does and draws nothing itself', async (t) => {
  const engine = cpuEngine(t);
  const drawn = async (text) => {
    const { scene, page, block } = await pageOfText(engine, text);
    engine.setHeight(page, 200);
    engine.update();
    const png = Buffer.from(await settle(engine, engine.exportToBuffer(page, 'image/png')));
    const lines = linesOf(engine, block);
    engine.destroy(scene);
    return { png: decodePng(png), lines };
  };
  const want = await drawn('a\nb');
  for (const separator of ['\r\n', '\r', '\v', '\f', '\u2028', '\u2029']) {
    const got = await drawn(`a${separator}b`);
    const label = JSON.stringify(separator);
    // The separator is no displayed text of its line.
    assert.deepEqual(got.lines, ['a', 'b'], `${label}: the lines`);
    let off = 0;
    for (let y = 0; y < want.png.height; y++) {
      for (let x = 0; x < want.png.width; x++) if (want.png.at(x, y).some((v, c) => v !== got.png.at(x, y)[c])) off++;
    }
    assert.equal(off, 0, `${label}: pixels unlike those of a line feed`);
  }
});

// The ink a pixel adds to its cell of 16 × 16 pixels (255 less the grey,
// over white), by its alpha and the sum of its colour samples: the same
// values a pixel's own sum gives, made once.
const CELL = 16;
let inkTable;
function inkOfPixels() {
  if (!inkTable) {
    inkTable = new Float64Array(256 * 766);
    for (let a = 0; a < 256; a++) {
      for (let samples = 0; samples < 766; samples++) {
        const grey = ((samples / 3) * a) / 255 + 255 * (1 - a / 255);
        inkTable[a * 766 + samples] = (255 - grey) / (CELL * CELL);
      }
    }
  }
  return inkTable;
}

// Inks per cell of 16 × 16 pixels, each cell's pixels added row by row in
// the order they lie.
function inkCells(png) {
  const ink = inkOfPixels();
  const columns = Math.floor(png.width / CELL);
  const cells = new Float64Array(columns * Math.floor(png.height / CELL));
  const { rgba, width } = png;
  for (let y = 0; y < cells.length / columns * CELL; y++) {
    const row = Math.floor(y / CELL) * columns;
    for (let column = 0; column < columns; column++) {
      let sum = cells[row + column];
      for (let i = (y * width + column * CELL) * 4, end = i + CELL * 4; i < end; i += 4) {
        sum += ink[rgba[i + 3] * 766 + rgba[i] + rgba[i + 1] + rgba[i + 2]];
      }
      cells[row + column] = sum;
    }
  }
  return cells;
}

// How far `drawn` lies from the PNG export, whose inkCells are `want`: the
// sum of the cells' ink differences over the PNG's ink (antialiasing alone
// gives a few hundredths).
function inkDifference(png, want, drawn) {
  assert.deepEqual([drawn.width, drawn.height], [png.width, png.height], 'the size');
  const seen = inkCells(drawn);
  let difference = 0;
  let ink = 0;
  for (let i = 0; i < want.length; i++) {
    difference += Math.abs(want[i] - seen[i]);
    ink += want[i];
  }
  return difference / Math.max(ink, 1);
}

// The characters pdftotext gives for the text, in order, without white
// space, controls and invisible format characters; a noncharacter as
// U+FFFD.
const extracted = (text) => [...text.toWellFormed()]
  .map((c) => ((c.codePointAt(0) & 0xfffe) === 0xfffe || (c >= '\uFDD0' && c <= '\uFDEF') ? '\uFFFD' : c))
  .join('').replace(/[\s\p{Cc}\u00AD\u200B-\u200F\u202A-\u202E\u2066-\u2069\uFEFF]/gu, '');

// Scripts whose text poppler gives back in order as it was written (not
// emoji, which go in as pictures, nor right-to-left text, which it gives in
// its own order).
const IN_ORDER = new Set(['one word', 'paragraphs', 'deep marks', 'many marks', 'cjk', 'thai', 'odd code points', 'controls']);

test('hard strings export to a PDF and an SVG that strict readers pass, with the text in order, drawn as the PNG', async (t) => {
  if (!TOOLS.every(hasTool)) {
    t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
    return;
  }
  const engine = cpuEngine(t);
  const dir = tempDir(t);
  for (const seed of SEEDS) {
    // Each string's label, the size of its PNG, the PNG's cells and its PDF,
    // for Ghostscript's one run over all of the seed's PDFs.
    const drawn = [];
    for (const [i, [name, text]] of Object.entries(hardStrings(seed)).entries()) {
      const label = `${name} of seed ${seed}`;
      const { scene, page } = await pageOfText(engine, text);
      const exported = async (mime) => Buffer.from(await settle(engine, engine.exportToBuffer(page, mime), 60000));
      const png = decodePng(await exported('image/png'));
      const file = (extension) => path.join(dir, `${seed}-${i}.${extension}`);
      fs.writeFileSync(file('pdf'), await exported('application/pdf'));
      fs.writeFileSync(file('svg'), await exported('image/svg+xml'));
      runTool('qpdf', ['--check', file('pdf')], { stdio: 'pipe' });
      runTool('xmllint', ['--noout', file('svg')], { stdio: 'pipe' });
      if (IN_ORDER.has(name)) {
        const read = runTool('pdftotext', [file('pdf'), '-'], { encoding: 'utf8' });
        assert.equal(extracted(read), extracted(text), `${label}: the PDF's text`);
      }
      runTool('rsvg-convert', ['-b', 'white', '-o', file('rsvg.png'), file('svg')], { stdio: 'pipe' });
      // The PNG's cells once, for both readers.
      const want = inkCells(png);
      const byLibrsvg = inkDifference(png, want, decodePng(fs.readFileSync(file('rsvg.png'))));
      assert.ok(byLibrsvg < 0.05, `${label}: librsvg draws the SVG ${byLibrsvg} off the PNG`);
      drawn.push({ label, size: { width: png.width, height: png.height }, want, pdf: file('pdf') });
      engine.destroy(scene);
    }
    // Ghostscript's pixels as they lie (PPM): a PNG would only add its
    // compression and our decoding of it. One run draws every PDF of the
    // seed, each of one page, to the PPM of its page's number: a run's start
    // took about as long as drawing a small page.
    const ppm = (page) => path.join(dir, `${seed}-gs-${page}.ppm`);
    runTool('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=ppmraw', '-r300', '-dTextAlphaBits=4',
      '-dGraphicsAlphaBits=4', `-sOutputFile=${ppm('%d')}`, ...drawn.map(({ pdf }) => pdf)], { stdio: 'pipe' });
    assert.ok(!fs.existsSync(ppm(drawn.length + 1)), `seed ${seed}: Ghostscript draws one page of each PDF`);
    for (const [i, { label, size, want }] of drawn.entries()) {
      const byGhostscript = inkDifference(size, want, readPpm(fs.readFileSync(ppm(i + 1))));
      fs.rmSync(ppm(i + 1));
      assert.ok(byGhostscript < 0.15, `${label}: Ghostscript draws the PDF ${byGhostscript} off the PNG`);
    }
  }
});

// Random range edits of every kind on the string: colours, sizes,
// spacings, cases, decorations, and text replaced and removed.
function styleEdits(engine, block, random) {
  const segmenter = new Intl.Segmenter();
  const graphemes = () => {
    let count = 0;
    for (const _ of segmenter.segment(engine.getString(block, 'text/text'))) count++;
    return count;
  };
  const choose = (list) => list[Math.floor(random() * list.length)];
  const edits = [
    (from, to) => engine.setTextColor(block, { components: { x: random(), y: random(), z: random(), w: 1 } }, from, to),
    (from, to) => engine.setTextFontSize(block, 4 + Math.floor(random() * 10), from, to),
    (from, to) => engine.setTextKerning(block, Math.round((random() - 0.5) * 40) / 100, from, to),
    (from, to) => engine.setTextCase(block, choose(['Normal', 'Uppercase', 'Lowercase', 'Titlecase']), from, to),
    (from, to) => engine.setTextDecoration(block, { lines: choose([['Underline'], ['Strikethrough'], ['Overline'], []]) },
      from, to),
    (from, to) => engine.toggleTextDecorationUnderline(block, from, to),
    (from, to) => engine.replaceText(block, choose(['x', '👍🏽', 'ש', '\u0301', '\n']), from, to),
    (from, to) => engine.removeText(block, from, to),
  ];
  return (count) => {
    let length = graphemes();
    for (let i = 0; i < count; i++) {
      const from = Math.floor(random() * length);
      const to = Math.min(length, from + 1 + Math.floor(random() * 40));
      const edit = Math.floor(random() * edits.length);
      edits[edit](from, to);
      if (edit >= 6) length = graphemes();
    }
  };
}

test('undoing every styled edit of a hard string and redoing them gives each recorded document', async (t) => {
  const engine = cpuEngine(t);
  const other = cpuEngine(t);
  const text = (document) => {
    const { elements } = sceneStructure(document);
    const block = Object.values(elements).find((element) => element.id === '//velmar.qor/text');
    return { text: block.text, runs: block.textRuns, paragraphs: block.paragraphOverrides };
  };
  for (const [seed, name] of [[3, 'bidi'], [4, 'emoji'], [5, 'many marks'], [6, 'controls']]) {
    const label = `${name} of seed ${seed}`;
    const { scene, block } = await pageOfText(engine, hardStrings(seed)[name]);
    const edit = styleEdits(engine, block, generator(seed));
    const documents = [];
    for (let step = 0; step < 6; step++) {
      edit(100);
      engine.addUndoStep();
      engine.update();
      documents.push(await settle(engine, engine.saveSceneToString(scene)));
    }
    for (let step = documents.length - 2; step >= 0; step--) {
      engine.undo();
      assert.deepEqual(text(await settle(engine, engine.saveSceneToString(scene))), text(documents[step]),
        `${label}: undone to step ${step}`);
    }
    for (let step = 1; step < documents.length; step++) {
      engine.redo();
      assert.deepEqual(text(await settle(engine, engine.saveSceneToString(scene))), text(documents[step]),
        `${label}: redone to step ${step}`);
    }
    // The last step as a load of its document lays out the same lines.
    await settle(other, other.loadSceneFromString(documents.at(-1)));
    other.update();
    engine.update();
    assert.deepEqual(linesOf(other, other.findByType('text')[0]), linesOf(engine, block), `${label}: loaded`);
    engine.destroy(scene);
  }
});
