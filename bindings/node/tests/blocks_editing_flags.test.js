// Editing flags, placeholder flags and metadata from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

test('editing flags round trip and agree with their property keys', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const flags = [
    ['isTransformLocked', 'setTransformLocked', 'transformLocked', false],
    ['isHighlightingEnabled', 'setHighlightingEnabled', 'highlightEnabled', true],
    ['isSelectionEnabled', 'setSelectionEnabled', 'selectionEnabled', true],
    ['isIncludedInExport', 'setIncludedInExport', 'includedInExport', true],
    ['isPlaceholderEnabled', 'setPlaceholderEnabled', 'placeholder/enabled', false],
  ];
  for (const [get, set, key, initial] of flags) {
    assert.equal(engine[get](graphic), initial, get);
    engine[set](graphic, !initial);
    assert.equal(engine[get](graphic), !initial, get);
    assert.equal(engine.getBool(graphic, key), !initial, key);
    throwsEngineError(() => engine[get](987654), 'Block 987654 is unknown.', get);
  }
  assert.equal(typeof engine.supportsPlaceholderBehavior(graphic), 'boolean');
  assert.equal(typeof engine.supportsPlaceholderControls(graphic), 'boolean');
});

test('a placeholder of every type has the placeholder controls a save and a load give it', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks: [graphic] } = sceneWithPage(engine, 1);
  const text = engine.create('text');
  engine.appendChild(page, text);
  const group = engine.group([graphic]);
  const track = engine.create('captionTrack');
  engine.appendChild(page, track);
  const caption = engine.create('caption');
  engine.appendChild(track, caption);
  const [camera] = engine.findByType('camera');
  const blocks = { scene, camera, page, group, graphic, text, caption };
  const controlsOf = (e, block) => (e.supportsPlaceholderControls(block)
    ? [e.isPlaceholderControlsOverlayEnabled(block), e.isPlaceholderControlsButtonEnabled(block)] : 'none');
  const live = {};
  for (const [name, block] of Object.entries(blocks)) {
    engine.setPlaceholderEnabled(block, true);
    live[name] = controlsOf(engine, block);
  }
  // Types without controls of their own get them switched off; the graphic
  // and the page keep theirs.
  assert.deepEqual(live, Object.fromEntries(Object.keys(blocks).map((name) => [name, [false, false]])));
  const other = cpuEngine(t);
  await other.loadSceneFromString(await engine.saveSceneToString(scene));
  const loaded = Object.fromEntries(Object.entries(blocks).map(([name, block]) => [name, controlsOf(other, block)]));
  assert.deepEqual(loaded, live);
});

test('metadata round trips and its errors', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  assert.equal(engine.hasMetadata(graphic, 'k'), false);
  engine.setMetadata(graphic, 'k', 'v ✓');
  engine.setMetadata(graphic, 'a', '');
  assert.equal(engine.hasMetadata(graphic, 'k'), true);
  assert.equal(engine.getMetadata(graphic, 'k'), 'v ✓');
  assert.deepEqual([...engine.findAllMetadata(graphic)].sort(), ['a', 'k']);
  engine.removeMetadata(graphic, 'k');
  assert.equal(engine.hasMetadata(graphic, 'k'), false);
  throwsEngineError(() => engine.getMetadata(graphic, 'k'), `Key k on block ${graphic} not found.`);
  throwsEngineError(() => engine.findAllMetadata(987654), 'Block 987654 is unknown.');
});
