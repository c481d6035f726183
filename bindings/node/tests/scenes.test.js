// Creating, saving and loading scenes.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { mod, cpuEngine, sceneStructure } = require('./support.js');
const { readZipEntries, storedZip } = require('./zip_files.js');
const { pump } = require('../../../index.js');

async function saveReload(engine, scene, options) {
  const text = await engine.saveSceneToString(scene, options);
  assert.equal(typeof text, 'string');
  const other = mod.createEngine('', 'cpu');
  try {
    const loaded = await other.loadSceneFromString(text);
    assert.equal(typeof loaded, 'number');
    return { text, again: await other.saveSceneToString(loaded, options) };
  } finally {
    other.dispose();
  }
}

test('createScene and createVideoScene return block ids at once', (t) => {
  const engine = cpuEngine(t);
  for (const create of [() => engine.createScene(), () => engine.createScene('VerticalStack'), () => engine.createVideoScene()]) {
    const scene = create();
    assert.equal(typeof scene, 'number');
    assert.ok(Number.isInteger(scene) && scene >= 0 && scene <= 0xffffffff);
  }
});

test('a new scene leaves the old ids dead; a load gives its blocks the ids its document holds', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const graphic = engine.create('graphic');
  engine.appendChild(page, graphic);
  const text = await engine.saveSceneToString(scene);
  engine.createScene();
  for (const id of [scene, page, graphic]) assert.equal(engine.isValid(id), false, `${id} after createScene`);
  assert.equal(await engine.loadSceneFromString(text), scene);
  assert.deepEqual([page, graphic].map((id) => engine.getType(id)), ['//velmar.qor/page', '//velmar.qor/graphic']);
  assert.deepEqual(engine.getChildren(page), [graphic]);
  const ids = (saved) => JSON.parse(Buffer.from(saved.slice(4), 'base64').toString('utf8')).designElements.map((e) => e.entity).sort();
  assert.ok(ids(text).includes(page) && ids(text).includes(graphic));
  assert.deepEqual(ids(await engine.saveSceneToString(scene)), ids(text));
});

// Loads a document into a fresh engine and saves it again without compression.
async function plainCopy(text) {
  const other = mod.createEngine('', 'cpu');
  try {
    return await other.saveSceneToString(await other.loadSceneFromString(text));
  } finally {
    other.dispose();
  }
}

test('a saved scene loads into a second engine with the same blocks, hierarchy and properties', async (t) => {
  const engine = cpuEngine(t);
  for (const layout of ['Free', 'HorizontalStack']) {
    const scene = engine.createScene(layout);
    const { text, again } = await saveReload(engine, scene);
    const saved = sceneStructure(text);
    assert.ok(Object.keys(saved.elements).length >= 2, layout);
    assert.deepEqual(sceneStructure(again), saved, layout);
  }
});

// The values stored under `key` anywhere in a saved (uncompressed) document.
function valuesOf(text, key) {
  const json = JSON.parse(text.startsWith('QOR1') ? Buffer.from(text.slice(4), 'base64').toString('utf8') : text);
  const found = [];
  (function walk(value) {
    if (Array.isArray(value)) value.forEach(walk);
    else if (value && typeof value === 'object') {
      for (const [k, v] of Object.entries(value)) {
        if (k === key) found.push(v);
        walk(v);
      }
    }
  })(json);
  return found;
}

test('the scene layout name reaches the engine', async (t) => {
  const engine = cpuEngine(t);
  const cases = [[[], 0], [[3], 0], [['Free'], 0], [['VerticalStack'], 1], [['HorizontalStack'], 2],
    [['DepthStack'], 3]];
  for (const [args, layout] of cases) {
    const text = await engine.saveSceneToString(engine.createScene(...args));
    assert.deepEqual(valuesOf(text, 'layout'), [layout], JSON.stringify(args));
  }
  assert.throws(() => engine.createScene('NoSuchLayout'),
    { message: "Invalid enum value, expected one of: ['Free', 'VerticalStack', 'HorizontalStack', 'DepthStack']\n" });
});

