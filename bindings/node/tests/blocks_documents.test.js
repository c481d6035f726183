// Saving blocks to documents and archives and loading them back, through
// promises that settle on a later turn of the event loop.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, nextTurn, track } = require('./support.js');
const { sceneWithPage, pageOfSize, colorFill, addGraphic, throwsEngineError } = require('./blocks_support.js');
const { zstdOf } = require('./zstd_frames.js');

// The rejection's message, or a failure when the promise resolves.
async function rejectionOf(promise) {
  try {
    await promise;
  } catch (error) {
    assert.ok(error instanceof Error && !(error instanceof TypeError));
    return error.message;
  }
  assert.fail('the promise resolved');
}

test('blocks saved to a document load into another engine with their properties', async (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = sceneWithPage(engine, 2);
  const [a, b] = blocks;
  engine.setKind(a, 'first');
  engine.setPositionX(b, 321.5);
  engine.setFlipVertical(b, true);
  const shape = engine.createShape('ellipse');
  engine.setShape(b, shape);

  const document = await engine.saveBlocksToString([a, b]);
  assert.equal(typeof document, 'string');
  assert.ok(document.length > 0);

  const other = cpuEngine(t);
  const otherScene = sceneWithPage(other);
  const loaded = await other.loadBlocksFromString(document);
  assert.equal(loaded.length, 2);
  const [la, lb] = loaded;
  assert.equal(other.getType(la), '//velmar.qor/graphic');
  assert.equal(other.getKind(la), 'first');
  assert.equal(other.getPositionX(lb), 321.5);
  assert.equal(other.getWidth(lb), 100);
  assert.equal(other.getType(other.getShape(lb)), '//velmar.qor/shape/ellipse');
  // Loaded blocks belong to no parent until the host attaches them.
  other.appendChild(otherScene.page, lb);
  assert.deepEqual(other.getFlip(lb), { horizontal: false, vertical: true });
  assert.deepEqual(engine.getChildren(page), blocks, 'saving changes nothing');
});

// A compressed ("QOR2") block set reads as the scene door reads one, by the
// same first stage: its enclosed text, JSON or the "QOR1" envelope, loads
// as it loads plain, uncompressed too; bytes that begin as zstd does but do
// not decompress are refused for what they are, and three NUL bytes
// ("QOR2AAAA") as text that is no JSON, as at the scene door.
test('a compressed block set loads as the plain one does', async (t) => {
  const engine = cpuEngine(t);
  const { blocks: [a, b] } = sceneWithPage(engine, 2);
  engine.setKind(a, 'first');
  engine.setPositionX(b, 321.5);
  const envelope = await engine.saveBlocksToString([a, b]);
  const json = Buffer.from(envelope.slice(4), 'base64').toString('utf8');
  const qor2 = (text) => `QOR2${zstdOf(text).toString('base64')}`;
  for (const document of [qor2(json), qor2(envelope)]) {
    const other = cpuEngine(t);
    const loaded = await other.loadBlocksFromString(document);
    assert.deepEqual(loaded.map((block) => [other.getKind(block), other.getPositionX(block)]), [['first', 0], ['', 321.5]]);
  }
  const plainQor2 = await cpuEngine(t).loadBlocksFromString(`QOR2${Buffer.from(json).toString('base64')}`);
  assert.equal(plainQor2.length, 2);
  await assert.rejects(engine.loadBlocksFromString('QOR2KLUv/QAAAAAA'),
    { message: 'Failed to decompress scene data.\n', code: 'EDITOR.SCENE_DECOMPRESS_FAILED' });
  for (const load of [(text) => engine.loadBlocksFromString(text), (text) => engine.loadSceneFromString(text)]) {
    await assert.rejects(load('QOR2AAAA'), { message: /^\[the text is no JSON: an invalid value at byte 0 of the document\] / });
  }
  const blocks = engine.findAll().length;
  await assert.rejects(engine.loadBlocksFromString(qor2('{"format": ')), { code: 'SCENE.BLOCKS_INPUT_INVALID' });
  assert.equal(engine.findAll().length, blocks);
});

test('loadBlocksFromString makes the blocks at once but settles later', async (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const document = await engine.saveBlocksToString(blocks);
  const before = engine.findAll().length;
  const promise = engine.loadBlocksFromString(document);
  const state = track(promise);
  assert.ok(promise instanceof Promise);
  assert.equal(engine.findAll().length, before + 1, 'the block exists when the method returns');
  await Promise.resolve();
  assert.equal(state.settled, false, 'not settled within the same turn');
  // How many turns the queued settlement takes depends on the machine's load.
  for (let turn = 0; turn < 200 && !state.settled; turn++) await nextTurn();
  assert.equal(state.settled, true);
  assert.equal(state.value.length, 1);
  assert.equal(engine.isValid(state.value[0]), true);
});

