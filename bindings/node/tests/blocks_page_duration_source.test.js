// The page duration source from JavaScript: which block's end is its page's
// end, moving that role and clearing it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

test('a page keeps one duration source among its blocks', (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks: [first, second] } = sceneWithPage(engine, 2);
  const other = engine.create('page');
  engine.appendChild(scene, other);
  assert.equal(engine.isPageDurationSource(page), true);
  assert.equal(engine.supportsPageDurationSource(page, first), true);
  assert.equal(engine.supportsPageDurationSource(page, page), true);

  assert.equal(engine.setPageDurationSource(page, first), undefined);
  engine.setPageDurationSource(page, second);
  assert.deepEqual([page, first, second, other].map((b) => engine.isPageDurationSource(b)), [false, false, true, true]);

  // A colour fill has no duration: the question is answered before the page.
  const fill = engine.createFill('color');
  assert.equal(engine.supportsPageDurationSource(first, fill), false);
  const refused = [
    [() => engine.supportsPageDurationSource(first, second), 'The given page block is not a page.'],
    [() => engine.supportsPageDurationSource(other, first), 'The target block is not attached to the page.'],
    [() => engine.setPageDurationSource(page, fill),
      "The target block doesn't support duration and therefore cannot be duration source."],
    [() => engine.setPageDurationSource(other, first), 'The target block is not attached to the page.'],
    [() => engine.isPageDurationSource(987654), 'Block 987654 is unknown.'],
    [() => engine.removePageDurationSource(987654), 'Block 987654 is unknown.'],
  ];
  for (const [call, message] of refused) throwsEngineError(call, message);
  assert.equal(engine.isPageDurationSource(second), true);
});

test('removing clears below a page or a scene, and otherwise only the block', (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks: [first] } = sceneWithPage(engine, 1);
  const other = engine.create('page');
  engine.appendChild(scene, other);
  engine.setPageDurationSource(page, first);

  assert.equal(engine.removePageDurationSource(page), undefined);
  assert.equal(engine.isPageDurationSource(first), false);
  assert.equal(engine.isPageDurationSource(other), true);

  engine.setPageDurationSource(page, first);
  engine.removePageDurationSource(first);
  engine.removePageDurationSource(first);
  assert.equal(engine.isPageDurationSource(first), false);

  engine.setPageDurationSource(page, page);
  engine.removePageDurationSource(scene);
  assert.deepEqual([page, other].map((b) => engine.isPageDurationSource(b)), [false, false]);
});