test('save options: compression is read leniently, its numbers as bytes', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const plain = await engine.saveSceneToString(scene);
  for (const options of [null, 7, 'zstd', {}, { compression: 5 }, { compression: { format: 'zstd' } }]) {
    assert.equal(await engine.saveSceneToString(scene, options), plain, JSON.stringify(options));
  }
  const zstd = await engine.saveSceneToString(scene, { compression: { format: 1, level: 3 } });
  assert.notEqual(zstd, plain);
  // A number no byte holds names no format or level: refused, never wrapped
  // into one (257 was format 1, 256 level 0).
  for (const compression of [{ format: 257, level: 3 }, { format: 1, level: 256 }, { format: 1.5 }, { format: -1 }]) {
    const [key, value] = Object.entries(compression).find(([, v]) => !(Number.isInteger(v) && v >= 0 && v <= 255));
    assert.throws(() => engine.saveSceneToString(scene, { compression }),
      { message: `The value ${value} of compression.${key} is out of range: it must be an integer from 0 to 255.\n` },
      JSON.stringify(compression));
  }
  // The compressed documents hold the scene that the plain one holds.
  assert.deepEqual(sceneStructure(await plainCopy(zstd)), sceneStructure(plain));
  const { again } = await saveReload(engine, scene, { compression: { format: 1, level: 3 } });
  assert.ok(again.startsWith('QOR2'));
  assert.deepEqual(sceneStructure(await plainCopy(again)), sceneStructure(plain));
});

// The levels and formats were said nowhere but in the engine: the
// declarations say them, and the module does what they say.
test('the compression levels and formats of a save are those the declarations give', async (t) => {
  const engine = cpuEngine(t);
  const { scene } = pageWithRect(engine);
  for (let i = 0; i < 40; i += 1) engine.duplicate(engine.findByType('graphic')[0]);
  const save = (compression) => engine.saveSceneToString(scene, { compression });
  const [fastest, normal, strongest] = [await save({ format: 1, level: 0 }), await save({ format: 1, level: 1 }),
    await save({ format: 1, level: 2 })];
  assert.ok(fastest.length > normal.length && normal.length > strongest.length,
    `${fastest.length}, ${normal.length}, ${strongest.length} characters`);
  assert.equal(await save({ format: 1 }), normal, 'level 1 is the default');
  assert.equal(await save({ format: 1, level: 9 }), normal, 'another level is zstd\'s default, as 1');
  assert.equal(await save({ format: 2 }), await save({}), 'another format saves uncompressed');
  const declarations = fs.readFileSync(path.join(__dirname, '..', '..', '..', 'index.d.ts'), 'utf8');
  const declared = /\/\*\*((?:(?!\*\/)[\s\S])*)\*\/\nexport interface SaveSceneOptions/.exec(declarations);
  assert.ok(declared, 'SaveSceneOptions has its comment');
  for (const words of ['level 0 is the fastest', '1 (the default) normal', '2 the strongest', 'format 1 compresses']) {
    assert.ok(declared[1].replace(/\s*\* /g, ' ').includes(words), `the declaration says "${words}"`);
  }
});

test('a document that is not a scene rejects with the engine error', async (t) => {
  const engine = cpuEngine(t);
  for (const text of ['', 'not a scene', '{"format": 1}']) {
    await assert.rejects(engine.loadSceneFromString(text), (error) => {
      assert.equal(error.name, 'Error');
      assert.ok(error.message.endsWith('\n'));
      return true;
    }, JSON.stringify(text));
  }
});

// A scene with a page holding a rectangle graphic.
function pageWithRect(engine) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.appendChild(page, graphic);
  return { scene, page, graphic };
}

// The JSON of a saved document, and a document text from JSON.
const decode = (text) => JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
const encode = (doc) => `QOR1${Buffer.from(JSON.stringify(doc)).toString('base64')}`;

