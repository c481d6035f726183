// What exports show of a block's content: image fills loaded from a file,
// and effects on the fill. (Animations at a playback time are checked in the
// facade's tests: durations cannot be set from here yet.)
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { cpuEngine, mod } = require('./support.js');
const { addGraphic, colorFill, pageWithGraphic } = require('./blocks_support.js');
const { decodePng, encodePng, assertPixel } = require('./image_files.js');

// A 100 × 50 page with a 40 × 20 graphic at (40, 10) filled by `fill`.
function graphicOnPage(engine, fill) {
  return pageWithGraphic(engine, [100, 50], 'rect', [40, 10, 40, 20], fill);
}

async function exportPng(engine, block) {
  return decodePng(await engine.exportToBuffer(block, 'image/png'));
}

test('an image fill exports the picture of its file, and a file that does not load cancels the export', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'export-content-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // Left half red, right half blue.
  const picture = path.join(dir, 'picture.png');
  fs.writeFileSync(picture, encodePng(4, 2, (x) => (x < 2 ? [255, 0, 0, 255] : [0, 0, 255, 255])));
  // Local files load only from below the engine's base path.
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', `file://${picture}`);
  const { page, graphic } = graphicOnPage(engine, fill);
  const image = await exportPng(engine, page);
  assertPixel(image.at(45, 20), [255, 0, 0, 255], 2, 'left half of the picture');
  assertPixel(image.at(75, 20), [0, 0, 255, 255], 2, 'right half of the picture');
  assertPixel(image.at(10, 20), [255, 255, 255, 255], 0, 'page outside the graphic');

  engine.setString(fill, 'fill/image/imageFileURI', `file://${path.join(dir, 'missing.png')}`);
  await assert.rejects(engine.exportToBuffer(graphic, 'image/png'), (error) => {
    assert.match(error.message, /^The export was cancelled due to block \d+ having an error/);
    return true;
  });
});

test('an adjustments effect makes the exported fill brighter', async (t) => {
  const engine = cpuEngine(t);
  const { graphic } = graphicOnPage(engine, colorFill(engine, [0.4, 0.2, 0.2, 1]));
  const before = (await exportPng(engine, graphic)).at(20, 10);
  const effect = engine.createEffect('adjustments');
  engine.setFloat(effect, 'effect/adjustments/brightness', 0.3);
  engine.appendEffect(graphic, effect);
  const after = (await exportPng(engine, graphic)).at(20, 10);
  assert.ok(after[0] > before[0] + 25 && after[1] > before[1] + 25, `brighter: ${before} → ${after}`);
  assert.equal(after[3], 255);
});

test('an adjustments effect makes an exported image fill brighter', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'export-content-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // A dull red picture: 0.4, 0.2, 0.2.
  const picture = path.join(dir, 'dull.png');
  fs.writeFileSync(picture, encodePng(4, 2, () => [102, 51, 51, 255]));
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', `file://${picture}`);
  const { graphic } = graphicOnPage(engine, fill);
  const before = (await exportPng(engine, graphic)).at(20, 10);
  assertPixel(before, [102, 51, 51, 255], 2, 'the picture as it is');
  const effect = engine.createEffect('adjustments');
  engine.setFloat(effect, 'effect/adjustments/brightness', 0.3);
  engine.appendEffect(graphic, effect);
  const after = (await exportPng(engine, graphic)).at(20, 10);
  // Brightness adds 0.3 (76.5 of 255) to red, green and blue.
  assertPixel(after, [179, 128, 128, 255], 3, `brighter: ${before} → ${after}`);
});

test('an image or font the engine may not read fails the export as a file that could not be fetched', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'export-content-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const picture = path.join(dir, 'picture.png');
  fs.writeFileSync(picture, encodePng(2, 2, () => [255, 0, 0, 255]));
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const dejavu = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
  const outside = 'outside the folders the engine may read ("basePath" and "web/localFileDirectories")';
  const images = [['gopher://example.test/a.png', 'no loader reads "gopher" URIs'],
    ['ftp://example.test/a.png', 'no loader reads "ftp" URIs'],
    ['data:image/png;base64,iVBORw0KGgo=', 'no loader reads "data" URIs'],
    ['file:///etc/hostname', outside]];
  const { page } = graphicOnPage(engine, colorFill(engine, [0, 0, 1, 1]));
  for (const [uri, reason] of images) {
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', uri);
    const graphic = addGraphic(engine, page, 'rect', [0, 0, 20, 20], fill);
    await assert.rejects(engine.exportToBuffer(graphic, 'image/png'), (error) => {
      assert.ok(error.message.endsWith(`having an error: FILE_FETCH_FAILED: ${reason} (${uri})\n`), error.message);
      return true;
    });
    assert.deepEqual(engine.getState(graphic), { type: 'Error', errorType: 'FileFetch' }, uri);
    engine.destroy(graphic);
  }
  // A scheme is the same in capitals: the picture below the base path loads.
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', `FILE://${picture}`);
  const readable = addGraphic(engine, page, 'rect', [0, 0, 20, 20], fill);
  assertPixel((await exportPng(engine, readable)).at(10, 10), [255, 0, 0, 255], 2, 'FILE://');
  // A font outside the engine's folders, and one of a scheme no loader serves
  // (whose failure the resources do not keep, so its error cannot say why).
  for (const [name, uri, reason] of [['Outside', `file://${dejavu}`, `: ${outside}`],
    ['Gopher', `gopher://example.test${dejavu}`, '']]) {
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.replaceText(text, 'Hello');
    engine.setFont(text, uri, { name, fonts: [{ uri, subFamily: 'Book', weight: 'normal', style: 'normal' }] });
    await assert.rejects(engine.exportToBuffer(text, 'image/png'), (error) => {
      assert.ok(error.message.endsWith(`having an error: FILE_FETCH_FAILED${reason} (${uri})\n`), error.message);
      return true;
    });
  }
});
