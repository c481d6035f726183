// A save and a load give back what was set: for every key of every kind of
// block, a value other than the block's own goes in through the setter of
// its type, and a document saved after it, loaded into a new engine, reads
// the same under every key of that block. A setter that refuses the value
// is fine; a value taken but lost on the way is not.
//
// Test seconds: 18
'use strict';
const test = require('node:test');
const { after } = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, mod } = require('./support.js');
const { DESIGN_BLOCKS, NOT_IN_DOCUMENTS, read, write, readableType, kinds } = require('./property_kinds.js');

// Keys whose values are ids: they differ between engines by nature.
const VOLATILE = new Set(['uuid']);

// What the document forms leave out on purpose (property_kinds.js): each
// of these differs after a load (the test fails when one starts to be kept,
// so the list stays true).
const notInDocuments = (kind, key) => NOT_IN_DOCUMENTS.some(([k, pattern]) => k === kind && pattern.test(key));

// The values to try under a key, given what the block holds there: each
// is set on a block of its own. Strings of a form of their own get one of
// that form.
function candidates(key, type, current, enumValues) {
  switch (type) {
    case 'Bool': return current === undefined ? [true, false] : [!current];
    case 'Enum': {
      // Up to four of the other values, spread over the list.
      const others = enumValues.filter((value) => value !== current);
      const step = Math.max(1, Math.ceil(others.length / 4));
      return others.filter((_, i) => i % step === 0);
    }
    case 'Int': return [(current ?? 0) + 1];
    case 'Float': case 'Double':
      return [[0.5, 0.25, 3, 40].find((value) => current === undefined || Math.abs(value - current) > 1e-3)];
    case 'String':
      if (/\/path$/.test(key)) return ['M 0 0 L 40 0 L 40 30 Z'];
      if (/uri$/i.test(key)) return ['file:///round-trip/missing.png'];
      return ['round trip ✓'];
    case 'Color':
      return [{ colorSpace: 0, components: { x: 0.25, y: 0.5, z: 0.75, w: 1 }, spotColorName: '', tint: 1,
        externalReference: '' },
      { colorSpace: 1, components: { x: 0.1, y: 0.2, z: 0.3, w: 0.4 }, spotColorName: '', tint: 1,
        externalReference: '' }];
    case 'Struct':
      if (key === 'fill/gradient/colors') {
        const color = (x, z) => ({ colorSpace: 0, components: { x, y: 0, z, w: 1 }, spotColorName: '', tint: 1,
          externalReference: '' });
        return [[{ color: color(1, 0), stop: 0 }, { color: color(0, 1), stop: 1 }]];
      }
      if (key === 'stroke/dashArray') return [[3, 1.5]];
      return [];
    default: return [];
  }
}

// What the block reads under each of its readable keys (or under `only`):
// the value, or the engine's message when the read fails.
function reading(engine, block, only) {
  const values = {};
  for (const key of only ?? engine.findAllProperties(block)) {
    const type = readableType(engine, key);
    if (VOLATILE.has(key) || type === null) continue;
    try {
      values[key] = read(engine, block, key, type);
    } catch (error) {
      values[key] = `fails: ${error.message.trim()}`;
    }
  }
  return values;
}