test('a document whose effect lacks a member, or holds one of the wrong kind, rejects naming the member', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page, graphic } = pageWithRect(engine);
  engine.appendEffect(graphic, engine.createEffect('mirror'));
  const mirrorOf = (elements) => elements.find((element) => element.id === '//velmar.qor/effect/mirror');
  const sceneText = await engine.saveSceneToString(scene);
  const blocksText = await engine.saveBlocksToString([graphic]);
  const documents = [
    ['scene', sceneText, (doc) => mirrorOf(doc.designElements), (text) => engine.loadSceneFromString(text)],
    ['blocks', blocksText, (doc) => mirrorOf(doc.designElements.designElements), (text) => engine.loadBlocksFromString(text)],
  ];
  const damages = [
    ['without "side"', (mirror) => { delete mirror.side; }, /JSON Parsing failed - provided NVP \(side\) not found/],
    ['with "side": 1.5', (mirror) => { mirror.side = 1.5; }, /Serialization JSON error - member \(side\) has the wrong type/],
    ['with "side" as text', (mirror) => { mirror.side = '1'; }, /Serialization JSON error - member \(side\) has the wrong type/],
  ];
  for (const [kind, text, mirror, load] of documents) {
    for (const [what, damage, words] of damages) {
      const doc = decode(text);
      damage(mirror(doc));
      await assert.rejects(load(encode(doc)), (error) => {
        assert.match(error.message, words, `${kind} ${what}`);
        assert.match(error.message, /is not a valid serialization\.\n$/, `${kind} ${what}`);
        return true;
      });
    }
  }
  assert.deepEqual(engine.getChildren(page), [graphic], 'the scene stays');
});

test('a document that lists a child more than once is refused, naming the child, before its blocks are read', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page, graphic } = pageWithRect(engine);
  // The page lists the graphic three times; the graphic's opacity is one
  // that only reading the element refuses, which the hierarchy check comes
  // before.
  const damage = (doc, elements, hierarchies) => {
    for (const hierarchy of hierarchies) {
      const entry = hierarchy.children.find((e) => e.key === page);
      entry.value.push(graphic, graphic);
    }
    elements.find((element) => element.entity === graphic).opacity = 1e300;
    return doc;
  };
  const damagedScene = (text) => {
    const doc = decode(text);
    return encode(damage(doc, doc.designElements, [doc.hierarchy]));
  };
  const sceneText = damagedScene(await engine.saveSceneToString(scene));
  const blocksDoc = decode(await engine.saveBlocksToString([page]));
  const blocksText = encode(damage(blocksDoc, blocksDoc.designElements.designElements, blocksDoc.designElements.hierarchies));
  const archive = readZipEntries(await engine.saveSceneToArchive(scene));
  assert.equal(archive[0].name, 'scene.scene');
  archive[0].data = Buffer.from(damagedScene(archive[0].data.toString('latin1')), 'latin1');
  const archiveUrl = engine.createBuffer();
  engine.setBufferData(archiveUrl, 0, new Uint8Array(storedZip(archive)));
  const why = `[block ${graphic} is listed more than once among the children of block ${page}]`;
  const loads = [
    ['scene', () => engine.loadSceneFromString(sceneText), 'scene'],
    ['blocks', () => engine.loadBlocksFromString(blocksText), 'blocks'],
    ['scene archive', () => pump(engine, engine.loadSceneFromArchiveURL(archiveUrl)), 'scene'],
  ];
  for (const [what, load, kind] of loads) {
    await assert.rejects(load(), (error) => {
      assert.equal(error.message, `${why} Received ${kind} input is not a valid serialization.\n`, what);
      return true;
    }, what);
  }
  assert.deepEqual(engine.getChildren(page), [graphic], 'the scene stays');
});

