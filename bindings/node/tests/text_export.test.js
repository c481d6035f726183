// A text block built and styled from JavaScript, exported: the PDF carries
// its text, the PNG its two run colours.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor } = require('./support.js');
const { decodePng } = require('./image_files.js');
const { pdfText } = require('./pdf_text.js');

const FONT = 'file:///usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const SANS = { name: 'DejaVu Sans', fonts: [{ uri: FONT, subFamily: 'Book', weight: 'normal', style: 'normal' }] };
const rgb = (x, y, z) => ({ colorSpace: 0, components: { x, y, z, w: 1 }, spotColorName: '', tint: 1, externalReference: '' });

test('a text block styled in two ranges exports its text to PDF and its colours to PNG', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingString('web/localFileDirectories', '/usr/share/fonts/truetype');
  const scene = engine.createScene();
  // Sizes in pixels: in points a new scene's 300 dpi makes 40 pt about
  // 167 pixels, and "Hello World" would wrap into four lines of which the
  // 120-pixel page shows only the first.
  engine.setFontSizeUnit(scene, 'Pixel');
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 400);
  engine.setHeight(page, 120);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setPositionX(block, 10);
  engine.setPositionY(block, 10);
  engine.setWidth(block, 380);
  engine.setHeightMode(block, 'Auto');
  engine.replaceText(block, 'Hello World');
  engine.setFont(block, FONT, SANS);
  engine.setTextFontSize(block, 40);
  engine.setTextColor(block, rgb(1, 0, 0), 0, 5);
  engine.setTextColor(block, rgb(0, 0, 1), 6, 11);
  await waitFor(() => engine.update() || engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, 0).width > 0);
  assert.equal(engine.getTextVisibleLineCount(block), 1);
  assert.ok(engine.getHeight(block) < 100, `the text fits the page: ${engine.getHeight(block)}`);

  const image = decodePng(await engine.exportToBuffer(page, 'image/png'));
  let red = 0;
  let blue = 0;
  for (let y = 0; y < image.height; ++y) {
    for (let x = 0; x < image.width; ++x) {
      const [r, g, b] = image.at(x, y);
      if (r > 200 && g < 60 && b < 60) ++red;
      if (b > 200 && r < 60 && g < 60) ++blue;
    }
  }
  assert.ok(red > 100 && blue > 100, `red ink ${red}, blue ink ${blue}`);

  assert.equal(pdfText(t, await engine.exportToBuffer(page, 'application/pdf')).trim(), 'Hello World');
});