// One block per kind, key and value, each set once; then every block's
// reading before the save, and the document.
async function editedScene(engine) {
  engine.setSettingBool('features/videoCaptionsEnabled', true);
  const scene = engine.createScene();
  const edits = [];
  let refused = 0;
  for (const kind of kinds(engine)) {
    // A page of its own for the blocks of each kind keeps every page small.
    const page = engine.create('page');
    engine.appendChild(scene, page);
    const probe = kind.make(page);
    const keys = engine.findAllProperties(kind.target(probe));
    engine.destroy(probe);
    for (const key of keys) {
      if (!engine.isPropertyReadable(key) || !engine.isPropertyWritable(key)) continue;
      const type = engine.getPropertyType(key);
      const enumValues = type === 'Enum' ? engine.getEnumValues(key) : [];
      const fresh = kind.make(page);
      let current;
      try {
        current = read(engine, kind.target(fresh), key, type);
      } catch {
        current = undefined;
      }
      engine.destroy(fresh);
      for (const value of candidates(key, type, current, enumValues)) {
        const owner = kind.make(page);
        try {
          write(engine, kind.target(owner), key, type, value);
          edits.push({ kind: kind.name, key, value, owner });
        } catch (error) {
          assert.ok(!(error instanceof TypeError), `${kind.name} ${key}: ${error.message}`);
          ++refused;
          engine.destroy(owner);
        }
      }
    }
  }
  engine.update();
  const kindsByName = new Map(kinds(engine).map((kind) => [kind.name, kind]));
  for (const edit of edits) {
    edit.uuid = engine.getUUID(edit.owner);
    edit.before = reading(engine, kindsByName.get(edit.kind).target(edit.owner));
  }
  return { edits, refused, document: await engine.saveSceneToString(scene) };
}

// The edited scene both document forms are checked on, made once for the
// file: its engine, the edits and the saved scene.
let edited;
let editedEngine;
after(() => editedEngine?.dispose());
function sharedEditedScene() {
  if (edited === undefined) {
    editedEngine = mod.createEngine('', 'cpu');
    edited = editedScene(editedEngine).then((scene) => ({ engine: editedEngine, ...scene }));
  }
  return edited;
}

// The differences between what each edited block read before the save and
// what its loaded copy reads, under every key or, with `onlySet`, under the
// key that was set; `loadedOwner(edit, i)` finds the copy.
function differences(edits, engine, left, loadedOwner, onlySet = false) {
  const byUUID = new Map(engine.findAll().map((block) => [engine.getUUID(block), block]));
  const find = loadedOwner ?? ((edit) => byUUID.get(edit.uuid));
  const kindsByName = new Map(kinds(engine).map((kind) => [kind.name, kind]));
  const found = [];
  for (const [i, edit] of edits.entries()) {
    const owner = find(edit, i);
    if (owner === undefined) {
      found.push(`${edit.kind} ${edit.key} = ${JSON.stringify(edit.value)}: the block is gone`);
      continue;
    }
    const after = reading(engine, kindsByName.get(edit.kind).target(owner), onlySet ? [edit.key] : undefined);
    for (const key of onlySet ? [edit.key] : Object.keys(edit.before)) {
      let equal = true;
      try {
        assert.deepEqual(after[key], edit.before[key]);
      } catch {
        equal = false;
      }
      if (notInDocuments(edit.kind, key)) {
        if (key === edit.key) left.add(`${edit.kind} ${key}: ${equal ? 'kept' : 'lost'}`);
        continue;
      }
      if (!equal) {
        found.push(`${edit.kind} ${edit.key} = ${JSON.stringify(edit.value)}: ${key} was ` +
          `${JSON.stringify(edit.before[key])}, loads ${JSON.stringify(after[key])}`);
      }
    }
  }
  return found;
}

test('a saved and loaded scene reads back every value a setter took, on every kind of block', async (t) => {
  const { edits, refused, document } = await sharedEditedScene();
  assert.ok(edits.length > 900, `${edits.length} values set`);
  const loaded = cpuEngine(t);
  loaded.setSettingBool('features/videoCaptionsEnabled', true);
  await loaded.loadSceneFromString(document);
  loaded.update();
  const left = new Set();
  assert.deepEqual(differences(edits, loaded, left), []);
  assert.ok(refused > 0 && refused < edits.length / 10, `${refused} refused`);
  // Every key of the list above is set at least once and lost on the way.
  assert.deepEqual([...left].filter((entry) => !entry.endsWith(': lost')), []);
  for (const [kind, pattern] of NOT_IN_DOCUMENTS) {
    assert.ok([...left].some((entry) => entry.startsWith(`${kind} `) &&
      pattern.test(entry.slice(kind.length + 1, entry.lastIndexOf(':')))), kind);
  }
});

