// Text blocks in exports: their glyphs are drawn in the text's colour.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { mod } = require('./support.js');
const { addGraphic, colorFill, pageOfSize } = require('./blocks_support.js');
const { pageWithTextBlock } = require('./text_support.js');
const { decodePng } = require('./image_files.js');
const { pdfText, skipsWithoutPdfToText } = require('./pdf_text.js');

test('an exported page shows its text block\'s glyphs, and an empty text draws none', async (t) => {
  const { engine, page, block } = await pageWithTextBlock(t, [400, 200],
    { x: 20, y: 20, width: 360, text: 'HELLO', fontSize: 60, laidOutAbove: 20 });

  const darkPixels = async () => {
    const png = decodePng(await engine.exportToBuffer(page, 'image/png'));
    let dark = 0;
    for (let y = 0; y < png.height; y++) {
      for (let x = 0; x < png.width; x++) {
        const [r, g, b, a] = png.at(x, y);
        if (a > 200 && r < 100 && g < 100 && b < 100) dark++;
      }
    }
    return dark;
  };
  const withText = await darkPixels();
  assert.ok(withText > 200, `${withText} dark pixels with text`);

  engine.setString(block, 'text/text', '');
  engine.update();
  assert.equal(await darkPixels(), 0);
});

test('a PDF export keeps a text block\'s text selectable', async (t) => {
  if (skipsWithoutPdfToText(t)) return;
  const { engine, page } = await pageWithTextBlock(t, [400, 200],
    { width: 400, text: 'Selectable façade', fontSize: 8, laidOutAbove: 5 });

  const text = pdfText(t, await engine.exportToBuffer(page, 'application/pdf'));
  assert.equal(text.trim(), 'Selectable façade');
});

// A page with one text block of the string, laid out.
async function pageWithText(t, text, fontSize) {
  const { engine, page } = await pageWithTextBlock(t, [400, 200], { width: 400, text, fontSize, laidOutAbove: 5 });
  // Fallback fonts load on the first updates after the text asks for them.
  for (let i = 0; i < 5; i++) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  return { engine, page };
}

test('scripts the default font lacks draw in fallback fonts, emoji in colour', async (t) => {
  const { engine, page } = await pageWithText(t, 'Ωμέγα العربية हिन्दी 😀', 10);
  const pdf = Buffer.from(await engine.exportToBuffer(page, 'application/pdf')).toString('latin1');
  // The fonts embedded for the Arabic and the Devanagari words.
  assert.match(pdf, /\/FontName \/[A-Z]{6}\+NotoSansArabic-Regular/);
  assert.match(pdf, /\/FontName \/[A-Z]{6}\+NotoSansDevanagari-Regular/);
  // Greek is in the default font itself.
  assert.doesNotMatch(pdf, /NotoSans-Regular/);

  const png = decodePng(await engine.exportToBuffer(page, 'image/png'));
  let yellow = 0;
  for (let y = 0; y < png.height; y++) {
    for (let x = 0; x < png.width; x++) {
      const [r, g, b, a] = png.at(x, y);
      if (a > 200 && r > 200 && g > 150 && b < 100) yellow++;
    }
  }
  assert.ok(yellow > 100, `${yellow} yellow pixels of the grinning face`);
});

test('Han characters, kana and Hangul draw in the CJK fallback font with their text', async (t) => {
  const { engine, page } = await pageWithText(t, '漢字 かな カナ 한글', 10);
  const pdf = Buffer.from(await engine.exportToBuffer(page, 'application/pdf'));
  assert.match(pdf.toString('latin1'), /\/FontName \/[A-Z]{6}\+NotoSansCJKjp-Regular/);
  assert.equal(pdfText(t, pdf).trim(), '漢字 かな カナ 한글');
});

