// Text along a path from JavaScript: the path from SVG path data, its
// checks, offset and direction, and the glyphs drawn along it in an export.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber } = require('./blocks_support.js');
const { decodePng } = require('./image_files.js');

const FONT = 'file:///usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const SANS = { name: 'DejaVu Sans', fonts: [{ uri: FONT, subFamily: 'Book', weight: 'normal', style: 'normal' }] };
const RED = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 }, spotColorName: '', tint: 1, externalReference: '' };

// name, arguments that pass the argument checks, TypeError text and the
// argument lists that must raise it.
const METHODS = [
  ['setTextOnPath', (b) => [b, 'M 0 0 L 10 10'], 'block expected; svgPath may be string or null/undefined',
    [[], ['1'], [null, 'M 0 0 L 1 1']]],
  ['getTextOnPath', (b) => [b], 'Block ID expected', [[], ['1']]],
  ['setTextOnPathOffset', (b) => [b, 0.5], 'block, offset expected', [[], [1], [1, '0.5'], ['1', 0.5]]],
  ['getTextOnPathOffset', (b) => [b], 'Block ID expected', [[], [true]]],
  ['setTextOnPathFlipped', (b) => [b, true], 'block, flipped expected', [[], [1], [1, 1], [1, 'true']]],
  ['getTextOnPathFlipped', (b) => [b], 'Block ID expected', [[], ['1']]],
];

function textBlock(engine, page) {
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.replaceText(block, 'Hello path');
  return block;
}

test('text on path methods check their arguments and the block', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  for (const [name, good, message, badLists] of METHODS) {
    for (const args of badLists) {
      assert.throws(() => engine[name](...args), (e) => e instanceof TypeError && e.message === message,
        `${name}(${args.map(String).join(', ')})`);
    }
    throwsEngineError(() => engine[name](...good(graphic)), 'block is not a text block.', name);
    throwsEngineError(() => engine[name](...good(0x000ffff0)), 'Block 1048560 is unknown.', name);
  }
});

test('a path from SVG path data is checked, kept as written and sizes the block', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = textBlock(engine, page);
  engine.setWidth(block, 30);
  engine.setHeight(block, 20);
  assert.equal(engine.getTextOnPath(block), undefined);

  // The curve's own extent, not its control points' box.
  const curve = 'M 0,0 C 0,-40 100,-40 100,0';
  engine.setTextOnPath(block, curve);
  assert.equal(engine.getTextOnPath(block), curve);
  assert.equal(engine.getWidth(block), 100);
  assert.equal(engine.getHeight(block), 30);

  for (const [data, message] of [
    ['', 'svgPath is not a valid SVG path string.'],
    ['M 0 0 L', 'svgPath is not a valid SVG path string.'],
    ['bogus', 'svgPath is not a valid SVG path string.'],
    ['M 0,0', 'svgPath contains no measurable contour.'],
    ['M 0,0 L 10,0 M 20,0 L 30,0', "svgPath must contain exactly one subpath (no multiple 'M' commands)."],
  ]) {
    throwsEngineError(() => engine.setTextOnPath(block, data), message, data);
    assert.equal(engine.getTextOnPath(block), curve, data);
  }

  // A lone move before the drawn contour does not count; a flat line keeps
  // the block's size; a diagonal sets both sides.
  engine.setTextOnPath(block, 'M 5,5 M 0,0 L 10,10');
  assert.deepEqual([engine.getWidth(block), engine.getHeight(block)], [10, 10]);
  engine.setTextOnPath(block, 'M 0,0 L 100,0');
  assert.deepEqual([engine.getWidth(block), engine.getHeight(block)], [10, 10]);
  engine.setTextOnPath(block, 'M 0,0 L 100,50');
  assert.deepEqual([engine.getWidth(block), engine.getHeight(block)], [100, 50]);

  // Anything but a string removes the path and keeps the rest.
  engine.setTextOnPathOffset(block, 0.25);
  engine.setTextOnPathFlipped(block, true);
  for (const args of [[], [null], [undefined], [42]]) {
    engine.setTextOnPath(block, 'M 0,0 L 100,50');
    engine.setTextOnPath(block, ...args);
    assert.equal(engine.getTextOnPath(block), undefined, String(args));
  }
  assert.deepEqual([engine.getWidth(block), engine.getHeight(block)], [100, 50]);
  assert.equal(engine.getTextOnPathOffset(block), 0.25);
  assert.equal(engine.getTextOnPathFlipped(block), true);
});

