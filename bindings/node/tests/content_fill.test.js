// Content fill modes drawn: a square picture or video in a 16:9 frame is cut
// at the top and bottom in Cover, sits between bands of the page in Contain
// and is squashed in Crop, whether the mode was set before the media loaded,
// after it, or by an asset application; the crop values read back are the
// ones drawn, and a new frame size fits the content again. An image fill
// with only a source set draws the source that fits the drawn size.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pageOfSize, addGraphic, colorFill } = require('./blocks_support.js');
const { decodePng, encodePng } = require('./image_files.js');
const { dir, greyVideo } = require('./media_files.js');
const { cpuEngine, settle } = require('./media_engine.js');

const RED = [255, 0, 0, 255];
const GREEN = [0, 255, 0, 255];
const BLUE = [0, 0, 255, 255];
const PAGE = [255, 0, 255, 255];

// A square picture: its top fifth red, its bottom fifth blue, green between.
function bandedSquare(name = 'square.png', size = 120) {
  const file = path.join(dir, name);
  if (!fs.existsSync(file)) {
    fs.writeFileSync(file, encodePng(size, size, (x, y) => (y < size / 5 ? RED : y >= size * 4 / 5 ? BLUE : GREEN)));
  }
  return `file://${file}`;
}

// A 400 × 300 magenta page with a 320 × 180 graphic at (40, 60) filled by
// `fill`.
function framedFill(engine, fill) {
  const { page } = pageOfSize(engine, [400, 300]);
  engine.setFill(page, colorFill(engine, [1, 0, 1, 1]));
  const graphic = addGraphic(engine, page, 'rect', [40, 60, 320, 180], fill);
  return { page, graphic };
}

function imageFill(engine, uri) {
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  return fill;
}

async function exportPage(engine, page) {
  return decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png')));
}

function colourAt(image, [x, y], expected, what) {
  const got = image.at(x, y);
  const near = got.every((value, i) => Math.abs(value - expected[i]) <= 8);
  assert.ok(near, `${what} at (${x}, ${y}): [${got}] instead of [${expected}]`);
}

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-3, `${what}: ${actual} against ${expected}`);

// What each mode shows of the banded square in the 320 × 180 frame at
// (40, 60): the top and bottom edge of the frame in the middle, and a
// point 20 pixels in from its left edge; Crop with the identity crop.
function assertBandedSquareIn(mode, image) {
  const top = [200, 62];
  const bottom = [200, 237];
  const left = [60, 150];
  if (mode === 'Cover') {
    colourAt(image, top, GREEN, 'Cover cuts the top off');
    colourAt(image, bottom, GREEN, 'Cover cuts the bottom off');
    colourAt(image, left, GREEN, 'Cover fills the width');
  } else if (mode === 'Contain') {
    colourAt(image, top, RED, 'Contain shows the top');
    colourAt(image, bottom, BLUE, 'Contain shows the bottom');
    colourAt(image, left, PAGE, 'Contain leaves the page visible on the left');
    colourAt(image, [340, 150], PAGE, 'Contain leaves the page visible on the right');
  } else {
    colourAt(image, top, RED, 'Crop squashes the picture');
    colourAt(image, bottom, BLUE, 'Crop squashes the picture');
    colourAt(image, left, GREEN, 'Crop stretches the picture');
  }
}

// The crop each mode computes for a square in 320 × 180.
const expectedCrops = {
  Cover: { scaleX: 1, scaleY: 320 / 180, translationX: 0, translationY: -(320 / 180 - 1) / 2 },
  Contain: { scaleX: 180 / 320, scaleY: 1, translationX: (1 - 180 / 320) / 2, translationY: 0 },
};

function assertCrop(engine, graphic, mode) {
  const crop = expectedCrops[mode];
  near(engine.getCropScaleX(graphic), crop.scaleX, `${mode} scale x`);
  near(engine.getCropScaleY(graphic), crop.scaleY, `${mode} scale y`);
  near(engine.getCropTranslationX(graphic), crop.translationX, `${mode} translation x`);
  near(engine.getCropTranslationY(graphic), crop.translationY, `${mode} translation y`);
}

test('an image fill set before its picture loads is drawn in its content fill mode', async (t) => {
  for (const mode of ['Cover', 'Contain']) {
    const engine = cpuEngine(t);
    const { page, graphic } = framedFill(engine, imageFill(engine, bandedSquare()));
    engine.setContentFillMode(graphic, mode);
    assertBandedSquareIn(mode, await exportPage(engine, page));
    assertCrop(engine, graphic, mode);
  }
  // In Crop the crop is the user's: the identity squashes the picture.
  const engine = cpuEngine(t);
  const { page, graphic } = framedFill(engine, imageFill(engine, bandedSquare()));
  engine.setContentFillMode(graphic, 'Crop');
  for (const [member, value] of [['ScaleX', 1], ['ScaleY', 1], ['TranslationX', 0], ['TranslationY', 0]]) {
    engine[`setCrop${member}`](graphic, value);
  }
  assertBandedSquareIn('Crop', await exportPage(engine, page));
});

