// Playback state: the playback head of pages, playing and solo playback.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

test('the playback head of a page is clamped below at 0 and read back', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [graphic] } = sceneWithPage(engine, 1);
  assert.equal(engine.supportsPlaybackTime(page), true);
  assert.equal(engine.supportsPlaybackTime(graphic), false);
  for (const [value, expected] of [[1.5, 1.5], [-3, 0], [1000, 1000]]) {
    engine.setPlaybackTime(page, value);
    assert.equal(engine.getPlaybackTime(page), expected, String(value));
  }
  assert.throws(() => engine.getPlaybackTime(graphic), /doesn't support playback/);
  assert.throws(() => engine.setPlaybackTime(page), /Block ID and time expected/);
  assert.equal(engine.isVisibleAtCurrentPlaybackTime(graphic), true);
});

test('playing and solo playback are tags of their blocks', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [graphic] } = sceneWithPage(engine, 1);
  assert.equal(engine.isPlaying(page), false);
  engine.setPlaying(page, true);
  assert.equal(engine.isPlaying(page), true);
  engine.setPlaying(page, false);
  assert.equal(engine.isPlaying(page), false);
  engine.setSoloPlaybackEnabled(page, true);
  assert.equal(engine.isSoloPlaybackEnabled(page), true);
  engine.setSoloPlaybackEnabled(page, false);
  assert.equal(engine.isSoloPlaybackEnabled(page), false);
  assert.throws(() => engine.isPlaying(graphic), /doesn't support playback/);
  assert.throws(() => engine.setPlaying(page, 'yes'), /Block ID and boolean expected/);
});
