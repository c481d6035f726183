// What a document from outside may hold and make: a budget of values
// ("documents/maxValues") checked as the text is read, at every door;
// members the format does not have read and left unbuilt; a budget of the
// blocks a document makes ("documents/maxBlocks"), checked before any is
// made; a compressed document that opens no object refused as it comes out;
// large asset definitions read off the JavaScript thread; and the captions
// imports may give a scene ("captions/maxCaptions").
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { cpuEngine, mod, track, waitFor } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');
const { storedZip } = require('./zip_files.js');
const { zstdOf, zstdPieces, zstdRepeated } = require('./zstd_frames.js');
const { growthOf } = require('./peak_memory.js');

// Keeps frames running while `promise` settles.
async function pumped(engine, promise, limitMs = 60000) {
  const state = track(promise);
  await waitFor(() => (engine.update(), state.settled), limitMs);
  return promise;
}

const sceneReader = 'Received scene input is not a valid serialization.';
const blocksReader = 'Received blocks input is not a valid serialization.';
const sourceReader = 'Invalid JSON content for local asset source. Expected \'id\' and \'assets\' fields.';
const tooMany = (limit, reader) =>
  `[JSON text holds more than the limit of ${limit} values set by "documents/maxValues"] ${reader}`;

const unwrapped = (text) => JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));

// The saved texts of a scene with a page and a graphic (with its shape and
// fill), and of its graphic as a block set; an asset source definition.
async function savedDocuments(engine) {
  const { scene, blocks } = sceneWithPage(engine, 1);
  engine.setShape(blocks[0], engine.createShape('rect'));
  engine.setFill(blocks[0], engine.createFill('color'));
  return {
    scene: unwrapped(await engine.saveSceneToString(scene)),
    blocks: unwrapped(await engine.saveBlocksToString(blocks)),
    source: { id: 'budget', assets: [{ id: 'a' }] },
  };
}

// `doc` with a member the format does not have, holding `count` numbers.
function withUnknownMember(doc, count, body = null) {
  const text = JSON.stringify(doc);
  const member = body ?? `[${'0,'.repeat(count - 1)}0]`;
  return `${text.slice(0, -1)},"unknownMember":${member}}`;
}

// The zstd frame of `text` as a "QOR2" string.
const qor2 = (text) => `QOR2${zstdOf(text).toString('base64')}`;

// A buffer holding the bytes; its URI.
function bufferOf(engine, bytes) {
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(bytes));
  return uri;
}

function tempDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-budgets-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

test('a document holding more values than the budget is refused at every door, at the limit it loads', async (t) => {
  const dir = tempDir(t);
  const engine = mod.createEngine(`file://${dir}/`, 'cpu');
  t.after(() => engine.dispose());
  const docs = await savedDocuments(engine);
  const limit = 5000;
  engine.setSettingInt('documents/maxValues', limit);
  const count = (text) => {
    let values = 0;
    const walk = (value) => {
      values += 1;
      if (value && typeof value === 'object') Object.values(value).forEach(walk);
    };
    walk(JSON.parse(text));
    return values;
  };
  // A text of exactly `values` values, its unknown member making up the rest.
  const exactly = (doc, values) => {
    const base = count(withUnknownMember(doc, 1)) - 1;
    return withUnknownMember(doc, values - base);
  };
  // An archive of the compressed document (a blocks archive holds it plain).
  const archiveOf = (text, name = 'scene.scene') => {
    const file = path.join(dir, `values-${text.length}.zip`);
    fs.writeFileSync(file, storedZip([{ name, data: name === 'scene.scene' ? zstdOf(text) : Buffer.from(text) }]));
    return `file://${file}`;
  };
  // A file of the text.
  const fileOf = (text, name) => {
    const file = path.join(dir, `${name}-${text.length}.json`);
    fs.writeFileSync(file, text);
    return `file://${file}`;
  };
  const doors = [
    ['scene', docs.scene, (text) => engine.loadSceneFromString(text), sceneReader],
    ['scene, compressed', docs.scene, (text) => engine.loadSceneFromString(qor2(text)), sceneReader],
    ['template', docs.scene, (text) => engine.applyTemplateFromString(text), sceneReader],
    ['template, compressed', docs.scene, (text) => engine.applyTemplateFromString(qor2(text)), sceneReader],
    ['archive', docs.scene, (text) => engine.loadSceneFromArchiveURL(archiveOf(text)), sceneReader],
    ['scene by URL', docs.scene, (text) => engine.loadSceneFromURL(fileOf(qor2(text), 'scene')), sceneReader],
    ['template by URL', docs.scene, (text) => engine.applyTemplateFromURL(fileOf(text, 'template')), sceneReader],
    ['blocks', docs.blocks, (text) => engine.loadBlocksFromString(text), blocksReader],
    ['blocks by URL', docs.blocks, (text) => engine.loadBlocksFromURL(fileOf(text, 'blocks')), blocksReader],
    ['blocks archive', docs.blocks, (text) => engine.loadBlocksFromArchiveURL(archiveOf(text, 'blocks.blocks')),
      blocksReader],
    ['asset source', docs.source, async (text) => engine.addLocalAssetSourceFromJSONString(text), sourceReader],
    ['asset source by URI', docs.source, (text) => {
      const file = path.join(dir, `source-${text.length}.json`);
      fs.writeFileSync(file, text);
      return engine.addLocalAssetSourceFromJSONURI(`file://${file}`);
    }, `Invalid JSON content in URI: file://${dir}/source-`],
  ];
  for (const [door, doc, load, reader] of doors) {
    await pumped(engine, load(exactly(doc, limit)));
    const refused = exactly(doc, limit + 1);
    await assert.rejects(pumped(engine, load(refused)), (error) => {
      assert.ok(error.message.startsWith(tooMany(limit, reader)), `${door}: ${error.message}`);
      return true;
    }, door);
  }
  assert.ok(engine.findByType('page').length > 0, 'the scene stayed');
});