test('a line keeps its centred, enabled stroke: the setters refuse what a load would undo', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const line = engine.create('graphic');
  engine.appendChild(page, line);
  engine.setShape(line, engine.createShape('line'));
  const refusals = [
    [() => engine.setStrokePosition(line, 'Inner'), 'A line is stroked on its centre: its stroke position stays "Center".'],
    [() => engine.setEnum(line, 'stroke/position', 'Outer'), 'A line is stroked on its centre: its stroke position stays "Center".'],
    [() => engine.setStrokeEnabled(line, false), 'A line is drawn by its stroke, which stays enabled.'],
    [() => engine.setBool(line, 'stroke/enabled', false), 'A line is drawn by its stroke, which stays enabled.'],
  ];
  for (const [call, message] of refusals) {
    assert.throws(call, (error) => !(error instanceof TypeError) && error.message === `${message}\n`, message);
  }
  assert.equal(engine.getStrokePosition(line), 'Center');
  assert.equal(engine.getStrokeEnabled(line), true);
  engine.setStrokePosition(line, 'Center');
  engine.setStrokeEnabled(line, true);
  // Once it is a rectangle again, its stroke goes where it is asked to.
  engine.setShape(line, engine.createShape('rect'));
  engine.setStrokeEnabled(line, true);
  engine.setStrokePosition(line, 'Inner');
  const loaded = cpuEngine(t);
  await loaded.loadSceneFromString(await engine.saveSceneToString(scene));
  const [rect] = loaded.findByType('graphic');
  assert.equal(loaded.getStrokePosition(rect), 'Inner');
  assert.equal(loaded.getStrokeEnabled(rect), true);
});

test('every design block a setter shows or hides loads shown or hidden alike', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingBool('features/videoCaptionsEnabled', true);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const set = [];
  for (const name of DESIGN_BLOCKS.filter((n) => n !== 'group')) {
    for (const visible of [true, false]) {
      const block = engine.create(name);
      engine.appendChild(name === 'page' ? scene : page, block);
      try {
        engine.setVisible(block, visible);
      } catch (error) {
        assert.equal(error.message, `Object of type //velmar.qor/${name} does not have any visibility state.\n`);
        assert.equal(name === 'audio' && visible, true, `${name} refuses ${visible}`);
        continue;
      }
      set.push({ name, visible, uuid: engine.getUUID(block) });
    }
  }
  assert.equal(set.length, 2 * (DESIGN_BLOCKS.length - 1) - 1);
  const loaded = cpuEngine(t);
  loaded.setSettingBool('features/videoCaptionsEnabled', true);
  await loaded.loadSceneFromString(await engine.saveSceneToString(scene));
  const byUUID = new Map(loaded.findAll().map((block) => [loaded.getUUID(block), block]));
  for (const { name, visible, uuid } of set) assert.equal(loaded.isVisible(byUUID.get(uuid)), visible, name);
});

test('a saved and loaded block document reads back every value a setter took', async (t) => {
  const { engine, edits } = await sharedEditedScene();
  // Copies of blocks are placed anew, at absolute positions, and are not
  // selected: a block document carries neither the modes of the position
  // nor the selection.
  const placement = /^(position\/[xy]\/mode|selected)$/;
  const blocks = edits.filter((edit) => !['page', 'captionTrack', 'caption'].includes(edit.kind) &&
    !placement.test(edit.key));
  const document = await engine.saveBlocksToString(blocks.map((edit) => edit.owner));
  const loaded = cpuEngine(t);
  loaded.setSettingBool('features/videoCaptionsEnabled', true);
  const scene = loaded.createScene();
  const page = loaded.create('page');
  loaded.appendChild(scene, page);
  const copies = await loaded.loadBlocksFromString(document);
  assert.equal(copies.length, blocks.length);
  for (const block of copies) loaded.appendChild(page, block);
  loaded.update();
  // Only the key that was set: where the copies stand is the new page's.
  assert.deepEqual(differences(blocks, loaded, new Set(), (edit, i) => copies[i], true), []);
});