// Three graphics on a page, each with a rectangle; the first alone with a
// colour fill, which the document then gives the other two as well while
// its list of users (its connections) still names the first alone.
async function sharedFillDocuments(engine) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const graphics = [0, 1, 2].map(() => {
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    engine.appendChild(page, graphic);
    return graphic;
  });
  const fill = engine.createFill('color');
  engine.setFill(graphics[0], fill);
  const share = (elements) => {
    for (const element of elements) {
      if (graphics.slice(1).includes(element.entity)) element.block_fill.value = fill;
    }
    assert.deepEqual(elements.find((element) => element.entity === fill).block_render_connections, [graphics[0]]);
  };
  const sceneDoc = decode(await engine.saveSceneToString(scene));
  share(sceneDoc.designElements);
  const blocksDoc = decode(await engine.saveBlocksToString(graphics));
  share(blocksDoc.designElements.designElements);
  return { graphics, fill, scene: encode(sceneDoc), blocks: encode(blocksDoc), sceneDoc, blocksDoc };
}

test('a fill that a document gives three graphics lives until the last of them goes, whatever its stored users say', async (t) => {
  const engine = cpuEngine(t);
  const documents = await sharedFillDocuments(engine);
  const loads = [
    ['scene', async (other) => {
      const scene = await other.loadSceneFromString(documents.scene);
      return other.getChildren(other.getChildren(scene).find((c) => other.getType(c) === '//velmar.qor/page'));
    }],
    ['blocks', (other) => other.loadBlocksFromString(documents.blocks)],
  ];
  for (const [what, load] of loads) {
    const other = cpuEngine(t);
    const [first, second, third] = await load(other);
    const fill = other.getFill(first);
    assert.equal(other.getFill(second), fill, what);
    assert.equal(other.getFill(third), fill, what);
    // Destroying the one its stored list named leaves it to the others.
    other.destroy(first);
    assert.equal(other.isValid(fill), true, what);
    const copy = other.duplicate(second);
    assert.equal(other.isValid(other.getFill(copy)), true, what);
    other.destroy(copy);
    other.destroy(second);
    assert.equal(other.getFill(third), fill, what);
    other.destroy(third);
    assert.equal(other.isValid(fill), false, what);
  }
});

test('a document in which two blocks name one shape is refused before it replaces anything', async (t) => {
  const engine = cpuEngine(t);
  const { graphics, sceneDoc, blocksDoc } = await sharedFillDocuments(engine);
  const shareShape = (elements) => {
    const shape = elements.find((element) => element.entity === graphics[2]).block_shape.value;
    elements.find((element) => element.entity === graphics[0]).block_shape.value = shape;
    return shape;
  };
  const shape = shareShape(sceneDoc.designElements);
  shareShape(blocksDoc.designElements.designElements);
  const why = `[blocks ${graphics[0]} and ${graphics[2]} both name the shape block ${shape}, which serves one block]`;
  const other = cpuEngine(t);
  const kept = other.createScene();
  await assert.rejects(other.loadSceneFromString(encode(sceneDoc)), {
    message: `${why} Received scene input is not a valid serialization.\n`,
  });
  await assert.rejects(other.loadBlocksFromString(encode(blocksDoc)), {
    message: `${why} Received blocks input is not a valid serialization.\n`,
  });
  assert.equal(other.getType(kept), '//velmar.qor/scene', 'the scene stays');
  assert.deepEqual(other.findByType('graphic'), [], 'no block of the set stays');
});

const blockMethods = ['create', 'appendChild', 'getChildren', 'getType', 'setWidth', 'getWidth', 'setPositionX', 'getPositionX'];
const haveBlockMethods = blockMethods.every((name) => name in mod.VantorEngine.prototype);

