// Creating every registered effect, blur and animation type by its short
// name and by its full type key.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

const EFFECTS = ['adjustments', 'cross_cut', 'lut_filter', 'duotone_filter', 'hsp_selective_adjustments',
  'pixelize', 'radial_pixel', 'liquid', 'outliner', 'dot_pattern', 'posterize', 'tv_glitch', 'half_tone',
  'linocut', 'shifter', 'mirror', 'glow', 'vignette', 'tilt_shift', 'extrude_blur', 'sharpie', 'mask_color',
  'recolor', 'green_screen'];
const BLURS = ['uniform', 'linear', 'mirrored', 'radial'];
const ANIMATIONS = ['fade', 'slide', 'pan', 'wipe', 'zoom', 'grow', 'blur', 'baseline', 'crop_zoom', 'blur_loop',
  'breathing_loop', 'block_swipe_text', 'pop', 'spin', 'ken_burns', 'fade_loop', 'jump_loop', 'pulsating_loop',
  'sway_loop', 'spin_loop', 'squeeze_loop', 'scale_loop', 'merge_text', 'spread_text', 'typewriter_text'];

test('every registered effect, blur and animation type can be created', (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine);
  const families = [
    ['createEffect', 'effect', EFFECTS],
    ['createBlur', 'blur', BLURS],
    ['createAnimation', 'animation', ANIMATIONS],
  ];
  for (const [method, family, names] of families) {
    for (const name of names) {
      const key = `//velmar.qor/${family}/${name}`;
      for (const type of [name, key]) {
        const block = engine[method](type);
        assert.equal(typeof block, 'number', `${method}(${type})`);
        assert.equal(engine.getType(block), key, `${method}(${type})`);
      }
    }
  }
});

test('unknown effect and blur types and bad arguments are refused', (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine);
  assert.throws(() => engine.createEffect('unknown'));
  assert.throws(() => engine.createBlur('gaussian'));
  assert.throws(() => engine.createEffect(), /Effect type expected/);
  assert.throws(() => engine.createBlur(3), /Blur type expected/);
});
