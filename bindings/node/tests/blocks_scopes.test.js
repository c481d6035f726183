// Scopes and the editing role from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

test('findAllScopes lists the 25 global scope keys in declaration order', (t) => {
  const engine = cpuEngine(t);
  const scopes = engine.findAllScopes();
  assert.equal(scopes.length, 25);
  assert.deepEqual(scopes.slice(0, 3), ['text/edit', 'text/character', 'fill/change']);
  assert.deepEqual(scopes.slice(-2), ['editor/add', 'editor/select']);
});

test('global scope states by name, compound keys and unknown keys', (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.getGlobalScope('layer/move'), 'Allow');
  for (const state of ['Deny', 'Defer', 'Allow']) {
    assert.equal(engine.setGlobalScope('layer/move', state), undefined);
    assert.equal(engine.getGlobalScope('layer/move'), state);
  }
  throwsEngineError(() => engine.getGlobalScope('nope/nothing'), 'Invalid scope: nope/nothing');
});

test('block scope flags and the permission decision', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.setScopeEnabled(graphic, 'layer/move', true);
  assert.equal(engine.isScopeEnabled(graphic, 'layer/move'), true);
  engine.setScopeEnabled(graphic, 'layer/move', false);
  assert.equal(engine.isScopeEnabled(graphic, 'layer/move'), false);
  engine.setGlobalScope('layer/move', 'Defer');
  assert.equal(engine.isAllowedByScope(graphic, 'layer/move'), false);
  engine.setGlobalScope('layer/move', 'Allow');
  assert.equal(engine.isAllowedByScope(graphic, 'layer/move'), true);
  throwsEngineError(() => engine.isScopeEnabled(987654, 'layer/move'), 'Block 987654 is unknown.');
});

test('the editing role by name resets the global scopes', (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.getRole(), 'Creator');
  assert.equal(engine.setRole('Viewer'), undefined);
  assert.equal(engine.getRole(), 'Viewer');
  assert.equal(engine.getGlobalScope('layer/move'), 'Deny');
  throwsEngineError(() => engine.setRole('viewer'), 'Role viewer not found.');
  assert.equal(engine.getRole(), 'Viewer');
  engine.setRole('Creator');
  assert.equal(engine.getGlobalScope('layer/move'), 'Allow');
});