test('a scene with pages and graphics survives the trip into another engine', { skip: !haveBlockMethods && 'block methods not built' }, async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  for (let p = 0; p < 2; p++) {
    const page = engine.create('page');
    engine.setWidth(page, 800 + p);
    engine.appendChild(scene, page);
    for (let g = 0; g < 3; g++) {
      const graphic = engine.create('graphic');
      engine.setPositionX(graphic, 10 * g + p);
      engine.setWidth(graphic, 50 + g);
      engine.appendChild(page, graphic);
    }
  }
  engine.update();

  const describe = (e, block) => ({
    type: e.getType(block),
    x: e.getPositionX(block),
    width: e.getWidth(block),
    children: e.getChildren(block).map((child) => describe(e, child)),
  });
  const before = describe(engine, scene);
  const pages = before.children.filter((child) => child.type.endsWith('page'));
  assert.equal(pages.length, 2, JSON.stringify(before));
  assert.deepEqual(pages.map((page) => page.width), [800, 801]);
  assert.deepEqual(pages[1].children.map((graphic) => [graphic.type, graphic.x, graphic.width]),
    [['//velmar.qor/graphic', 1, 50], ['//velmar.qor/graphic', 11, 51], ['//velmar.qor/graphic', 21, 52]]);

  const text = await engine.saveSceneToString(scene);
  const other = mod.createEngine('', 'cpu');
  try {
    const loaded = await other.loadSceneFromString(text);
    other.update();
    assert.deepEqual(describe(other, loaded), before);
  } finally {
    other.dispose();
  }
});

test('templates: a scene must exist, and a bad URL is refused before that is checked', async (t) => {
  const engine = cpuEngine(t);
  const template = await engine.saveSceneToString(engine.createScene('VerticalStack'));
  const empty = cpuEngine(t);
  await assert.rejects(empty.applyTemplateFromString(template), {
    name: 'Error',
    message: 'A scene must already exist for a template to be applied to it.\n',
  });
  await assert.rejects(empty.applyTemplateFromURL('https://example.com/t\u00e9mplate.json'), (error) => {
    assert.notEqual(error.message, 'A scene must already exist for a template to be applied to it.\n');
    assert.ok(error.message.endsWith('\n'));
    return true;
  });
  // With a scene, the template is applied and the promise resolves with undefined.
  engine.createScene();
  assert.equal(await engine.applyTemplateFromString(template), undefined);
});

// A template keeps the scene's page size: that of the pages the host made
// and sized, as that of a scene loaded from its document. So the template
// ends the same whether or not the scene was saved and loaded first. A
// scene without a page, or whose page has no fixed size, has no page size
// to keep: the template's pages keep their own.
test('a template takes the page size of the scene it is applied to, built or loaded', async (t) => {
  const engine = cpuEngine(t);
  const templateScene = engine.createScene();
  const templatePage = engine.create('page');
  engine.setWidth(templatePage, 200);
  engine.setHeight(templatePage, 100);
  engine.appendChild(templateScene, templatePage);
  const square = engine.create('graphic');
  engine.setShape(square, engine.createShape('rect'));
  engine.setFill(square, engine.createFill('color'));
  engine.setWidth(square, 50);
  engine.setHeight(square, 50);
  engine.appendChild(templatePage, square);
  const template = await engine.saveSceneToString(templateScene);
  const cases = [
    // design unit, the pages' sizes in it (and width mode), the size the template's page gets
    ['Pixel', [[1080, 1080]], [1080, 1080]],
    ['Millimeter', [[210, 297]], [210, 297]],
    ['Pixel', [[800, 600], [400, 300]], [400, 300]],
    ['Pixel', [], [200, 100]],
    ['Inch', [], [0.67, 0.33]],
    ['Pixel', [[50, 600, 'Percent']], [200, 100]],
  ];
  for (const [unit, sizes, expected] of cases) {
    const ended = [];
    for (const reload of [false, true]) {
      const scene = engine.createScene();
      engine.setDesignUnit(scene, unit);
      for (const [width, height, widthMode] of sizes) {
        const page = engine.create('page');
        engine.setWidth(page, width);
        engine.setHeight(page, height);
        if (widthMode) engine.setWidthMode(page, widthMode);
        engine.appendChild(scene, page);
      }
      if (reload) await engine.loadSceneFromString(await engine.saveSceneToString(scene));
      await engine.applyTemplateFromString(template);
      const [root] = engine.findByType('scene');
      const [page] = engine.getPages();
      const [graphic] = engine.findByType('graphic');
      const what = `${unit} ${JSON.stringify(sizes)}${reload ? ', saved and loaded' : ''}`;
      assert.equal(engine.getDesignUnit(root), unit, what);
      assert.deepEqual([engine.getWidth(page), engine.getHeight(page)].map((v) => Math.round(v * 100) / 100), expected, what);
      ended.push([engine.getWidth(graphic), engine.getHeight(graphic), engine.getPositionX(graphic), engine.getPositionY(graphic)]);
    }
    assert.deepEqual(ended[0], ended[1], `${unit} ${JSON.stringify(sizes)}: built and loaded alike`);
  }
});