test('load refusals reject with the binding or engine text', async (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine);
  const cases = [
    [() => engine.loadBlocksFromString(''), 'Cannot load from empty string.\n'],
    [() => engine.loadBlocksFromString('  '), 'Received empty blocks content.\n'],
    [() => engine.loadBlocksFromString('not a document'),
      '[the text is no JSON: an invalid value at byte 0 of the document] Received blocks input is not a valid serialization.\n'],
    [() => engine.loadBlocksFromURL('blocks/relative.json'), 'Relative URLs are not supported.\n'],
  ];
  for (const [call, message] of cases) {
    const promise = call();
    assert.ok(promise instanceof Promise);
    assert.equal(await rejectionOf(promise), message);
  }
});

test('saves name the first id that is no block by its index in the list', async (t) => {
  const engine = cpuEngine(t);
  const { scene, blocks } = sceneWithPage(engine, 1);
  const destroyed = engine.create('graphic');
  engine.destroy(destroyed);
  const before = await engine.saveSceneToString(scene);
  for (const method of ['saveBlocksToString', 'saveBlocksToArchive']) {
    for (const [list, index] of [
      [[blocks[0], destroyed], 1],
      [[blocks[0], 999999], 1],
      [[-1], 0],
      [[destroyed, 999999], 0],
      [[blocks[0], blocks[0], 4294967295], 2],
    ]) {
      const promise = engine[method](list);
      const error = await promise.then(() => null, (refused) => refused);
      assert.deepEqual([error?.code, error?.message],
        ['SCENE.BLOCK_AT_INDEX_INVALID', `Block at index ${index} is invalid. Can't save list.\n`], `${method}(${list})`);
    }
  }
  assert.equal(await engine.saveSceneToString(scene), before);
  // An empty list passes the checks.
  assert.equal(typeof (await engine.saveBlocksToString([])), 'string');
});

// A block set holding the scene loaded as a second scene beside the
// engine's one: its save is refused, and a block set that holds a scene
// anyway (the scene's and camera's elements of a scene document) is refused
// as it loads, the engine's blocks as they were.
test('a block set holds no scene: its save and its load are refused', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks } = sceneWithPage(engine, 1);
  engine.update();
  const refusal = `Could not write the blocks: block ${scene} is a scene, which a block set cannot hold\n`;
  for (const method of ['saveBlocksToString', 'saveBlocksToArchive']) {
    for (const list of [[scene], [blocks[0], scene], [page, scene]]) {
      assert.equal(await rejectionOf(engine[method](list)), refusal, `${method}(${list})`);
    }
  }
  const decode = (text) => JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
  const set = decode(await engine.saveBlocksToString([blocks[0]]));
  const other = cpuEngine(t);
  const otherScene = other.createScene();
  const sceneDocument = decode(await other.saveSceneToString(otherScene));
  set.designElements.designElements = sceneDocument.designElements;
  set.designElements.hierarchies = [{ root: otherScene, children: sceneDocument.hierarchy.children }];
  set.designElements.parents = [4294967295];
  const before = engine.findAll();
  const text = `QOR1${Buffer.from(JSON.stringify(set)).toString('base64')}`;
  assert.equal(await rejectionOf(engine.loadBlocksFromString(text)),
    `[block ${otherScene} is a scene, which a block set cannot hold] Received blocks input is not a valid serialization.\n`);
  engine.update();
  assert.deepEqual(engine.findAll(), before);
  assert.deepEqual(engine.findByType('scene'), [scene]);
  // The same set with the scene's camera alone as its block loads.
  set.designElements.designElements = sceneDocument.designElements.filter((e) => e.id.endsWith('/camera'));
  const camera = set.designElements.designElements[0].entity;
  set.designElements.hierarchies = [{ root: camera, children: [{ key: camera, value: [] }] }];
  const loaded = await engine.loadBlocksFromString(`QOR1${Buffer.from(JSON.stringify(set)).toString('base64')}`);
  assert.deepEqual(loaded.map((block) => engine.getType(block)), ['//velmar.qor/camera']);
});

test('saveBlocksToArchive resolves with a Buffer holding a ZIP archive', async (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const archive = await engine.saveBlocksToArchive(blocks);
  assert.ok(Buffer.isBuffer(archive));
  assert.equal(archive.subarray(0, 4).toString('latin1'), 'PK\x03\x04');
});

