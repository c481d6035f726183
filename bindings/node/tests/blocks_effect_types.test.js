// Creating every registered effect, blur and animation type by its short
// name and by its full type key.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, EFFECTS, BLURS, ANIMATIONS } = require('./blocks_support.js');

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