test('a few kilobytes of compressed text of hundreds of millions of values are refused before they take memory',
  async (t) => {
    const engine = cpuEngine(t);
    const { scene } = await savedDocuments(engine);
    // 40 million values at the default budget of 33,554,432 (the budget of
    // the compression's ratio, which stops them sooner, left out).
    const flood = qor2(withUnknownMember(scene, 40e6));
    assert.ok(flood.length < 200000, `${flood.length} characters`);
    engine.setSettingInt('documents/maxCompressionRatio', 0);
    engine.update();
    const started = Date.now();
    const grown = await growthOf(() => assert.rejects(engine.loadSceneFromString(flood),
      { message: `${tooMany(1 << 25, sceneReader)}\n` }));
    // What a text of 40 million values took when its values were built: 1.3
    // GB and more (8.8 GB for 268 million).
    assert.ok(grown < 500, `the process grew by ${grown.toFixed(0)} MB`);
    assert.ok(Date.now() - started < 20000, `${Date.now() - started} ms`);
  });

test('members a document does not have are read for their syntax and budget and never built', async (t) => {
  const engine = cpuEngine(t);
  const docs = await savedDocuments(engine);
  // 12 million values in a member no reader reads: built, they took 32
  // bytes each and more.
  const wide = withUnknownMember(docs.scene, 12e6);
  engine.update();
  const grown = await growthOf(async () => {
    await engine.loadSceneFromString(wide);
  });
  assert.ok(grown < 200, `the process grew by ${grown.toFixed(0)} MB`);
  assert.equal(engine.findByType('graphic').length, 1);
  // Its text still has to be JSON text, and the refusal says where it is not.
  const noJson = (reader) => (error) => /^\[the text is no JSON: an invalid value at byte \d+ of the document\] /.test(error.message) &&
    error.message.endsWith(`] ${reader}\n`);
  await assert.rejects(engine.loadSceneFromString(withUnknownMember(docs.scene, 0, '[1,,2]')), noJson(sceneReader));
  await assert.rejects(engine.loadBlocksFromString(withUnknownMember(docs.blocks, 0, '{"a":}')), noJson(blocksReader));
  // The definition document's refusal says why before its fixed words.
  assert.throws(() => engine.addLocalAssetSourceFromJSONString(withUnknownMember(docs.source, 0, '[x]')),
    (error) => error.message.startsWith('[the text is no JSON: ') && error.message.endsWith(`] ${sourceReader}\n`));
  assert.equal(engine.addLocalAssetSourceFromJSONString(withUnknownMember(docs.source, 3)), 'budget');
});