// Numbers the JSON parser once converted wrongly or read outside its tables
// for (the first crashed the process): each loads as the nearest double.
test('a position written with many zeros and an exponent loads as its nearest double, in block sets and scenes', async (t) => {
  const engine = cpuEngine(t);
  const { scene, blocks } = sceneWithPage(engine, 1);
  const [block] = blocks;
  engine.setPositionX(block, 321.5);
  const cases = [[`0.${'0'.repeat(44)}5e-320`, 0], ['0e-300', 0], ['0e308', 0], [`0.${'0'.repeat(340)}1`, 0],
    ['3215e-1', 321.5]];
  const withX = (text, x) => {
    const json = Buffer.from(text.slice(4), 'base64').toString('utf8');
    const written = json.replace(/("left": \{\s*"version": 1,\s*"unit": 1,\s*"value": )321\.5/, `$1${x}`);
    assert.notEqual(written, json);
    return 'QOR1' + Buffer.from(written, 'utf8').toString('base64');
  };
  const blockSet = await engine.saveBlocksToString([block]);
  const sceneText = await engine.saveSceneToString(scene);
  for (const [x, expected] of cases) {
    const loader = cpuEngine(t);
    const [loaded] = await loader.loadBlocksFromString(withX(blockSet, x));
    assert.equal(loader.getPositionX(loaded), expected, x);
    await loader.loadSceneFromString(withX(sceneText, x));
    const graphics = loader.findByType('graphic');
    assert.equal(graphics.length, 1);
    assert.equal(loader.getPositionX(graphics[0]), expected, x);
  }
});

// The stroke of a scene document whose enumerations hold numbers that name
// no value (a later engine's styles, positions, corners or caps): the scene
// loads, draws as the defaults (Solid, Center, Miter, Butt) and is saved with
// the same numbers. The generic getter says the value is invalid; the typed
// getters name the default the stroke draws as.
test('a stroke whose enumerations name no value loads, draws as the defaults and is saved as it was', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = pageOfSize(engine, [100, 80]);
  const block = addGraphic(engine, page, 'rect', [20, 20, 50, 30], colorFill(engine, [0, 0, 1, 1]));
  engine.setStrokeEnabled(block, true);
  engine.setStrokeWidth(block, 8);
  engine.setStrokeColorRGBA(block, 1, 0, 0, 1);
  const unlisted = { style: 77, position: 9, cornerGeometry: 77, cap: 9, startCap: 3, endCap: 4000000000,
    dashStartCap: 5, dashEndCap: 6 };
  const strokeOf = (document) => document.designElements.find((e) => e.id === '//velmar.qor/graphic').stroke;
  const parse = (text) => JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
  const document = parse(await engine.saveSceneToString(scene));
  Object.assign(strokeOf(document), unlisted);
  const text = 'QOR1' + Buffer.from(JSON.stringify(document), 'utf8').toString('base64');

  const loader = cpuEngine(t);
  const loadedScene = await loader.loadSceneFromString(text);
  const [loadedPage] = loader.getPages(loadedScene);
  const [loaded] = loader.findByType('graphic');
  for (const key of ['style', 'position', 'cornerGeometry', 'cap', 'startCap', 'endCap', 'dashStartCap', 'dashEndCap']) {
    throwsEngineError(() => loader.getEnum(loaded, `stroke/${key}`), `stroke/${key} holds an invalid enum value.`, key);
  }
  assert.deepEqual(loader.getEnumValues('stroke/cornerGeometry'), ['Bevel', 'Miter', 'Round']);
  assert.deepEqual([loader.getStrokeStyle(loaded), loader.getStrokePosition(loaded),
    loader.getStrokeCornerGeometry(loaded), loader.getStrokeCap(loaded)], ['Solid', 'Center', 'Miter', 'Butt']);
  // Drawn and measured as the stroke of the defaults.
  assert.deepEqual(Buffer.from(await loader.exportToBuffer(loadedPage, 'image/png')),
    Buffer.from(await engine.exportToBuffer(page, 'image/png')), 'the page');
  assert.deepEqual(Buffer.from(await loader.exportToBuffer(loaded, 'image/png')),
    Buffer.from(await engine.exportToBuffer(block, 'image/png')), 'the block on its own');
  // Saved with the numbers it was read with, and loaded again.
  const saved = await loader.saveSceneToString(loadedScene);
  assert.deepEqual({ ...strokeOf(parse(saved)) }, { ...strokeOf(document) });
  const again = cpuEngine(t);
  await again.loadSceneFromString(saved);
  throwsEngineError(() => again.getEnum(again.findByType('graphic')[0], 'stroke/position'),
    'stroke/position holds an invalid enum value.');
  // A name sets a listed value again.
  loader.setEnum(loaded, 'stroke/cornerGeometry', 'Round');
  assert.equal(loader.getEnum(loaded, 'stroke/cornerGeometry'), 'Round');
});
