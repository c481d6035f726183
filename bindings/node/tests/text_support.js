// Text blocks for the module's tests: laid out on a page before the test
// looks at them.
'use strict';
const { cpuEngine, waitFor } = require('./support.js');
const { sceneWithPage, pageOfSize } = require('./blocks_support.js');

// A text block of automatic height on `page`, `width` wide, holding `text`:
// at (x, y) and in `fontSize` where given. Resolves once the block is laid
// out, that is higher than `laidOutAbove`.
async function textBlockOn(engine, page, { x, y, width, text, fontSize, laidOutAbove = 0 }) {
  const block = engine.create('text');
  engine.appendChild(page, block);
  if (x !== undefined) engine.setPositionX(block, x);
  if (y !== undefined) engine.setPositionY(block, y);
  engine.setWidth(block, width);
  engine.setHeightMode(block, 'Auto');
  engine.setString(block, 'text/text', text);
  if (fontSize !== undefined) engine.setFloat(block, 'text/fontSize', fontSize);
  await waitFor(() => engine.getHeight(block) > laidOutAbove);
  return block;
}

// A CPU engine that the test disposes, with a page of `pageSize`
// holding one text block that textBlockOn lays out from `options`.
async function pageWithTextBlock(t, pageSize, options) {
  const engine = cpuEngine(t);
  const { page } = pageOfSize(engine, pageSize);
  const block = await textBlockOn(engine, page, options);
  return { engine, page, block };
}

// A laid-out text block of automatic height holding `text`, 300 wide on
// the page of a new scene.
async function laidOutText(engine, text) {
  return textBlockOn(engine, sceneWithPage(engine).page, { width: 300, text });
}

module.exports = { textBlockOn, pageWithTextBlock, laidOutText };