// The scene door and the blocks door take the same documents: a top-level
// member their format does not have, wherever it stands, of any value and
// under a name written with escapes, is skipped by both.
test('both document doors skip the top-level members their format does not have', async (t) => {
  const engine = cpuEngine(t);
  const docs = await savedDocuments(engine);
  const first = (doc, name, value) => `{${name}:${value},${JSON.stringify(doc).slice(1)}`;
  const last = (doc, name, value) => `${JSON.stringify(doc).slice(0, -1)},${name}:${value}}`;
  for (const name of ['"unknownMember"', '"unkn\\u006fwn"', '""', '"hierarchy"', '"designUnit"']) {
    for (const value of ['null', '-1.5e300', '"\\ud83d\\ude00"', '{"a":[{"b":{}}]}', '[[],[1,[2]]]']) {
      for (const place of [first, last]) {
        const label = `${name}: ${value}, ${place.name}`;
        if (name !== '"hierarchy"') {
          await engine.loadSceneFromString(place(docs.scene, name, value));
          assert.equal(engine.findByType('graphic').length, 1, `scene, ${label}`);
        }
        if (name === '"designUnit"') continue;
        const blocks = await engine.loadBlocksFromString(place(docs.blocks, name, value));
        assert.equal(blocks.length, 1, `blocks, ${label}`);
      }
    }
  }
});

test('a document that makes more blocks than the budget is refused before any is made', async (t) => {
  const engine = cpuEngine(t);
  const docs = await savedDocuments(engine);
  const elements = docs.scene.designElements.length;
  const blockElements = docs.blocks.designElements.designElements.length;
  const tooManyBlocks = (made, limit, reader) =>
    `[the document makes ${made} blocks, more than the limit of ${limit} set by "documents/maxBlocks"] ${reader}\n`;
  // At the default budget: a hundred thousand and one elements, refused by
  // their number before one of them is read.
  const many = Array.from({ length: 100001 }, (_, i) => ({ entity: i + 1 }));
  await assert.rejects(engine.loadSceneFromString(JSON.stringify({ ...docs.scene, designElements: many })),
    { message: tooManyBlocks(100001, 100000, sceneReader) });
  const set = { ...docs.blocks, designElements: { ...docs.blocks.designElements, designElements: many } };
  await assert.rejects(engine.loadBlocksFromString(JSON.stringify(set)),
    { message: tooManyBlocks(100001, 100000, blocksReader) });
  assert.equal(engine.findByType('graphic').length, 1, 'the scene stayed');
  // The budget is a setting: a document of as many blocks loads, one more is
  // refused, 0 sets none.
  engine.setSettingInt('documents/maxBlocks', elements);
  await engine.loadSceneFromString(JSON.stringify(docs.scene));
  await engine.applyTemplateFromString(JSON.stringify(docs.scene));
  engine.setSettingInt('documents/maxBlocks', elements - 1);
  await assert.rejects(engine.loadSceneFromString(JSON.stringify(docs.scene)),
    { message: tooManyBlocks(elements, elements - 1, sceneReader) });
  await assert.rejects(engine.applyTemplateFromString(qor2(JSON.stringify(docs.scene))),
    { message: tooManyBlocks(elements, elements - 1, sceneReader) });
  engine.setSettingInt('documents/maxBlocks', blockElements - 1);
  await assert.rejects(engine.loadBlocksFromString(JSON.stringify(docs.blocks)),
    { message: tooManyBlocks(blockElements, blockElements - 1, blocksReader) });
  // Pasted into the scene, the set's blocks count with the scene's own
  // (counted in a save without the budget, which refuses a document beyond
  // it).
  engine.setSettingInt('documents/maxBlocks', 0);
  const held = unwrapped(await engine.saveSceneToString(engine.findByType('scene')[0])).designElements.length;
  engine.setSettingInt('documents/maxBlocks', held + blockElements - 1);
  await assert.rejects(engine.loadBlocksFromString(JSON.stringify(docs.blocks)), {
    message: `The number of blocks ${held + blockElements} is above the limit of ${held + blockElements - 1} set by "documents/maxBlocks".\n`,
  });
  engine.setSettingInt('documents/maxBlocks', held + blockElements);
  assert.equal((await engine.loadBlocksFromString(JSON.stringify(docs.blocks))).length, 1);
  engine.setSettingInt('documents/maxBlocks', 0);
  await engine.loadSceneFromString(JSON.stringify({ ...docs.scene }));
});

