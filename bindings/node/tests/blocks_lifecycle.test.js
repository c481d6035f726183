// Creating, copying, destroying and finding blocks, and the block tree, from
// JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber, UNSIGNED } = require('./blocks_support.js');

const NULL_BLOCK = 4294967295;

test('create takes a short type name or the full type key', (t) => {
  const engine = cpuEngine(t);
  for (const [type, key] of [
    ['graphic', '//velmar.qor/graphic'],
    ['//velmar.qor/graphic', '//velmar.qor/graphic'],
    ['page', '//velmar.qor/page'],
  ]) {
    const block = engine.create(type);
    assert.equal(typeof block, 'number');
    assert.equal(engine.getType(block), key, type);
    assert.equal(engine.isValid(block), true);
  }
  const fill = engine.createFill('color');
  assert.equal(engine.getType(fill), '//velmar.qor/fill/color');
});

test('create and createFill report the engine error for types they cannot make', (t) => {
  const engine = cpuEngine(t);
  const before = engine.findAll();
  throwsEngineError(() => engine.create('nonsense'), 'Unknown block type: //velmar.qor/nonsense');
  throwsEngineError(() => engine.createFill('nonsense'), 'Unknown fill type: //velmar.qor/fill/nonsense');
  for (const type of ['frame', '//velmar.qor/frame', 'camera', 'group']) {
    throwsEngineError(() => engine.create(type), `Creation of //velmar.qor/${type.replace('//velmar.qor/', '')} is not allowed.`);
  }
  for (const type of ['scene', '//velmar.qor/scene']) {
    throwsEngineError(() => engine.create(type), 'To create a scene, use `createScene` instead.');
  }
  assert.deepEqual(engine.findAll(), before, 'nothing was made');
});

test('an error echoes a huge argument only in part', (t) => {
  const engine = cpuEngine(t);
  const huge = 'a'.repeat(10 * 2 ** 20);
  const echoed = `//velmar.qor/${huge}`.slice(0, 200);
  throwsEngineError(() => engine.create(huge), `Unknown block type: ${echoed}\u2026`);
});

test('duplicate attaches the copy unless the second argument is the boolean false', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = sceneWithPage(engine, 1);
  const [original] = blocks;
  // Only a real boolean is read; any other second argument counts as absent.
  for (const [extra, attached] of [[[], true], [[true], true], [[1], true], [['no'], true], [[undefined], true], [[false], false]]) {
    const copy = engine.duplicate(original, ...extra);
    assert.notEqual(copy, original);
    assert.equal(engine.getType(copy), '//velmar.qor/graphic');
    if (attached) {
      assert.equal(engine.getParent(copy), page, `duplicate(block, ${extra}) attaches`);
      // The copy stands right after the original.
      const children = engine.getChildren(page);
      assert.equal(children.indexOf(copy), children.indexOf(original) + 1);
    } else {
      throwsEngineError(() => engine.getParent(copy), "Block doesn't have a parent.");
    }
    engine.destroy(copy);
  }
});

// A copy of the scene was a second scene, whose fills and shapes the first
// scene's save then wrote without their blocks: the saved scene loaded
// without them and saved again otherwise.
test('duplicate refuses the scene, which saves and loads with its own blocks only', async (t) => {
  const engine = cpuEngine(t);
  const { scene } = sceneWithPage(engine, 2);
  engine.update();
  const before = await engine.saveSceneToString(scene);
  const blocks = engine.findAll();
  for (const attach of [true, false]) {
    throwsEngineError(() => engine.duplicate(scene, attach), 'To create a scene, use `createScene` instead.');
  }
  engine.update();
  assert.deepEqual(engine.findAll(), blocks);
  assert.deepEqual(engine.findByType('scene'), [scene]);
  const text = await engine.saveSceneToString(scene);
  assert.equal(text, before);
  const other = cpuEngine(t);
  await other.loadSceneFromString(text);
  other.update();
  assert.deepEqual(other.findAll(), blocks);
});

test('isValid follows the life of a block and never throws', (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine);
  const block = engine.create('graphic');
  assert.equal(engine.isValid(block), true);
  assert.equal(engine.destroy(block), undefined);
  assert.equal(engine.isValid(block), false);
  // New blocks may reuse the index with a newer version; the old id stays
  // invalid.
  const newer = [];
  for (let i = 0; i < 4; ++i) newer.push(engine.create('graphic'));
  assert.ok(newer.some((id) => (id & 0xfffff) === (block & 0xfffff)), 'the index was reused');
  assert.equal(engine.isValid(block), false);
  for (const id of newer) assert.equal(engine.isValid(id), true);
  for (const id of [NULL_BLOCK, 0xfffff, 0x7ffff, -1]) assert.equal(engine.isValid(id), false, `isValid(${id})`);
  // Destroying twice reports the unknown block.
  throwsEngineError(() => engine.destroy(block), `Block ${block} is unknown.`);
});