test('a content fill mode set after the picture loaded applies at the next update, and a new frame fits it again', async (t) => {
  const engine = cpuEngine(t);
  const { page, graphic } = framedFill(engine, imageFill(engine, bandedSquare()));
  await settle(engine, engine.forceLoadResources([graphic]));
  for (const mode of ['Contain', 'Cover']) {
    engine.setContentFillMode(graphic, mode);
    engine.update();
    assertCrop(engine, graphic, mode);
    assertBandedSquareIn(mode, await exportPage(engine, page));
  }
  // A square frame holds the square picture whole in either mode.
  engine.setWidth(graphic, 180);
  engine.update();
  near(engine.getCropScaleX(graphic), 1, 'square frame: scale x');
  near(engine.getCropScaleY(graphic), 1, 'square frame: scale y');
  near(engine.getCropTranslationY(graphic), 0, 'square frame: translation y');
  engine.setWidth(graphic, 320);
  engine.update();
  assertCrop(engine, graphic, 'Cover');
});

test('a picture or a video applied through an asset source covers its block, and its mode can change after', async (t) => {
  const engine = cpuEngine(t);
  engine.addLocalAssetSource('media', []);
  const { page, graphic } = framedFill(engine, imageFill(engine, ''));
  await settle(engine, engine.applyAssetSourceAssetToBlock('media', { id: 'square', meta: { uri: bandedSquare('asset.png') } }, graphic));
  assertBandedSquareIn('Cover', await exportPage(engine, page));
  assertCrop(engine, graphic, 'Cover');
  engine.setContentFillMode(graphic, 'Contain');
  engine.update();
  assertBandedSquareIn('Contain', await exportPage(engine, page));
  assertCrop(engine, graphic, 'Contain');

  const video = engine.create('graphic');
  engine.setShape(video, engine.createShape('rect'));
  engine.setFill(video, engine.createFill('video'));
  engine.appendChild(page, video);
  engine.setWidth(video, 320);
  engine.setHeight(video, 180);
  await settle(engine, engine.applyAssetSourceAssetToBlock('media', { id: 'grey', meta: { uri: `file://${greyVideo()}` } }, video));
  engine.update();
  assertCrop(engine, video, 'Cover');
  engine.setContentFillMode(video, 'Contain');
  engine.update();
  assertCrop(engine, video, 'Contain');
});

test('a video fill is fitted in its content fill mode', async (t) => {
  for (const mode of ['Cover', 'Contain']) {
    const engine = cpuEngine(t);
    const fill = engine.createFill('video');
    engine.setString(fill, 'fill/video/fileURI', `file://${greyVideo()}`);
    const { page, graphic } = framedFill(engine, fill);
    engine.setContentFillMode(graphic, mode);
    const image = await exportPage(engine, page);
    assertCrop(engine, graphic, mode);
    // The video is grey: the page shows beside it only in Contain.
    const [r, g, b] = image.at(60, 150);
    const grey = Math.abs(r - g) < 12 && Math.abs(g - b) < 12;
    assert.equal(grey, mode === 'Cover', `${mode}: [${r}, ${g}, ${b}] 20 pixels in from the left edge`);
    const [cr, cg, cb] = image.at(200, 150);
    assert.ok(Math.abs(cr - cg) < 12 && Math.abs(cg - cb) < 12, `${mode}: the video in the middle`);
  }
});

// A picture of one colour.
function plainPicture(name, [width, height], colour) {
  const file = path.join(dir, name);
  if (!fs.existsSync(file)) fs.writeFileSync(file, encodePng(width, height, () => colour));
  return `file://${file}`;
}

test('an image fill with only a source set draws the source that fits the size it is drawn at', async (t) => {
  const engine = cpuEngine(t);
  const fill = engine.createFill('image');
  const sources = [
    { uri: plainPicture('small.png', [80, 45], RED), width: 80, height: 45 },
    { uri: plainPicture('large.png', [640, 360], BLUE), width: 640, height: 360 },
  ];
  engine.setSourceSet(fill, 'fill/image/sourceSet', sources);
  assert.equal(engine.getString(fill, 'fill/image/imageFileURI'), '');
  const { page, graphic } = framedFill(engine, fill);
  // The 320 pixels of the frame take the 640 source; 64 pixels the 80 one.
  for (const [options, colour] of [[{}, BLUE], [{ targetWidth: 64, targetHeight: 36, useTargetSize: true }, RED]]) {
    const image = decodePng(await settle(engine, engine.exportToBuffer(graphic, 'image/png', options)));
    colourAt(image, [Math.floor(image.width / 2), Math.floor(image.height / 2)], colour, `export ${JSON.stringify(options)}`);
    assert.equal(engine.getState(fill).type, 'Ready');
  }
  colourAt(await exportPage(engine, page), [200, 150], BLUE, 'the page');
});