// "No limit" of blocks lifts the budgets that grow with them: a scene of
// any size built without a block budget (30,000 pages of two graphics
// passed the values budget, and no save took them) saves and loads again
// under the same settings. Each budget lowered below this small scene's
// size stands for the scene that outgrows it.
test('with no limit of blocks the budgets that grow with them are lifted too, so what is built saves and loads',
  async (t) => {
    const engine = cpuEngine(t);
    let { scene } = sceneWithPage(engine, 3);
    engine.update();
    const compressed = { compression: { format: 1, level: 0 } };
    const text = await engine.saveSceneToString(scene, compressed);
    assert.equal(text.slice(0, 4), 'QOR2');
    const saves = [
      ['documents/maxValues', 50, async () => engine.loadSceneFromString(await engine.saveSceneToString(scene)),
        /set by "documents\/maxValues"\.\n$/],
      ['documents/maxDecompressedSize', 100, () => engine.loadSceneFromString(text),
        /the limit of 100 bytes set by "documents\/maxDecompressedSize"\] /],
      ['archival/maxEntrySize', 100, async () => pumped(engine,
        engine.loadSceneFromArchiveURL(bufferOf(engine, await pumped(engine, engine.saveSceneToArchive(scene))))),
      /set by "archival\/maxEntrySize"\.\n$/],
      ['archival/maxTotalSize', 100, async () => pumped(engine,
        engine.loadSceneFromArchiveURL(bufferOf(engine, await pumped(engine, engine.saveSceneToArchive(scene))))),
      /set by "archival\/maxTotalSize"\.\n$/],
    ];
    for (const [setting, low, saveAndLoad, refusal] of saves) {
      const before = engine.getSettingInt(setting);
      engine.setSettingInt(setting, low);
      await assert.rejects(saveAndLoad(), { message: refusal }, `${setting} with the default block budget`);
      for (const none of [0, -1]) {
        engine.setSettingInt('documents/maxBlocks', none);
        const loaded = await saveAndLoad();
        assert.equal(engine.findByType('graphic').length, 3, `${setting}, documents/maxBlocks ${none}`);
        scene = loaded;
      }
      engine.setSettingInt('documents/maxBlocks', 100000);
      engine.setSettingInt(setting, before);
    }
  });

test('a compressed document that opens no object where its white space ends is refused as it comes out',
  async (t) => {
    const engine = cpuEngine(t);
    const { scene } = await savedDocuments(engine);
    const noObject = `[the text opens no JSON object within its first 65536 bytes] ${sceneReader}\n`;
    // A gibibyte of white space in 43 KB: it came out whole, and took as much.
    const blank = `QOR2${zstdRepeated(0x20, 1 << 30).toString('base64')}`;
    engine.update();
    const started = Date.now();
    const grown = await growthOf(() => assert.rejects(engine.loadSceneFromString(blank), { message: noObject }));
    assert.ok(grown < 100, `the process grew by ${grown.toFixed(0)} MB`);
    assert.ok(Date.now() - started < 5000, `${Date.now() - started} ms`);
    for (const text of ['[1, 2, 3]', `${' '.repeat(65537)}{}`, 'QOR2']) {
      await assert.rejects(engine.loadSceneFromString(qor2(text)), { message: noObject }, text.slice(0, 10));
    }
    // White space before the object, and the text envelope inside the
    // compression, load as before.
    await engine.loadSceneFromString(qor2(`\n  ${JSON.stringify(scene)}`));
    const enveloped = `QOR1${Buffer.from(JSON.stringify(scene)).toString('base64')}`;
    await engine.loadSceneFromString(qor2(enveloped));
    assert.equal(engine.findByType('graphic').length, 1);
  });

