// A text block is laid out again when anything its layout reads changes,
// and only then: its text, a run's style, its font, its frame, a setting,
// the scene's design unit and a text variable. After each change the block has
// the size of a block made with that change from the start; a new colour of
// its fill draws in that colour.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, nextTurn } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');
const { decodePng } = require('./image_files.js');
const { pump } = require('../../../index.js');

const DEJAVU = 'file:///usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const DEJAVU_TYPEFACE = { name: 'DejaVu Sans', fonts: [{ uri: DEJAVU, subFamily: 'Book', weight: 'normal', style: 'normal' }] };

const size = (engine, block) => [engine.getWidth(block), engine.getHeight(block)];

// Updates until the block's size has stayed the same for a few passes
// (fonts load across threads).
async function settled(engine, block) {
  let last = null;
  let same = 0;
  for (let i = 0; i < 400 && same < 5; i++) {
    engine.update();
    await nextTurn();
    const now = size(engine, block).join();
    same = now === last && engine.getState(block).type === 'Ready' ? same + 1 : 0;
    last = now;
  }
  return size(engine, block);
}

// A text block of automatic width and height, 'Hello {{name}} سلام' on a
// page (the variable "name" set to "you"), with `change` made before the
// first layout when given. The engine may read the system's fonts.
function textBlock(engine, change) {
  engine.setSettingString('web/localFileDirectories', '/usr/share/fonts/truetype');
  engine.setVariableString('name', 'you');
  const { scene, page } = sceneWithPage(engine);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setWidthMode(block, 'Auto');
  engine.setHeightMode(block, 'Auto');
  // The Arabic word takes a fallback font.
  engine.replaceText(block, 'Hello {{name}} \u0633\u0644\u0627\u0645');
  if (change) change(engine, { scene, block });
  return block;
}

const changes = [
  ['a new text', (engine, { block }) => engine.replaceText(block, 'Hello {{name}} world\nand a second line')],
  ['a font size for a range', (engine, { block }) => engine.setTextFontSize(block, 40, 0, 5)],
  ['a new font', (engine, { block }) => engine.setFont(block, DEJAVU, DEJAVU_TYPEFACE)],
  ['a new frame width', (engine, { block }) => {
    engine.setWidthMode(block, 'Absolute');
    engine.setWidth(block, 60);
  }],
  ['the system font fallback switched off', (engine) => engine.setSettingBool('useSystemFontFallback', false)],
  // (A new resolution of a scene in pixels rescales its font sizes so that
  // its texts keep their size, so the scene's props are changed here by
  // their design unit.)
  ['a new design unit of the scene', (engine, { scene }) => engine.setDesignUnit(scene, 'Millimeter')],
  ['a new value of a text variable', (engine) => engine.setVariableString('name', 'everybody in the room')],
  ['a removed text variable', (engine) => engine.removeVariable('name')],
];

for (const [what, change] of changes) {
  test(`${what} lays the text block out again`, async (t) => {
    const engine = cpuEngine(t);
    const block = textBlock(engine);
    const before = await settled(engine, block);
    change(engine, { scene: engine.findByType('scene')[0], block });
    const after = await settled(engine, block);
    assert.notDeepEqual(after, before, 'the change moves the size');

    const fresh = cpuEngine(t);
    const made = textBlock(fresh, change);
    assert.deepEqual(after, await settled(fresh, made), 'as a block made with the change');
  });
}

// The pixels of the block's export whose colour is near `rgb` (0 to 255).
async function inkOf(engine, block, [r, g, b]) {
  const image = decodePng(await pump(engine, engine.exportToBuffer(block, 'image/png')));
  let count = 0;
  for (let y = 0; y < image.height; ++y) {
    for (let x = 0; x < image.width; ++x) {
      const [pr, pg, pb, pa] = image.at(x, y);
      if (pa > 200 && Math.abs(pr - r) < 40 && Math.abs(pg - g) < 40 && Math.abs(pb - b) < 40) ++count;
    }
  }
  return count;
}

test('a new colour of the fill a text block shows draws it in that colour', async (t) => {
  const engine = cpuEngine(t);
  const block = textBlock(engine);
  engine.setFontSizeUnit(engine.findByType('scene')[0], 'Pixel');
  engine.setTextFontSize(block, 60);
  await settled(engine, block);
  assert.ok((await inkOf(engine, block, [0, 0, 0])) > 200, 'black at first');
  engine.setColorRGBA(block, 'fill/solid/color', 0, 0.6, 0, 1);
  await settled(engine, block);
  assert.ok((await inkOf(engine, block, [0, 153, 0])) > 200, 'then green');
  assert.equal(await inkOf(engine, block, [0, 0, 0]), 0);
});
