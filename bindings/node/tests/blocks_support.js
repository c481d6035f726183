// Helpers of the block method tests: a scene with a page and graphics, a
// sharp drop shadow, an assertion for engine errors and the names of the
// effect, blur and animation types.
'use strict';
const assert = require('node:assert/strict');

// A free-layout scene holding one 800 x 600 page with `graphics` graphic
// blocks of 100 x 100 on it, at x = 0, 150, 300, ... and y = 0.
function sceneWithPage(engine, graphics = 0) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 800);
  engine.setHeight(page, 600);
  const blocks = [];
  for (let i = 0; i < graphics; ++i) {
    const block = engine.create('graphic');
    engine.appendChild(page, block);
    engine.setWidth(block, 100);
    engine.setHeight(block, 100);
    engine.setPositionX(block, 150 * i);
    engine.setPositionY(block, 0);
    blocks.push(block);
  }
  return { scene, page, blocks };
}

// The page of a new scene (as sceneWithPage makes it) resized to
// `width` x `height`.
function pageOfSize(engine, [width, height]) {
  const { scene, page } = sceneWithPage(engine);
  engine.setWidth(page, width);
  engine.setHeight(page, height);
  return { scene, page };
}

// A colour fill block of `rgba` ([r, g, b, a], each 0 to 1), or of the
// default colour without one.
function colorFill(engine, rgba) {
  const fill = engine.createFill('color');
  if (rgba) engine.setColorRGBA(fill, 'fill/color/value', ...rgba);
  return fill;
}

// A graphic of `shape` ('rect', 'ellipse', ...) under `parent`, at (x, y)
// and `width` x `height`, filled by the fill block `fill`.
function addGraphic(engine, parent, shape, [x, y, width, height], fill) {
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape(shape));
  engine.setFill(graphic, fill);
  engine.setPositionX(graphic, x);
  engine.setPositionY(graphic, y);
  engine.setWidth(graphic, width);
  engine.setHeight(graphic, height);
  engine.appendChild(parent, graphic);
  return graphic;
}

// A page of `pageSize` ([width, height]) in a new scene holding one graphic
// as addGraphic makes it, updated.
function pageWithGraphic(engine, pageSize, shape, frame, fill) {
  const { scene, page } = pageOfSize(engine, pageSize);
  const graphic = addGraphic(engine, page, shape, frame, fill);
  engine.update();
  return { scene, page, graphic };
}

// A page `width` wide and 20 high in a new scene: at its left a 20 x 20
// picture of the image file `uri`, to its right the text "Grüße" in the
// default font.
function pageWithPictureAndText(engine, uri, width) {
  const { page } = pageOfSize(engine, [width, 20]);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  addGraphic(engine, page, 'rect', [0, 0, 20, 20], fill);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.setPositionX(text, 20);
  engine.setWidth(text, width - 20);
  engine.replaceText(text, 'Grüße');
  return { page, fill, text };
}

// Turns on the block's drop shadow in `rgba`, moved by `offset` ([x, y])
// and not blurred.
function setSharpDropShadow(engine, block, rgba, [x, y]) {
  engine.setDropShadowEnabled(block, true);
  engine.setDropShadowColorRGBA(block, ...rgba);
  engine.setDropShadowOffsetX(block, x);
  engine.setDropShadowOffsetY(block, y);
  engine.setDropShadowBlurRadiusX(block, 0);
  engine.setDropShadowBlurRadiusY(block, 0);
}

// An engine error: a plain Error (not a TypeError) whose message is the
// engine's text followed by one line feed.
function throwsEngineError(fn, message, what) {
  assert.throws(
    fn,
    (error) => error instanceof Error && !(error instanceof TypeError) && error.message === `${message}\n`,
    what ?? `throws "${message}"`,
  );
}

// The short names of every registered effect, blur and animation type.
const EFFECTS = ['adjustments', 'cross_cut', 'lut_filter', 'duotone_filter', 'hsp_selective_adjustments',
  'pixelize', 'radial_pixel', 'liquid', 'outliner', 'dot_pattern', 'posterize', 'tv_glitch', 'half_tone',
  'linocut', 'shifter', 'mirror', 'glow', 'vignette', 'tilt_shift', 'extrude_blur', 'sharpie', 'mask_color',
  'recolor', 'green_screen'];
const BLURS = ['uniform', 'linear', 'mirrored', 'radial'];
const ANIMATIONS = ['fade', 'slide', 'pan', 'wipe', 'zoom', 'grow', 'blur', 'baseline', 'crop_zoom', 'blur_loop',
  'breathing_loop', 'block_swipe_text', 'pop', 'spin', 'ken_burns', 'fade_loop', 'jump_loop', 'pulsating_loop',
  'sway_loop', 'spin_loop', 'squeeze_loop', 'scale_loop', 'merge_text', 'spread_text', 'typewriter_text'];

// A 50 x 50 rectangle graphic with a colour fill on the page of a new scene
// (as sceneWithPage makes it), grouped `levels` times; the innermost
// graphic and the outermost group.
function groupedChain(engine, levels) {
  const { scene, page } = sceneWithPage(engine);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setFill(graphic, engine.createFill('color'));
  engine.setWidth(graphic, 50);
  engine.setHeight(graphic, 50);
  engine.appendChild(page, graphic);
  let top = graphic;
  for (let i = 0; i < levels; i++) top = engine.group([top]);
  return { scene, page, graphic, top };
}

// The refusal of a number as it was passed (NaN, an infinity, one beyond
// what it is kept as) naming `what`, without the final line feed:
// `refusedNumber('nan', 'width')` for a float, `refusedNumber(0.5, key,
// INTEGER)` for a 32-bit integer.
const FLOAT = 'a finite number within the float range, up to 3.4028234663852886e+38 either side of 0';
const DOUBLE = 'a finite number';
const INTEGER = 'an integer from -2147483648 to 2147483647';
const UNSIGNED = 'an integer from 0 to 4294967295';
function refusedNumber(value, what, range = FLOAT) {
  return `The value ${typeof value === 'number' ? shownNumber(value) : value} of ${what} is out of range: it must be ${range}.`;
}
// A number as the engine's messages write it: nan, inf, -inf, exponents of
// two digits at least ("1e-07").
function shownNumber(value) {
  if (Number.isNaN(value)) return 'nan';
  if (!Number.isFinite(value)) return value > 0 ? 'inf' : '-inf';
  if (Object.is(value, -0)) return '-0';
  return String(value).replace(/e([+-])(\d)$/, 'e$10$2');
}

module.exports = {
  sceneWithPage, pageOfSize, colorFill, addGraphic, pageWithGraphic, pageWithPictureAndText, setSharpDropShadow,
  throwsEngineError, groupedChain, refusedNumber, shownNumber, FLOAT, DOUBLE, INTEGER, UNSIGNED,
  EFFECTS, BLURS, ANIMATIONS,
};