test('white space and tokens within a document are bounded at every door, as a compressed one comes out',
  async (t) => {
    const engine = cpuEngine(t);
    const { scene } = await savedDocuments(engine);
    const blank = `[JSON text holds more white space in one place than the limit of 65536 bytes set by ` +
      `"documents/maxWhiteSpace"] ${sceneReader}\n`;
    const long = `[JSON text holds a string, number or word longer than the limit of 16777216 bytes set by ` +
      `"documents/maxTokenLength"] ${sceneReader}\n`;
    // A gibibyte of one byte after each start, in 43 KB: each came out whole
    // and took 1.1 GB and seconds before the parse refused it (the budget
    // of the compression's ratio, which stops them sooner, left out).
    engine.setSettingInt('documents/maxCompressionRatio', 0);
    const floods = [
      ['spaces inside the object', 0x20, '{', blank],
      ['spaces after a key', 0x20, '{"a"', blank],
      ['spaces after a value', 0x20, '{"a":1', blank],
      ['a string', 0x78, '{"a":"', long],
      ['a number', 0x31, '{"a":1', long],
      // Base64 "A" is a zero byte: the envelope's text is read as it is
      // decoded.
      ['the envelope\'s text', 0x41, 'QOR1ewAA', long],
    ];
    engine.update();
    for (const [what, byte, prefix, message] of floods) {
      const flood = `QOR2${zstdRepeated(byte, 1 << 30, prefix).toString('base64')}`;
      const started = Date.now();
      const grown = await growthOf(() => assert.rejects(engine.loadSceneFromString(flood), { message }, what));
      assert.ok(grown < 150, `${what}: the process grew by ${grown.toFixed(0)} MB`);
      assert.ok(Date.now() - started < 10000, `${what}: ${Date.now() - started} ms`);
    }
    // The budgets are settings, held at the string doors too (of the
    // envelope's text as well); 0 sets none.
    const pretty = JSON.stringify(scene, null, 8);
    const deepest = Math.max(...pretty.split('\n').map((line) => line.length - line.trimStart().length)) + 1;
    const enveloped = `QOR1${Buffer.from(pretty).toString('base64')}`;
    engine.setSettingInt('documents/maxWhiteSpace', deepest);
    await engine.loadSceneFromString(pretty);
    engine.setSettingInt('documents/maxWhiteSpace', deepest - 1);
    for (const text of [pretty, enveloped, qor2(pretty)]) {
      await assert.rejects(engine.loadSceneFromString(text),
        { message: blank.replace('65536', String(deepest - 1)) }, text.slice(0, 10));
    }
    await assert.rejects(engine.loadBlocksFromString(pretty),
      { message: blank.replace('65536', String(deepest - 1)).replace(sceneReader, blocksReader) });
    engine.setSettingInt('documents/maxWhiteSpace', 0);
    engine.setSettingInt('documents/maxTokenLength', 5);
    await assert.rejects(engine.loadSceneFromString(enveloped),
      { message: long.replace('16777216', '5') });
    engine.setSettingInt('documents/maxTokenLength', 0);
    await engine.loadSceneFromString(enveloped);
    assert.equal(engine.findByType('graphic').length, 1);
  });

// The text of an envelope is held to the budgets as it is parsed; a load
// that stops first for anything else (a syntax fault, the block budget)
// still refuses a text beyond them for the first budget it passes, and the
// scene stays.
test('an enveloped document beyond a budget is refused for it wherever its load stops first', async (t) => {
  const engine = cpuEngine(t);
  const { scene } = await savedDocuments(engine);
  engine.update();
  const envelope = (text) => `QOR1${Buffer.from(text).toString('base64')}`;
  const long = `[JSON text holds a string, number or word longer than the limit of 200 bytes set by ` +
    `"documents/maxTokenLength"] ${sceneReader}\n`;
  const blank = `[JSON text holds more white space in one place than the limit of 65536 bytes set by ` +
    `"documents/maxWhiteSpace"] ${sceneReader}\n`;
  const text = JSON.stringify(scene);
  const withMember = (member) => `${text.slice(0, -1)},${member}}`;
  engine.setSettingInt('documents/maxTokenLength', 200);
  const cases = [
    ['a string after a syntax fault', `{"a":[1,,2],"b":"${'x'.repeat(201)}"}`, long],
    ['a number after a syntax fault', `{"a":[1,,2],"b":${'1'.repeat(201)}}`, long],
    ['white space after a syntax fault', `{"a":[1,,2]${' '.repeat(65537)}}`, blank],
    ['a string after the elements', withMember(`"b":"${'x'.repeat(201)}"`), long],
    ['a name after the elements', withMember(`"${'x'.repeat(201)}":1`), long],
    ['white space after the elements', withMember(`"b":${' '.repeat(65537)}1`), blank],
    ['white space after the object', `${text}${'\n'.repeat(65537)}`, blank],
  ];
  for (const [what, doc, message] of cases) {
    await assert.rejects(engine.loadSceneFromString(envelope(doc)), { message }, what);
  }
  // The block budget passed before the token: the token is told.
  engine.setSettingInt('documents/maxBlocks', 1);
  await assert.rejects(engine.loadSceneFromString(envelope(withMember(`"b":"${'x'.repeat(201)}"`))),
    { message: long }, 'a string after the blocks budget is passed');
  engine.setSettingInt('documents/maxBlocks', 0);
  assert.equal(engine.findByType('graphic').length, 1, 'the scene stayed');
  // At the budgets, it loads.
  await engine.loadSceneFromString(envelope(withMember(`"b":"${'x'.repeat(200)}","c":${' '.repeat(65536)}1`)));
  assert.equal(engine.findByType('graphic').length, 1);
});