// A collection that runs now, so that texts nobody holds any more are freed.
function collectGarbage() {
  require('node:v8').setFlagsFromString('--expose-gc');
  require('node:vm').runInNewContext('gc')();
}

test('a large saved scene is text of its own: it outlives its engine, and saves after changes hold no stale bytes', { skip: !haveBlockMethods && 'block methods not built' }, async () => {
  const decode = (text) => JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
  const names = (doc) => doc.designElements.map((element) => element.block_common?.name).filter(Boolean).sort();
  const engine = mod.createEngine('', 'cpu');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const graphics = [];
  for (let i = 0; i < 60; i++) {
    const graphic = engine.create('graphic');
    engine.setName(graphic, `g${i}`);
    engine.appendChild(page, graphic);
    graphics.push(graphic);
  }
  const first = await engine.saveSceneToString(scene);
  assert.ok(first.length > 256 * 1024, `a text large enough to leave the JavaScript heap (${first.length})`);
  assert.equal(await engine.saveSceneToString(scene), first, 'a second save writes the same text');

  for (const graphic of graphics.slice(10)) engine.destroy(graphic);
  const smaller = await engine.saveSceneToString(scene);
  assert.ok(smaller.length < first.length / 2);
  assert.deepEqual(names(decode(smaller)), Array.from({ length: 10 }, (_, i) => `g${i}`).sort());

  engine.dispose();
  collectGarbage();
  const expected = Array.from({ length: 60 }, (_, i) => `g${i}`).sort();
  assert.deepEqual(names(decode(first)), expected);
  const other = mod.createEngine('', 'cpu');
  try {
    const loaded = await other.loadSceneFromString(first);
    const [loadedPage] = other.getChildren(loaded).filter((child) => other.getType(child).endsWith('page'));
    assert.deepEqual(other.getChildren(loadedPage).map((child) => other.getName(child)).sort(), expected);
  } finally {
    other.dispose();
  }
});

// A collected text gives its memory back once: a text saved after it may
// take that memory, but two live texts never share it.
test('texts saved after a collected one each keep their own bytes', { skip: !haveBlockMethods && 'block methods not built' }, async () => {
  const decode = (text) => JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
  const names = (text) => decode(text).designElements.map((element) => element.block_common?.name).filter(Boolean).sort();
  const engine = mod.createEngine('', 'cpu');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const graphics = [];
  for (let i = 0; i < 80; i++) {
    const graphic = engine.create('graphic');
    engine.setName(graphic, `g${i}`);
    engine.appendChild(page, graphic);
    graphics.push(graphic);
  }
  const settle = async () => {
    for (let i = 0; i < 3; i++) {
      collectGarbage();
      await new Promise((resolve) => setImmediate(resolve));
    }
  };
  let dropped = await engine.saveSceneToString(scene);
  assert.ok(dropped.length > 256 * 1024, `a text out of the JavaScript heap (${dropped.length})`);
  dropped = null;
  await settle();
  const texts = [];
  for (let round = 0; round < 3; round++) {
    engine.setName(graphics[0], `round${round}`);
    texts.push(await engine.saveSceneToString(scene));
    await settle();
  }
  engine.dispose();
  await settle();
  texts.forEach((text, round) => {
    const expected = [`round${round}`, ...Array.from({ length: 79 }, (_, i) => `g${i + 1}`)].sort();
    assert.deepEqual(names(text), expected, `the text of round ${round}`);
  });
});