test('allowTextOverhang grows an export to the glyphs beyond a text block\'s frame and to a page\'s overhanging blocks', async (t) => {
  const { engine, page, block } = await pageWithTextBlock(t, [400, 200],
    { x: 20, y: 20, width: 360, text: 'HELLO', fontSize: 12, laidOutAbove: 20 });
  // A frame far lower than its line, which it keeps drawing.
  engine.setBool(block, 'text/clipLinesOutsideOfFrame', false);
  engine.setHeight(block, 10);
  engine.update();

  const cut = decodePng(await engine.exportToBuffer(block, 'image/png'));
  assert.deepEqual([cut.width, cut.height], [360, 10]);
  const whole = decodePng(await engine.exportToBuffer(block, 'image/png', { allowTextOverhang: true }));
  assert.equal(whole.width, 360, 'the frame is wider than the word');
  assert.ok(whole.height > 30, `${whole.height} rows: the capitals' height`);
  let lastInkedRow = -1;
  for (let y = 0; y < whole.height; y++) {
    for (let x = 0; x < whole.width; x++) {
      if (whole.at(x, y)[3] > 128) {
        lastInkedRow = y;
        break;
      }
    }
  }
  assert.ok(lastInkedRow >= whole.height - 2, `the glyphs reach the bottom edge (row ${lastInkedRow})`);

  // A block sticking out of the page on its right widens the page's export.
  addGraphic(engine, page, 'rect', [350, 50, 100, 100], colorFill(engine));
  engine.update();
  const plain = decodePng(await engine.exportToBuffer(page, 'image/png'));
  assert.deepEqual([plain.width, plain.height], [400, 200]);
  const grown = decodePng(await engine.exportToBuffer(page, 'image/png', { allowTextOverhang: true }));
  assert.deepEqual([grown.width, grown.height], [450, 200]);
});

test('a PDF of several pages embeds each font and each picture once and keeps every page\'s text', async (t) => {
  if (skipsWithoutPdfToText(t)) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'export-pages-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const dejavu = '/usr/share/fonts/truetype/dejavu';
  engine.setSettingString('web/localFileDirectories', dejavu);
  // The picture of the image fills: a page of this engine, exported; the
  // fills draw it reduced, at positions between pixels.
  const { page: picturePage } = pageOfSize(engine, [64, 64]);
  addGraphic(engine, picturePage, 'rect', [0, 0, 32, 64], colorFill(engine, [0.9, 0.2, 0.1, 1]));
  fs.writeFileSync(path.join(dir, 'picture.png'), await engine.exportToBuffer(picturePage, 'image/png'));
  const scene = engine.createScene();
  const fonts = ['DejaVuSans.ttf', 'DejaVuSerif.ttf'];
  const texts = [];
  for (let p = 0; p < 3; p++) {
    const page = engine.create('page');
    engine.setWidth(page, 400);
    engine.setHeight(page, 200);
    engine.appendChild(scene, page);
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', `file://${path.join(dir, 'picture.png')}`);
    addGraphic(engine, page, 'rect', [303.5, 103.5, 20, 20], fill);
    fonts.forEach((file, f) => {
      const text = engine.create('text');
      engine.appendChild(page, text);
      engine.setPositionY(text, 10 + 40 * f);
      engine.setWidth(text, 300);
      engine.setHeightMode(text, 'Auto');
      engine.replaceText(text, `Page ${p + 1} in ${file.slice(0, -4)}`);
      const uri = `file://${dejavu}/${file}`;
      engine.setFont(text, uri, { name: file, fonts: [{ uri, subFamily: 'Book', weight: 'normal', style: 'normal' }] });
      engine.setTextFontSize(text, 6);
      texts.push(`Page ${p + 1} in ${file.slice(0, -4)}`);
    });
  }
  const pdf = Buffer.from(await engine.exportToBuffer(scene, 'application/pdf',
    { exportPdfWithHighCompatibility: false }));
  const latin1 = pdf.toString('latin1');
  assert.equal(latin1.match(/\/FontFile2/g)?.length, 2, 'one font file for each of the two fonts');
  assert.equal(latin1.match(/\/Subtype\s*\/Image/g)?.length, 1, 'one picture for the three image fills');
  const shown = pdfText(t, pdf).split(/\s*\n\s*/).filter((line) => line.length > 0);
  for (const text of texts) assert.ok(shown.includes(text), `"${text}" in ${JSON.stringify(shown)}`);
});