test('what follows an envelope\'s Base64 counts as white space at every door', async (t) => {
  const dir = tempDir(t);
  const engine = mod.createEngine(`file://${dir}/`, 'cpu');
  t.after(() => engine.dispose());
  const { scene } = await savedDocuments(engine);
  engine.update();
  const base64 = Buffer.from(JSON.stringify(scene)).toString('base64');
  // The padding is part of what follows.
  const padding = base64.length - base64.replace(/=+$/, '').length;
  const blank = (limit) => `[JSON text holds more white space in one place than the limit of ${limit} bytes set by ` +
    `"documents/maxWhiteSpace"] ${sceneReader}\n`;
  const fileOf = (text, name) => {
    fs.writeFileSync(path.join(dir, name), text);
    return `file://${dir}/${name}`;
  };
  const doors = [
    ['string', (text) => engine.loadSceneFromString(text)],
    ['template', (text) => engine.applyTemplateFromString(text)],
    ['URL', (text) => engine.loadSceneFromURL(fileOf(text, 'scene.txt'))],
  ];
  for (const limit of [65536, 300]) {
    engine.setSettingInt('documents/maxWhiteSpace', limit);
    // In bytes: each "é" is two.
    for (const [tail, beyond] of [[' '.repeat(limit - padding), false], [' '.repeat(limit - padding + 1), true],
      ['é'.repeat(Math.ceil((limit - padding + 1) / 2)), true]]) {
      for (const [door, load] of doors) {
        const text = `QOR1${base64}${tail}`;
        const what = `${door}, limit ${limit}, ${tail.length} characters`;
        if (beyond) await assert.rejects(pumped(engine, load(text)), { message: blank(limit) }, what);
        else await pumped(engine, load(text));
      }
    }
  }
  // A fault in the text before it is told first, as at the other doors.
  engine.setSettingInt('documents/maxTokenLength', 20);
  const long = `[JSON text holds a string, number or word longer than the limit of 20 bytes set by ` +
    `"documents/maxTokenLength"] ${sceneReader}\n`;
  for (const [door, load] of doors) {
    await assert.rejects(pumped(engine, load(`QOR1${base64}${' '.repeat(400)}`)), { message: long }, door);
  }
});

