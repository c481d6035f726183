// Text animations in exports: a text block animated per character, word or
// line is drawn unit by unit at the playback time.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { pageOfSize } = require('./blocks_support.js');
const { decodePng } = require('./image_files.js');
const { pageWithTextBlock } = require('./text_support.js');

// The columns of the exported page that hold dark ink, with the ink's
// strongest alpha.
async function inkColumns(engine, page) {
  const png = decodePng(await engine.exportToBuffer(page, 'image/png'));
  const columns = [];
  for (let x = 0; x < png.width; x++) {
    for (let y = 0; y < png.height; y++) {
      const [r, g, b, a] = png.at(x, y);
      if (a > 200 && r < 100 && g < 100 && b < 100) {
        columns.push(x);
        break;
      }
    }
  }
  return columns;
}

// Gives `block` a fade-in of 1 s that runs `style` by `style` (unit by
// unit) without overlap.
function fadeInByUnit(engine, block, style) {
  const fade = engine.createAnimation('fade');
  engine.setInAnimation(block, fade);
  engine.setDuration(fade, 1);
  engine.setEnum(fade, 'textAnimationWritingStyle', style);
  engine.setFloat(fade, 'textAnimationOverlap', 0);
  engine.update();
}

// The page exported after its fade-in shows more than `inkedAfter` inked
// columns; at 0.4 s more than `inkedAt04` of them, from the first unit on
// and ending before the middle of the whole; at the start none.
async function assertFadesInFromTheFirstUnit(engine, page, inkedAfter, inkedAt04) {
  engine.setPlaybackTime(page, 2);
  const all = await inkColumns(engine, page);
  assert.ok(all.length > inkedAfter, `${all.length} inked columns after the animation`);
  const left = all[0];
  const right = all[all.length - 1];
  const middle = (left + right) / 2;

  engine.setPlaybackTime(page, 0.4);
  const half = await inkColumns(engine, page);
  assert.ok(half.length > inkedAt04, `${half.length} inked columns at 0.4 s`);
  assert.ok(half[0] <= left + 2, 'the first unit is drawn');
  assert.ok(half[half.length - 1] < middle, `ink ends at ${half[half.length - 1]}, before the middle ${middle}`);

  engine.setPlaybackTime(page, 0);
  assert.deepEqual(await inkColumns(engine, page), [], 'nothing is drawn at the start');
}

async function animatedText(t, style) {
  const text = style === 'Word' ? 'HH HH HH HH' : 'HHHHHHHH';
  const { engine, page, block } = await pageWithTextBlock(t, [600, 120],
    { x: 20, y: 20, width: 560, text, fontSize: 14, laidOutAbove: 20 });
  fadeInByUnit(engine, block, style);
  assert.ok(engine.getHeight(block) < 100, 'the text stays on one line');
  return { engine, page };
}

for (const style of ['Character', 'Word']) {
  test(`a per-${style.toLowerCase()} fade-in exported before half way shows the first units and not the last`, async (t) => {
    const { engine, page } = await animatedText(t, style);
    await assertFadesInFromTheFirstUnit(engine, page, 100, 20);
  });
}

test('a per-character fade-in on text on a path exported half way shows the first units and not the last', async (t) => {
  const engine = cpuEngine(t);
  const { page } = pageOfSize(engine, [600, 160]);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setPositionX(block, 20);
  engine.setPositionY(block, 40);
  engine.setString(block, 'text/text', 'HHHHHHHH');
  engine.setFloat(block, 'text/fontSize', 14);
  // A rising line: the glyphs stand one above the other as well.
  engine.setTextOnPath(block, 'M 0,100 L 560,0');
  fadeInByUnit(engine, block, 'Character');
  await assertFadesInFromTheFirstUnit(engine, page, 40, 10);
});
