// Shared by the module's tests: the loaded module, the method table as the
// sources list it, and small helpers.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const assert = require('node:assert/strict');
const { parsedDocument } = require('./document_values.js');

const mod = require('../../../index.js');

// Rows of the method table: { name, built } in table order.
function methodTable() {
  const text = fs.readFileSync(path.join(__dirname, '..', 'engine_binding_impl', 'method_table.inc'), 'utf8');
  const rows = [];
  for (const line of text.split('\n')) {
    const match = /^\{"([A-Za-z0-9_]+)", (nullptr|&EngineWrapper::[A-Za-z0-9_]+)\},/.exec(line);
    if (match) rows.push({ name: match[1], member: match[2] === 'nullptr' ? null : match[2].slice(16) });
  }
  return rows;
}

// A CPU engine that the test disposes when it ends.
function cpuEngine(t) {
  const engine = mod.createEngine('', 'cpu');
  t.after(() => engine.dispose());
  return engine;
}

// Resolves after the event loop has turned (timers, I/O and thread-safe
// function calls queued so far have run).
function nextTurn() {
  return new Promise((resolve) => setTimeout(resolve, 5));
}

// Resolves once `done()` is true, or after `limitMs` (the caller's assertion
// then reports what is missing). Deliveries cross threads: how soon they
// arrive depends on the machine's load.
async function waitFor(done, limitMs = 2000) {
  for (let waited = 0; waited < limitMs && !done(); waited += 10) {
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// Watches a promise without awaiting it.
function track(promise) {
  const state = { settled: false, value: undefined, error: undefined };
  promise.then(
    (value) => Object.assign(state, { settled: true, value }),
    (error) => Object.assign(state, { settled: true, error }),
  );
  return state;
}

// What a saved (uncompressed) scene document says, without what depends on
// the engine that wrote it: entity ids become the blocks' UUIDs and the
// elements are keyed by UUID, so two engines that number or list the same
// blocks differently give equal results. Types, properties, the hierarchy
// (with the order of children) and every other section are kept as they are.
function sceneStructure(text) {
  assert.ok(text.startsWith('QOR1'), `not an uncompressed scene document: ${text.slice(0, 8)}`);
  const document = parsedDocument(text);
  const uuidOf = new Map();
  for (const element of document.designElements) {
    assert.ok(!uuidOf.has(element.entity), `entity ${element.entity} listed twice`);
    uuidOf.set(element.entity, element.uuid);
  }
  const uuid = (entity) => {
    assert.ok(uuidOf.has(entity), `hierarchy names entity ${entity}, which is not in the document`);
    return uuidOf.get(entity);
  };
  const elements = {};
  for (const { entity, ...rest } of document.designElements) elements[rest.uuid] = rest;
  const children = {};
  for (const { key, value } of document.hierarchy.children) children[uuid(key)] = value.map(uuid);
  const { designElements, hierarchy, selected, ...others } = document;
  return {
    ...others,
    elements,
    root: uuid(hierarchy.root),
    children,
    selected: selected.map(uuid).sort(),
  };
}

// The promise's outcome, with frames run until it has settled (at most 500
// of them): loads, saves and their resources go on during update().
async function settled(engine, promise) {
  const state = track(promise);
  for (let frame = 0; frame < 500 && !state.settled; frame += 1) {
    engine.update();
    await nextTurn();
  }
  assert.ok(state.settled, 'the promise settled');
  return promise;
}

module.exports = { waitFor, mod, methodTable, cpuEngine, nextTurn, track, settled, sceneStructure };