test('a compressed document is held to its budgets of decompressed size and ratio as it comes out, at every door',
  async (t) => {
    const dir = tempDir(t);
    const engine = mod.createEngine(`file://${dir}/`, 'cpu');
    t.after(() => engine.dispose());
    const { scene } = await savedDocuments(engine);
    engine.update();
    const json = JSON.stringify(scene);
    const archiveOf = (frame) => {
      const file = path.join(dir, `document-${frame.length}.zip`);
      fs.writeFileSync(file, storedZip([{ name: 'scene.scene', data: frame }]));
      return `file://${file}`;
    };
    const doors = [
      ['string', (frame) => engine.loadSceneFromString(`QOR2${frame.toString('base64')}`)],
      ['archive', (frame) => engine.loadSceneFromArchiveURL(archiveOf(frame))],
    ];
    const refused = (context) => `[the document decompresses to more than ${context}] ${sceneReader}\n`;
    // Runs of white space each within their budget: 64 MiB in 10 KB, and
    // under a lower ratio a gibibyte in 160 KB, which came out whole and
    // took as much.
    const spacesOf = (runs) => {
      const pieces = [`${json.slice(0, -1)},"unknownMember":[0`];
      for (let i = 0; i < runs; i++) pieces.push([0x20, 65535], ',0');
      pieces.push(']}');
      return zstdPieces(pieces);
    };
    const spaces = spacesOf(1024);
    const gibibyte = spacesOf(16383);
    for (const [door, load] of doors) {
      await assert.rejects(pumped(engine, load(spaces)), {
        message: refused(`1000 times its ${spaces.length} compressed bytes, the limit set by ` +
          '"documents/maxCompressionRatio" beyond its first MiB'),
      }, door);
      engine.setSettingInt('documents/maxCompressionRatio', 50);
      const started = Date.now();
      const grown = await growthOf(() => assert.rejects(pumped(engine, load(gibibyte)), {
        message: refused(`50 times its ${gibibyte.length} compressed bytes, the limit set by ` +
          '"documents/maxCompressionRatio" beyond its first MiB'),
      }, door));
      assert.ok(grown < 100, `${door}: the process grew by ${grown.toFixed(0)} MB`);
      assert.ok(Date.now() - started < 5000, `${door}: ${Date.now() - started} ms`);
      engine.setSettingInt('documents/maxCompressionRatio', 1000);
    }
    // Both are settings; at them, it loads; 0 sets none.
    engine.setSettingInt('documents/maxCompressionRatio', 0);
    const frame = zstdOf(json);
    for (const [door, load] of doors) {
      await pumped(engine, load(spaces));
      engine.setSettingInt('documents/maxDecompressedSize', json.length - 1);
      await assert.rejects(pumped(engine, load(frame)), {
        message: refused(`the limit of ${json.length - 1} bytes set by "documents/maxDecompressedSize"`),
      }, door);
      engine.setSettingInt('documents/maxDecompressedSize', json.length);
      await pumped(engine, load(frame));
      engine.setSettingInt('documents/maxDecompressedSize', 1 << 30);
    }
    assert.equal(engine.findByType('graphic').length, 1);
  });

test('a compressed save whose load would refuse it for what it decompresses to is kept in the text envelope',
  async (t) => {
    // A mebibyte of one letter, held where nothing lays it out (as a text
    // it took the test build 17 s to lay out), grows past the first MiB.
    const engine = cpuEngine(t);
    let { scene, page } = sceneWithPage(engine, 1);
    engine.setMetadata(page, 'filler', 'a'.repeat(1 << 20));
    const compressed = { compression: { format: 1, level: 2 } };
    for (const [ratio, form] of [[1000, 'QOR2'], [10, 'QOR1']]) {
      engine.setSettingInt('documents/maxCompressionRatio', ratio);
      const saved = await pumped(engine, engine.saveSceneToString(scene, compressed));
      assert.equal(saved.slice(0, 4), form, `ratio ${ratio}`);
      const loaded = await pumped(engine, engine.loadSceneFromString(saved));
      assert.equal(engine.getMetadata(engine.findByType('page')[0], 'filler').length, 1 << 20);
      scene = loaded;
    }
  });

// An asset definition of `count` image entries.
function definitionOf(count) {
  const assets = [];
  for (let i = 0; i < count; i++) {
    assets.push({ id: `image-${i}`, label: { en: `Image ${i}` }, tags: { en: ['photo', `n${i}`] },
      meta: { uri: `{{base_url}}/images/${i}.jpg`, width: '1920', height: '1080' } });
  }
  return JSON.stringify({ id: 'large', assets });
}

