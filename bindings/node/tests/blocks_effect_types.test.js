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

test('a block\'s effect stack keeps to its budget at every door, the budget a setting', async (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [block] = blocks;
  assert.equal(engine.getSettingInt('effects/maxPerBlock'), 100);
  const refusal = (count, limit) =>
    `Block ${block}'s effect count ${count} is above the limit of ${limit} set by "effects/maxPerBlock".\n`;
  engine.setSettingInt('effects/maxPerBlock', 3);
  for (let i = 0; i < 3; i++) engine.appendEffect(block, engine.createEffect('adjustments'));
  const extra = engine.createEffect('posterize');
  assert.throws(() => engine.appendEffect(block, extra), { message: refusal(4, 3) });
  assert.throws(() => engine.insertEffect(block, extra, 0), { message: refusal(4, 3) });
  assert.equal(engine.getEffects(block).length, 3);
  // Documents of a stack beyond the budget are refused before the scene
  // changes, whoever wrote them; at the budget they load.
  const scene = await engine.saveSceneToString(engine.findByType('scene')[0]);
  const set = await engine.saveBlocksToString([block]);
  engine.setSettingInt('effects/maxPerBlock', 2);
  const inDocument = /^Block \d+'s effect count 3 is above the limit of 2 set by "effects\/maxPerBlock"\.\n$/;
  await assert.rejects(engine.loadSceneFromString(scene), { message: inDocument });
  await assert.rejects(engine.loadBlocksFromString(set), { message: inDocument });
  assert.equal(engine.getEffects(block).length, 3, 'the scene stayed');
  engine.setSettingInt('effects/maxPerBlock', 3);
  await engine.loadSceneFromString(scene);
  assert.equal((await engine.loadBlocksFromString(set)).length, 1);
  // 0 sets none.
  engine.setSettingInt('effects/maxPerBlock', 0);
  const [loaded] = engine.findByType('graphic');
  for (let i = 0; i < 5; i++) engine.appendEffect(loaded, engine.createEffect('posterize'));
  assert.equal(engine.getEffects(loaded).length, 8);
});
