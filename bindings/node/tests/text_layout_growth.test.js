// A text block that sizes itself to its text grows from the side its
// alignment names: a right-aligned one to the left, a centred one to both
// sides.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, nextTurn } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

// Updates until the block's width stays the same for a few frames.
async function settledWidth(engine, block) {
  let width = -1;
  for (let stable = 0, i = 0; stable < 3 && i < 200; i++) {
    engine.update();
    await nextTurn();
    const now = engine.getWidth(block);
    stable = now === width && now > 0 ? stable + 1 : 0;
    width = now;
  }
  return width;
}

test('an automatic-width text keeps the edge its alignment names in place as it grows', async (t) => {
  for (const [alignment, anchor] of [['Left', 0], ['Right', 1], ['Center', 0.5]]) {
    const engine = cpuEngine(t);
    const { page } = sceneWithPage(engine);
    const block = engine.create('text');
    engine.appendChild(page, block);
    engine.setEnum(block, 'text/horizontalAlignment', alignment);
    engine.setWidthMode(block, 'Auto');
    engine.setHeightMode(block, 'Auto');
    engine.setPositionX(block, 200);
    engine.setPositionY(block, 50);
    engine.setString(block, 'text/text', 'Hello');
    const narrow = await settledWidth(engine, block);
    const before = engine.getPositionX(block) + anchor * narrow;

    engine.setString(block, 'text/text', 'Hello, wide world');
    const wide = await settledWidth(engine, block);
    assert.ok(wide > narrow + 20, `${alignment}: the block grew from ${narrow} to ${wide}`);
    const after = engine.getPositionX(block) + anchor * wide;
    assert.ok(Math.abs(after - before) < 0.01, `${alignment}: the anchored edge moved from ${before} to ${after}`);
  }
});
