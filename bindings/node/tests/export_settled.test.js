// One document gives one picture: its page exported from ten new engines
// gives the same bytes each time, and an export asked for right after an
// undo and one update() is the picture the scene settles on.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const media = require('./media_engine.js');
const fs = require('node:fs');
const path = require('node:path');
const { dir, greyVideo } = require('./media_files.js');
const { encodePng } = require('./image_files.js');
const { addGraphic } = require('./blocks_support.js');

// A video page: a track of two video graphics one after the other, a
// graphic with an image fill and two texts.
async function mediaDocument(t) {
  const engine = media.cpuEngine(t);
  const page = media.timedPage(engine, [96, 64], 2);
  const scene = engine.getParent(page);
  const track = engine.create('track');
  engine.appendChild(page, track);
  for (const x of [0, 32]) {
    const fill = engine.createFill('video');
    engine.setString(fill, 'fill/video/fileURI', media.fileURI(greyVideo()));
    const clip = addGraphic(engine, track, 'rect', [x, 0, 48, 32], fill);
    engine.setDuration(clip, 1);
  }
  const image = engine.createFill('image');
  const png = encodePng(8, 8, (x, y) => ((x + y) % 2 ? [255, 0, 0, 255] : [0, 0, 255, 255]));
  const file = path.join(dir, 'checks.png');
  fs.writeFileSync(file, png);
  engine.setString(image, 'fill/image/imageFileURI', media.fileURI(file));
  addGraphic(engine, page, 'rect', [48, 32, 48, 32], image);
  for (const [x, words] of [[2, 'alpha'], [40, 'beta gamma']]) {
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.replaceText(text, words);
    engine.setPositionX(text, x);
    engine.setPositionY(text, 36);
    engine.setWidth(text, 40);
  }
  await media.settle(engine, engine.saveSceneToString(scene));
  return { engine, page, scene };
}

const exportPage = (engine, page) => media.settle(engine, engine.exportToBuffer(page, 'image/png'));

test('ten engines that load one document export its page in the same bytes', async (t) => {
  const { engine, scene, page } = await mediaDocument(t);
  // The second clip, a little into its trimmed video.
  const [, second] = engine.findByType('graphic');
  engine.setTrimOffset(engine.getFill(second), 0.25);
  engine.setPlaybackTime(page, 1.5);
  const document = await media.settle(engine, engine.saveSceneToString(scene));
  const pictures = new Set();
  for (let i = 0; i < 10; ++i) {
    const loaded = media.cpuEngine(t);
    await media.settle(loaded, loaded.loadSceneFromString(document));
    const [page] = loaded.findByType('page');
    pictures.add(Buffer.from(await exportPage(loaded, page)).toString('base64'));
    loaded.dispose();
  }
  assert.equal(pictures.size, 1);
});

// Edits whose undo the export must wait for: what the undo reads again has
// to be laid out, decoded and loaded before it is drawn.
const EDITS = [
  ['move a text', (engine) => engine.setPositionX(engine.findByType('text')[0], 60)],
  ['change a text', (engine) => engine.replaceText(engine.findByType('text')[1], 'delta epsilon zeta')],
  ['move a clip', (engine) => engine.setPositionX(engine.findByType('graphic')[0], 20)],
  ['trim a clip', (engine) => engine.setTrimOffset(engine.getFill(engine.findByType('graphic')[0]), 0.5)],
  ['refill the image', (engine) => {
    const graphic = engine.findByType('graphic')[2];
    engine.setFill(graphic, engine.createFill('color'));
  }],
  ['destroy the image', (engine) => engine.destroy(engine.findByType('graphic')[2])],
  ['destroy the first clip', (engine) => engine.destroy(engine.findByType('graphic')[0])],
  ['resize the page', (engine) => engine.setWidth(engine.findByType('page')[0], 80)],
];

for (const [name, edit] of EDITS) {
  test(`an export right after an undo and one update() is the settled picture: ${name}`, async (t) => {
    const { engine, page } = await mediaDocument(t);
    engine.addUndoStep();
    engine.update();
    const before = Buffer.from(await exportPage(engine, page));
    edit(engine);
    engine.addUndoStep();
    engine.update();
    const edited = Buffer.from(await exportPage(engine, page));
    engine.undo();
    engine.update();
    const afterUndo = Buffer.from(await exportPage(engine, page));
    for (let i = 0; i < 5; ++i) engine.update();
    const settled = Buffer.from(await exportPage(engine, page));
    assert.ok(!edited.equals(before), 'the edit changes the picture');
    assert.ok(settled.equals(before), 'the undo gives the picture before the edit');
    assert.ok(afterUndo.equals(settled), 'the export after the undo is the settled one');
  });
}
