// How text blocks look in exports: the drop shadow beside the glyphs in a
// PNG and, in a PDF, as a picture that does not repeat the text; colour
// masking of a text block's background; translucent text knocking out its
// background box.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageWithTextBlock } = require('./text_support.js');
const { decodePng } = require('./image_files.js');
const { hasPdfToText, pdfText, skipsWithoutPdfToText } = require('./pdf_text.js');

const red = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 }, spotColorName: '', tint: 1, externalReference: '' };

// Design units are pixels at 300 dpi: 12 pt type is 50 pixels tall.
async function pageWithShadowedText(t) {
  const { engine, page, block } = await pageWithTextBlock(t, [400, 200],
    { x: 20, y: 20, width: 360, text: 'HELLO', fontSize: 12, laidOutAbove: 20 });
  engine.setDropShadowColor(block, red);
  engine.setDropShadowOffsetX(block, 12);
  engine.setDropShadowOffsetY(block, 0);
  engine.setDropShadowBlurRadiusX(block, 0);
  engine.setDropShadowBlurRadiusY(block, 0);
  return { engine, page, block };
}

test('an exported text shadow lies its offset to the right of the glyphs', async (t) => {
  const { engine, page, block } = await pageWithShadowedText(t);
  const plain = decodePng(await engine.exportToBuffer(page, 'image/png'));
  engine.setDropShadowEnabled(block, true);
  engine.update();
  const shadowed = decodePng(await engine.exportToBuffer(page, 'image/png'));
  assert.equal(shadowed.width, plain.width);
  const dark = (png, x, y) => {
    const [r, g, b, a] = png.at(x, y);
    return a > 200 && r < 100 && g < 100 && b < 100;
  };
  let red = 0;
  let misplaced = 0;
  let glyphs = 0;
  let lostGlyphs = 0;
  for (let y = 0; y < shadowed.height; y++) {
    for (let x = 0; x < shadowed.width; x++) {
      const [r, g, b, a] = shadowed.at(x, y);
      if (a > 200 && r > 200 && g < 60 && b < 60) {
        red++;
        if (x < 12 || !dark(plain, x - 12, y)) misplaced++;
      }
      if (dark(plain, x, y)) {
        glyphs++;
        if (!dark(shadowed, x, y)) lostGlyphs++;
      }
    }
  }
  assert.ok(red > 200, `${red} shadow pixels`);
  assert.equal(misplaced, 0);
  assert.ok(glyphs > 200);
  assert.equal(lostGlyphs, 0, 'the glyphs stay on top of their shadow');
});

test('a PDF export draws the text shadow as a picture and keeps the text once', async (t) => {
  if (skipsWithoutPdfToText(t)) return;
  const { engine, page, block } = await pageWithShadowedText(t);
  engine.setDropShadowEnabled(block, true);
  engine.update();
  const pdf = Buffer.from(await engine.exportToBuffer(page, 'application/pdf'));
  assert.match(pdf.toString('latin1'), /\/Subtype \/Image/);
  assert.equal(pdfText(t, pdf).trim(), 'HELLO');
});

test('a colour-mask export whites out a text block\'s background of the mask colour, with hard edges', async (t) => {
  const { engine, page, block } = await pageWithTextBlock(t, [300, 120],
    { x: 20, y: 20, width: 260, text: 'Masked', fontSize: 12, laidOutAbove: 20 });
  engine.setTextColor(block, { colorSpace: 0, components: { x: 0, y: 0, z: 1, w: 1 }, spotColorName: '', tint: 1, externalReference: '' });
  engine.setBool(block, 'backgroundColor/enabled', true);
  engine.setColor(block, 'backgroundColor/color', red);
  engine.update();
  const [imageBytes, maskBytes] = await engine.exportWithColorMaskToBuffer(page, 'image/png', 1, 0, 0, {});
  const image = decodePng(imageBytes);
  const mask = decodePng(maskBytes);
  const [left, top] = [20, 20];
  const [right, bottom] = [left + engine.getWidth(block), top + engine.getHeight(block)];
  let white = 0;
  let blue = 0;
  let blended = 0;
  let masked = 0;
  for (let y = Math.ceil(top) + 1; y < Math.floor(bottom) - 1; y++) {
    for (let x = Math.ceil(left) + 1; x < Math.floor(right) - 1; x++) {
      const [r, g, b] = image.at(x, y);
      if (r === 255 && g === 255 && b === 255) white++;
      else if (r === 0 && g === 0 && b === 255) blue++;
      else blended++;
      const [mr, mg, mb] = mask.at(x, y);
      if (mr === 255 && mg === 0 && mb === 0) masked++;
    }
  }
  assert.ok(white > 1000, `${white} white pixels of the box`);
  assert.ok(blue > 200, `${blue} pixels of the glyphs`);
  assert.equal(blended, 0, 'no antialiased glyph edges on the masked box');
  assert.ok(masked > 1000, `${masked} pixels of the mask colour in the mask`);
});

test('translucent text shows the page through its background box, in PNG and in a PDF that keeps the text', async (t) => {
  const { engine, page, block } = await pageWithTextBlock(t, [300, 120],
    { x: 20, y: 20, width: 260, text: 'Knockout', fontSize: 12, laidOutAbove: 20 });
  engine.setFillSolidColor(block, { r: 0, g: 0, b: 1, a: 0.5 });
  engine.setBool(block, 'backgroundColor/enabled', true);
  engine.setColor(block, 'backgroundColor/color',
    { colorSpace: 0, components: { x: 0, y: 1, z: 0, w: 1 }, spotColorName: '', tint: 1, externalReference: '' });
  engine.update();

  const png = decodePng(await engine.exportToBuffer(page, 'image/png'));
  let overPage = 0;
  let overBox = 0;
  for (let y = 0; y < png.height; y++) {
    for (let x = 0; x < png.width; x++) {
      const [r, g, b] = png.at(x, y);
      if (Math.abs(r - 128) < 6 && Math.abs(g - 128) < 6 && b > 250) overPage++;  // half blue over white
      if (r < 6 && Math.abs(g - 128) < 6 && Math.abs(b - 128) < 6) overBox++;    // half blue over green
    }
  }
  assert.ok(overPage > 200, `${overPage} glyph pixels showing the page`);
  assert.equal(overBox, 0);

  if (!hasPdfToText()) return;
  assert.equal(pdfText(t, await engine.exportToBuffer(page, 'application/pdf')).trim(), 'Knockout');
});