test('findAll lists the blocks in ascending order and the other finds filter it', (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks } = sceneWithPage(engine, 3);
  const all = engine.findAll();
  assert.deepEqual(all, [...all].sort((a, b) => a - b));
  for (const id of [scene, page, ...blocks]) assert.ok(all.includes(id), `findAll has ${id}`);
  assert.deepEqual(engine.findByType('graphic'), [...blocks].sort((a, b) => a - b));
  assert.deepEqual(engine.findByType('//velmar.qor/page'), [page]);
  throwsEngineError(() => engine.findByType('nonsense'), '//velmar.qor/nonsense is not a known block type.');
  assert.deepEqual(engine.findByName('no block has this name'), []);

  engine.setKind(blocks[1], 'sticker');
  assert.deepEqual(engine.findByKind('sticker'), [blocks[1]]);
  assert.deepEqual(engine.findByKind('nothing of this kind'), []);

  // A block that belongs to no scene is unused.
  const loose = engine.create('graphic');
  const unused = engine.findAllUnused();
  assert.ok(unused.includes(loose));
  assert.ok(!unused.includes(blocks[0]));
});

test('getCurrentPage answers null instead of throwing', (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine);
  assert.equal(engine.getCurrentPage(scene), page);
  assert.equal(engine.getCurrentPage(123456789), null);
  const empty = engine.createScene();
  assert.equal(engine.getCurrentPage(empty), null, 'a scene without pages');
});

test('getParent and getChildren walk one level of the tree', (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks } = sceneWithPage(engine, 2);
  assert.equal(engine.getParent(page), scene);
  assert.equal(engine.getParent(blocks[0]), page);
  assert.deepEqual(engine.getChildren(page), blocks);
  assert.deepEqual(engine.getChildren(blocks[0]), []);
  throwsEngineError(() => engine.getParent(scene), "Block doesn't have a parent.");
  const fill = engine.createFill('color');
  throwsEngineError(() => engine.getChildren(fill), 'Object of type //velmar.qor/fill/color cannot have children.');
  throwsEngineError(() => engine.getParent(fill), 'Object of type //velmar.qor/fill/color cannot have a parent.');
  throwsEngineError(() => engine.getType(987654), 'Block 987654 is unknown.');
});

test('insertChild takes a whole index within the children', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = sceneWithPage(engine, 3);
  const child = engine.create('graphic');
  // -1 and 1.9 name no index, never another one; one past the count is out
  // of bounds.
  throwsEngineError(() => engine.insertChild(page, child, -1), refusedNumber(-1, 'index', UNSIGNED));
  throwsEngineError(() => engine.insertChild(page, child, 1.9), refusedNumber(1.9, 'index', UNSIGNED));
  throwsEngineError(() => engine.insertChild(page, child, 4), 'Index 4 is out of bounds for 3 children.');
  assert.deepEqual(engine.getChildren(page), blocks, 'refused insertions change nothing');
  assert.equal(engine.insertChild(page, child, 1), undefined);
  assert.deepEqual(engine.getChildren(page), [blocks[0], child, blocks[1], blocks[2]]);
  // The count itself appends.
  engine.insertChild(page, child, 4 - 1);
  assert.deepEqual(engine.getChildren(page), [blocks[0], blocks[1], blocks[2], child]);
  engine.insertChild(page, child, 0);
  assert.deepEqual(engine.getChildren(page), [child, ...blocks]);
});

test('appendChild moves a block to the end of its new parent', (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks } = sceneWithPage(engine, 2);
  const other = engine.create('page');
  engine.appendChild(scene, other);
  assert.equal(engine.appendChild(other, blocks[0]), undefined);
  assert.deepEqual(engine.getChildren(page), [blocks[1]]);
  assert.deepEqual(engine.getChildren(other), [blocks[0]]);
  const fill = engine.createFill('color');
  throwsEngineError(() => engine.appendChild(page, fill), 'Cannot add block of type //velmar.qor/fill/color as a child of another block.');
  throwsEngineError(() => engine.appendChild(fill, blocks[1]),
    'Cannot add children to a block of type //velmar.qor/fill/color.');
});

test('setKind stores the text unchanged, the empty text included', (t) => {
  const engine = cpuEngine(t);
  const block = engine.create('graphic');
  for (const kind of ['shape', '', 'ünïcode ✓']) {
    assert.equal(engine.setKind(block, kind), undefined);
    assert.equal(engine.getKind(block), kind);
  }
  const fill = engine.createFill('color');
  throwsEngineError(() => engine.getKind(fill), 'Block does not have a kind.');
  throwsEngineError(() => engine.setKind(fill, 'x'), 'Block does not have a kind.');
});