test('the offset is kept within -1 and 1 and the flip is a boolean', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = textBlock(engine, page);
  assert.equal(engine.getTextOnPathOffset(block), 0);
  for (const [offset, kept] of [[2, 1], [-3, -1], [0.5, 0.5], [-0.25, -0.25]]) {
    engine.setTextOnPathOffset(block, offset);
    assert.equal(engine.getTextOnPathOffset(block), kept, String(offset));
  }
  throwsEngineError(() => engine.setTextOnPathOffset(block, NaN), refusedNumber(NaN, 'offset'));
  assert.equal(engine.getTextOnPathOffset(block), -0.25);
  assert.equal(engine.getTextOnPathFlipped(block), false);
  engine.setTextOnPathFlipped(block, true);
  assert.equal(engine.getTextOnPathFlipped(block), true);
});

// The red ink of a page export of 200 x 300 with "Hello path" on a
// vertical path down x = 100 of the page, from y = 20 to 270.
async function inkAlongPath(t, configure) {
  const engine = cpuEngine(t);
  engine.setSettingString('web/localFileDirectories', '/usr/share/fonts/truetype');
  const scene = engine.createScene();
  engine.setFontSizeUnit(scene, 'Pixel');
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 200);
  engine.setHeight(page, 300);
  const block = textBlock(engine, page);
  engine.setFont(block, FONT, SANS);
  engine.setTextFontSize(block, 24);
  engine.setTextColor(block, RED);
  engine.setPositionX(block, 100);
  engine.setPositionY(block, 20);
  engine.setTextOnPath(block, 'M 0,0 L 0,250');
  engine.setWidth(block, 40);
  engine.setHeight(block, 250);
  configure(engine, block);
  await waitFor(() => engine.update() || engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, 0).width > 0);
  const image = decodePng(await engine.exportToBuffer(page, 'image/png'));
  const ink = { count: 0, left: Infinity, right: -Infinity, top: Infinity, bottom: -Infinity };
  for (let y = 0; y < image.height; ++y) {
    for (let x = 0; x < image.width; ++x) {
      const [r, g, b] = image.at(x, y);
      if (!(r > 200 && g < 80 && b < 80)) continue;
      ++ink.count;
      ink.left = Math.min(ink.left, x);
      ink.right = Math.max(ink.right, x);
      ink.top = Math.min(ink.top, y);
      ink.bottom = Math.max(ink.bottom, y);
    }
  }
  return ink;
}

test('glyphs are drawn along the path, moved by the offset and turned by the flip', async (t) => {
  // Down the path the glyphs stand turned a quarter, their tops to the
  // right of it (only the descender of the "p" crosses to the left): a
  // narrow column of ink from the path's start.
  const down = await inkAlongPath(t, () => {});
  assert.ok(down.count > 200, `ink ${down.count}`);
  assert.ok(down.left >= 100 - 7 && down.right <= 100 + 24 && down.right > 110, `columns ${down.left}..${down.right}`);
  assert.ok(down.top < 30 && down.bottom - down.top > 100 && down.bottom < 180, `rows ${down.top}..${down.bottom}`);

  // Half the path's length further on.
  const moved = await inkAlongPath(t, (engine, block) => engine.setTextOnPathOffset(block, 0.5));
  assert.ok(Math.abs(moved.top - (down.top + 125)) <= 2, `rows ${moved.top}..${moved.bottom}`);
  assert.ok(Math.abs(moved.count - down.count) < down.count * 0.05, `ink ${moved.count} against ${down.count}`);

  // Flipped: up from the path's end, the glyphs on the other side.
  const up = await inkAlongPath(t, (engine, block) => engine.setTextOnPathFlipped(block, true));
  assert.ok(up.right <= 100 + 7 && up.left >= 100 - 24 && up.left < 90, `columns ${up.left}..${up.right}`);
  assert.ok(up.bottom > 260 && up.top > 110, `rows ${up.top}..${up.bottom}`);
});

test('the path, its offset and its flip are saved with the scene', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine);
  const block = textBlock(engine, page);
  engine.setTextOnPath(block, 'M 0,0 Q 50,-40 100,0');
  engine.setTextOnPathOffset(block, -0.5);
  engine.setTextOnPathFlipped(block, true);
  const plain = textBlock(engine, page);
  engine.update();
  const text = await engine.saveSceneToString(scene);

  const other = cpuEngine(t);
  await other.loadSceneFromString(text);
  const texts = other.findByType('text');
  assert.equal(texts.length, 2);
  const [onPath] = texts.filter((b) => other.getTextOnPath(b) !== undefined);
  assert.equal(other.getTextOnPath(onPath), 'M 0,0 Q 50,-40 100,0');
  assert.equal(other.getTextOnPathOffset(onPath), -0.5);
  assert.equal(other.getTextOnPathFlipped(onPath), true);
  const [without] = texts.filter((b) => b !== onPath);
  assert.equal(other.getTextOnPath(without), undefined);
  assert.equal(engine.getTextOnPath(plain), undefined);
});