// Saves a scene of ten graphics, plain and compressed; returns each save's
// length or error message.
async function plainAndCompressedSaves(mod) {
  const engine = mod.createEngine('', 'cpu');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  for (let i = 0; i < 10; i++) engine.appendChild(page, engine.create('graphic'));
  const outcome = (promise) => promise.then((text) => ({ length: text.length }), (error) => ({ error: error.message }));
  const out = {};
  out.plain = await outcome(engine.saveSceneToString(scene));
  out.compressed = await outcome(engine.saveSceneToString(scene, { compression: { format: 1 } }));
  out.children = engine.getChildren(page).length;
  engine.dispose();
  return out;
}

// The same in a child process whose module takes `limit` for the longest
// JavaScript string.
function savesUnderStringLimit(limit) {
  const script = `
    const mod = require(${JSON.stringify(require.resolve('../../../index.js'))});
    (${plainAndCompressedSaves})(mod).then((out) => process.stdout.write(JSON.stringify(out)));
  `;
  const env = { ...process.env, VANTOR_TEST_MAX_STRING_LENGTH: String(limit) };
  const result = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 120000, env });
  assert.equal(result.status, 0, result.stderr);
  return JSON.parse(result.stdout);
}

test('a saved scene longer than a JavaScript string holds rejects, saying how long it is and what fits', { skip: !haveBlockMethods && 'block methods not built' }, async () => {
  // The plain text has the same length in every process; the compressed one
  // varies by a few characters with the blocks' random UUIDs.
  const { plain, compressed } = await plainAndCompressedSaves(mod);
  assert.ok(compressed.length < plain.length / 4, JSON.stringify({ plain, compressed }));

  const below = savesUnderStringLimit(plain.length - 1);
  assert.equal(below.plain.error, `[The saved scene is ${plain.length} characters long ` +
    `(${(plain.length / 1e6).toFixed(1)} MB), more than the longest JavaScript string (${plain.length - 1} characters). ` +
    'Save it compressed, with the options { compression: { format: 1 } }, which makes the text many times shorter] ' +
    'The result is larger than a JavaScript value holds.\n');
  assert.ok(below.compressed.length < plain.length / 4, JSON.stringify(below));
  assert.equal(below.children, 10);

  // The limit counts characters: a text of exactly that length fits.
  assert.equal(savesUnderStringLimit(plain.length).plain.length, plain.length);

  const half = Math.floor(compressed.length / 2);
  const tooLong = savesUnderStringLimit(half);
  assert.match(tooLong.plain.error, /Save it compressed/);
  assert.match(tooLong.compressed.error, new RegExp(`^\\[The saved scene is \\d+ characters long .*\\(${half} characters\\)\\. ` +
    'Even compressed, the scene is too large to save as a string: save it with saveSceneToArchive\\] ' +
    'The result is larger than a JavaScript value holds\\.\n$'));
});

// The pages of a free scene line up from the left in the order they were
// appended, 40 pixels apart, whether the host lets a frame pass after each
// page or appends them all in one frame.
test('pages appended to a free scene in one frame line up in their order, as with a frame after each', (t) => {
  const engine = cpuEngine(t);
  const placed = (framePerPage) => {
    engine.createScene();
    const [scene] = engine.findByType('scene');
    for (const width of [100, 150, 200]) {
      const page = engine.create('page');
      engine.setWidth(page, width);
      engine.setHeight(page, 80);
      engine.appendChild(scene, page);
      if (framePerPage) engine.update();
    }
    engine.update();
    return engine.getPages().map((page) => [engine.getPositionX(page), engine.getPositionY(page)]);
  };
  const expected = [[0, 0], [140, 0], [330, 0]];
  assert.deepEqual(placed(true), expected, 'a frame after each page');
  assert.deepEqual(placed(false), expected, 'all pages in one frame');
});