test('a large asset definition loaded by URI is read off the JavaScript thread and settles as before',
  async (t) => {
    const dir = tempDir(t);
    fs.mkdirSync(path.join(dir, 'a', 'b'), { recursive: true });
    const file = path.join(dir, 'a', 'b', 'large.json');
    // About 2 MB: read on the JavaScript thread, it held the event loop
    // for a second and more (6.8 s for 72 MB).
    fs.writeFileSync(file, definitionOf(12000));
    const engine = mod.createEngine(`file://${dir}/`, 'cpu');
    t.after(() => engine.dispose());
    engine.setSettingString('web/localFileDirectories', dir);
    // The longest gap between the ticks of a 5-ms timer while the
    // definition loads, and the frames keep running.
    let last = Date.now();
    let longest = 0;
    const probe = setInterval(() => {
      longest = Math.max(longest, Date.now() - last);
      last = Date.now();
    }, 5);
    const loaded = track(engine.addLocalAssetSourceFromJSONURI(`file://${file}`));
    await waitFor(() => (engine.update(), loaded.settled), 60000);
    await new Promise((resolve) => setTimeout(resolve, 20));
    clearInterval(probe);
    assert.equal(loaded.error, undefined);
    assert.equal(loaded.value, 'large');
    assert.ok(longest < 250, `the event loop was held for ${longest} ms`);
    const found = await engine.findAssetSourceAssets('large', { perPage: 1, page: 0, query: 'image-11999' });
    assert.equal(found.total, 1);
    assert.equal(found.assets[0].meta.uri, `file://${dir}/a/images/11999.jpg`);
    // Failures of the reading settle as they did.
    const broken = `${definitionOf(7000).slice(0, -1)},`;
    fs.writeFileSync(path.join(dir, 'broken.json'), broken);
    await assert.rejects(pumped(engine, engine.addLocalAssetSourceFromJSONURI(`file://${dir}/broken.json`)),
      { message: `[the text is no JSON: parse error at line 1, column ${broken.length + 1}: syntax error while ` +
        'parsing object key - unexpected end of input; expected string literal] Invalid JSON content in URI: ' +
        `file://${dir}/broken.json\n` });
    fs.writeFileSync(path.join(dir, 'noid.json'), definitionOf(7000).replace('"id":"large"', '"name":"x"'));
    await assert.rejects(pumped(engine, engine.addLocalAssetSourceFromJSONURI(`file://${dir}/noid.json`)),
      { message: `${sourceReader}\n` });
  });

test('an engine disposed while it reads an asset definition answers the promise once', async (t) => {
  const dir = tempDir(t);
  const file = path.join(dir, 'large.json');
  fs.writeFileSync(file, definitionOf(20000));
  const engine = mod.createEngine(`file://${dir}/`, 'cpu');
  engine.setSettingString('web/localFileDirectories', dir);
  const loaded = track(engine.addLocalAssetSourceFromJSONURI(`file://${file}`));
  // Frames until the document has been read from its file and its reading
  // runs on its own thread.
  for (let i = 0; i < 3; i++) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  engine.dispose();
  await waitFor(() => loaded.settled, 10000);
  assert.ok(loaded.settled, 'the promise settled');
  if (loaded.error) assert.equal(loaded.error.message, 'Engine has been disposed');
});

test('caption imports keep the scene within its caption budget, checked before any block is made', async (t) => {
  const dir = tempDir(t);
  const engine = mod.createEngine(`file://${dir}/`, 'cpu');
  t.after(() => engine.dispose());
  engine.setSettingString('web/localFileDirectories', dir);
  engine.setSettingBool('features/videoCaptionsEnabled', true);
  sceneWithPage(engine);
  assert.equal(engine.getSettingInt('captions/maxCaptions'), 20000);
  const cues = (n) => Array.from({ length: n }, (_, i) => `${i + 1}\n00:00:0${i % 9},000 --> 00:00:0${(i % 9) + 1},000\nCue\n`)
    .join('\n');
  const file = path.join(dir, 'three.srt');
  fs.writeFileSync(file, cues(3));
  const captions = () => engine.findByType('//velmar.qor/caption').length;
  engine.setSettingInt('captions/maxCaptions', 5);
  assert.equal((await pumped(engine, engine.createCaptionsFromURI(`file://${file}`))).length, 3);
  await assert.rejects(pumped(engine, engine.createCaptionsFromURI(`file://${file}`)),
    { message: 'The number of captions 6 is above the limit of 5 set by "captions/maxCaptions".\n' });
  assert.equal(captions(), 3, 'nothing was made');
  engine.setSettingInt('captions/maxCaptions', 6);
  assert.equal((await pumped(engine, engine.createCaptionsFromURI(`file://${file}`))).length, 3);
  engine.setSettingInt('captions/maxCaptions', 0);
  assert.equal((await pumped(engine, engine.createCaptionsFromURI(`file://${file}`))).length, 3);
  assert.equal(captions(), 9);
});
