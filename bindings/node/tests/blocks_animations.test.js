// Animation methods: creating animation blocks, which blocks can be
// animated, and the in, loop and out slots.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

const NULL_BLOCK = 4294967295;

test('createAnimation completes a short name to the animation type key', (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine);
  for (const type of ['blur', '//velmar.qor/animation/blur']) {
    const animation = engine.createAnimation(type);
    assert.equal(typeof animation, 'number');
    assert.equal(engine.getType(animation), '//velmar.qor/animation/blur', type);
    assert.equal(engine.supportsAnimation(animation), false, 'an animation is not animated itself');
  }
  throwsEngineError(() => engine.createAnimation('unknown'), 'Unknown animation type: //velmar.qor/animation/unknown');
  throwsEngineError(() => engine.createAnimation('//velmar.qor/graphic'),
    'Unknown animation type: //velmar.qor/animation///velmar.qor/graphic');
});

test('supportsAnimation answers per block and throws for an unknown block', (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks: [graphic] } = sceneWithPage(engine, 1);
  const cases = [
    [scene, false],
    [engine.createFill('video'), false],
    [engine.createShape('rect'), false],
    [page, true],
    [graphic, true],
  ];
  for (const [block, expected] of cases) assert.equal(engine.supportsAnimation(block), expected, engine.getType(block));
  const gone = engine.create('graphic');
  engine.destroy(gone);
  for (const name of ['supportsAnimation', 'getInAnimation', 'getLoopAnimation', 'getOutAnimation']) {
    throwsEngineError(() => engine[name](gone), `Block ${gone} is unknown.`, name);
  }
});

test('empty slots read as the null block id, and each setter fills only its own slot', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  for (const name of ['getInAnimation', 'getLoopAnimation', 'getOutAnimation']) {
    assert.equal(engine[name](graphic), NULL_BLOCK, name);
  }
  const inAnimation = engine.createAnimation('blur');
  assert.equal(engine.setInAnimation(graphic, inAnimation), undefined);
  assert.equal(engine.getInAnimation(graphic), inAnimation);
  assert.equal(engine.getLoopAnimation(graphic), NULL_BLOCK);
  assert.equal(engine.getOutAnimation(graphic), NULL_BLOCK);

  const loop = engine.createAnimation('breathing_loop');
  const out = engine.createAnimation('baseline');
  assert.equal(engine.setLoopAnimation(graphic, loop), undefined);
  assert.equal(engine.setOutAnimation(graphic, out), undefined);
  assert.deepEqual(
    [engine.getInAnimation(graphic), engine.getLoopAnimation(graphic), engine.getOutAnimation(graphic)],
    [inAnimation, loop, out],
  );

  // Replacing keeps the old animation block alive.
  const replacement = engine.createAnimation('crop_zoom');
  engine.setInAnimation(graphic, replacement);
  assert.equal(engine.getInAnimation(graphic), replacement);
  assert.equal(engine.isValid(inAnimation), true);
});

test('slots refuse animations of the wrong kind with an engine Error naming the animation', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const loop = engine.createAnimation('blur_loop');
  const inOut = engine.createAnimation('blur');
  const text = engine.createAnimation('block_swipe_text');
  const cases = [
    ['setInAnimation', loop, `The animation ${loop} cannot be used as an "in" animation.`],
    ['setOutAnimation', loop, `The animation ${loop} cannot be used as an "out" animation.`],
    ['setLoopAnimation', inOut, `The animation ${inOut} cannot be used as a "loop" animation.`],
    ['setInAnimation', text, `The animation ${text} can only be added to text blocks.`],
    ['setOutAnimation', text, `The animation ${text} can only be added to text blocks.`],
    ['setInAnimation', NULL_BLOCK, `The animation ${NULL_BLOCK} cannot be used as an "in" animation.`],
  ];
  for (const [name, animation, message] of cases) throwsEngineError(() => engine[name](graphic, animation), message, name);
  for (const name of ['getInAnimation', 'getLoopAnimation', 'getOutAnimation']) {
    assert.equal(engine[name](graphic), NULL_BLOCK, `${name} unchanged`);
  }
  // The loop animation refused as in animation is accepted in the loop slot.
  engine.setLoopAnimation(graphic, loop);
  assert.equal(engine.getLoopAnimation(graphic), loop);
});

test('the setters check the block before the animation', (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine);
  const loop = engine.createAnimation('blur_loop');
  const gone = engine.create('graphic');
  engine.destroy(gone);
  for (const name of ['setInAnimation', 'setLoopAnimation', 'setOutAnimation']) {
    throwsEngineError(() => engine[name](gone, loop), `Block ${gone} is unknown.`, name);
  }
});
