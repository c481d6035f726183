// Helpers of the block method tests: a scene with a page and graphics, and
// an assertion for engine errors.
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

// An engine error: a plain Error (not a TypeError) whose message is the
// engine's text followed by one line feed.
function throwsEngineError(fn, message, what) {
  assert.throws(
    fn,
    (error) => error instanceof Error && !(error instanceof TypeError) && error.message === `${message}\n`,
    what ?? `throws "${message}"`,
  );
}

module.exports = { sceneWithPage, throwsEngineError };
