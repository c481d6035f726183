// "text/hasClippedLines": whether the frame of a text block hides some of
// its laid-out lines.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

test('hasClippedLines tells whether the frame hides lines', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setWidth(block, 300);
  engine.setHeightMode(block, 'Auto');
  engine.replaceText(block, 'one\ntwo\nthree\nfour\nfive');
  await waitFor(() => engine.getHeight(block) > 0);
  assert.equal(engine.getTextVisibleLineCount(block), 5);
  assert.equal(engine.getBool(block, 'text/hasClippedLines'), false);

  const first = engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, 0).y;
  const last = engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, 4).y;
  engine.setHeightMode(block, 'Absolute');
  engine.setHeight(block, (last - first) / 4 * 2.2);
  engine.update();
  // [clip lines outside the frame, visible lines, hasClippedLines]
  for (const [clip, count, clipped] of [[true, 2, true], [false, 5, false], [true, 2, true]]) {
    engine.setBool(block, 'text/clipLinesOutsideOfFrame', clip);
    engine.update();
    assert.equal(engine.getTextVisibleLineCount(block), count, `clip ${clip}`);
    assert.equal(engine.getBool(block, 'text/hasClippedLines'), clipped, `clip ${clip}`);
  }
  engine.setHeightMode(block, 'Auto');
  engine.update();
  assert.equal(engine.getBool(block, 'text/hasClippedLines'), false);
});

test('hasClippedLines is false for a text block that was never laid out', (t) => {
  const engine = cpuEngine(t);
  const block = engine.create('text');
  engine.replaceText(block, 'one\ntwo');
  assert.equal(engine.getBool(block, 'text/hasClippedLines'), false);
});
