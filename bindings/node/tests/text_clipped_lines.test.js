// "text/hasClippedLines": whether the frame of a text block hides some of
// its laid-out lines.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor, mod } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');
const { decodePng } = require('./image_files.js');

// The bands of rows with ink in an exported picture, top to bottom.
function inkBands(png) {
  const image = decodePng(png);
  const bands = [];
  let open = false;
  for (let y = 0; y < image.height; y++) {
    let ink = false;
    for (let x = 0; x < image.width && !ink; x++) ink = image.at(x, y)[3] > 128;
    if (ink && !open) bands.push(y);
    open = ink;
  }
  return bands;
}

test('hasClippedLines tells whether the frame hides lines', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setWidth(block, 300);
  engine.setHeightMode(block, 'Auto');
  engine.replaceText(block, 'one\ntwo\nthree\nfour\nfive');
  await waitFor(() => engine.getHeight(block) > 0);
  assert.equal(engine.getTextVisibleLineCount(block), 5);
  assert.equal(engine.getBool(block, 'text/hasClippedLines'), false);

  const first = engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, 0).y;
  const last = engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, 4).y;
  engine.setHeightMode(block, 'Absolute');
  engine.setHeight(block, (last - first) / 4 * 2.2);
  engine.update();
  // [clip lines outside the frame, visible lines, hasClippedLines]
  for (const [clip, count, clipped] of [[true, 2, true], [false, 5, false], [true, 2, true]]) {
    engine.setBool(block, 'text/clipLinesOutsideOfFrame', clip);
    engine.update();
    assert.equal(engine.getTextVisibleLineCount(block), count, `clip ${clip}`);
    assert.equal(engine.getBool(block, 'text/hasClippedLines'), clipped, `clip ${clip}`);
  }
  engine.setHeightMode(block, 'Auto');
  engine.update();
  assert.equal(engine.getBool(block, 'text/hasClippedLines'), false);
});

test('hasClippedLines is false for a text block that was never laid out', (t) => {
  const engine = cpuEngine(t);
  const block = engine.create('text');
  engine.replaceText(block, 'one\ntwo');
  assert.equal(engine.getBool(block, 'text/hasClippedLines'), false);
});

test('with an automatic font size the line queries answer for the lines as drawn', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine);
  engine.setFontSizeUnit(scene, 'Pixel');
  // [frame height, lines drawn]: the text shrinks to fit each frame.
  for (const [height, lines] of [[60, 1], [100, 2], [200, 3]]) {
    const block = engine.create('text');
    engine.appendChild(page, block);
    engine.setWidth(block, 400);
    engine.setHeight(block, height);
    engine.replaceText(block, 'Sun moon stars rain wind snow fog hail mist');
    engine.setFloat(block, 'text/fontSize', 60);
    engine.setFloat(block, 'text/lineHeight', 1.6);
    engine.setBool(block, 'text/automaticFontSizeEnabled', true);
    engine.setFloat(block, 'text/minAutomaticFontSize', 1);
    engine.setFloat(block, 'text/maxAutomaticFontSize', 200);
    const png = await mod.pump(engine, engine.exportToBuffer(block, 'image/png'));
    assert.equal(inkBands(png).length, lines, `lines drawn in ${height}`);
    assert.equal(engine.getTextVisibleLineCount(block), lines, `visible lines in ${height}`);
    assert.equal(engine.getBool(block, 'text/hasClippedLines'), false, `clipped lines in ${height}`);
    // Every line lies inside the frame, below the one before.
    const frame = [engine.getGlobalBoundingBoxY(block), engine.getGlobalBoundingBoxHeight(block)];
    let above = -Infinity;
    for (let i = 0; i < lines; i++) {
      const { y, height: h } = engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, i);
      assert.ok(y >= frame[0] - 0.5 && y + h <= frame[0] + frame[1] + 0.5, `line ${i} of ${height}: ${y} + ${h}`);
      assert.ok(y > above, `line ${i} of ${height} below the one before`);
      above = y;
    }
    // The fit is a scale of the drawn text: the stored size stays.
    assert.deepEqual(engine.getTextFontSizes(block), [60]);
    engine.destroy(block);
  }
});

