// Every string the engine takes is one its saved document keeps and a load
// with the same settings reads again: a load holds each string, as the
// document writes it (its escapes counted), to "documents/maxTokenLength",
// so the setters (of blocks' strings, settings that documents carry, spot
// colours and variables) hold it there too, whatever the budget of its own
// kind lets in; and a save whose document its load would refuse for a
// block's string (a budget lowered after the string was set) is refused
// before anything is written.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

const LIMIT = 300;
const TOKEN = 'documents/maxTokenLength';

// Each kind of string the host sets: what its refusal names, how it is set
// and read back in an engine (of a scene from sceneWithPage), and a value of
// `bytes` bytes as written that its own budget lets in.
const STRINGS = [
  {
    what: 'text/text',
    value: (bytes) => '\u0001'.repeat(bytes / 6),
    set: (engine, { text }, value) => engine.replaceText(text, value),
    get: (engine) => engine.getString(engine.findByType('text')[0], 'text/text'),
  },
  {
    what: 'text/text',
    name: 'text/text typed into a text',
    value: (bytes) => '"'.repeat(bytes / 2),
    // What the value adds to the text is typed at its end: a few bytes that
    // make the whole too long.
    set: (engine, { text }, value) => {
      const current = engine.getString(text, 'text/text');
      engine.replaceText(text, value.slice(current.length), current.length, current.length);
    },
    get: (engine) => engine.getString(engine.findByType('text')[0], 'text/text'),
  },
  {
    what: 'name',
    value: (bytes) => '\\'.repeat(bytes / 2),
    set: (engine, { page }, value) => engine.setName(page, value),
    get: (engine) => engine.getName(engine.findByType('page')[0]),
  },
  {
    what: 'fill/image/imageFileURI',
    value: (bytes) => `file:///${'u'.repeat(bytes - 8)}`,
    set: (engine, { fill }, value) => engine.setString(fill, 'fill/image/imageFileURI', value),
    get: (engine) => engine.getString(engine.getFill(engine.findByType('graphic')[0]), 'fill/image/imageFileURI'),
  },
  {
    what: 'shape/vector_path/path',
    value: (bytes) => `M0 0L1 1${'\n'.repeat((bytes - 8) / 2)}`,
    set: (engine, { shape }, value) => engine.setString(shape, 'shape/vector_path/path', value),
    get: (engine) => engine.getString(engine.getShape(engine.findByType('graphic')[0]), 'shape/vector_path/path'),
  },
  {
    what: 'metadata value',
    value: (bytes) => '\t'.repeat(bytes / 2),
    set: (engine, { page }, value) => engine.setMetadata(page, 'key', value),
    get: (engine) => engine.getMetadata(engine.findByType('page')[0], 'key'),
  },
  {
    what: 'page/title/separator',
    value: (bytes) => '\r'.repeat(bytes / 2),
    set: (engine, _, value) => engine.setSettingString('page/title/separator', value),
    get: (engine) => engine.getSettingString('page/title/separator'),
  },
  {
    what: 'spotColorName',
    value: (bytes) => '"'.repeat(bytes / 2),
    set: (engine, _, value) => engine.setSpotColorRGB(value, 0.5, 0.25, 1),
    get: (engine) => engine.findAllSpotColors().find((name) => name.startsWith('"')),
  },
  {
    what: 'variable value',
    value: (bytes) => '\u001f'.repeat(bytes / 6),
    set: (engine, _, value) => engine.setVariableString('v', value),
    get: (engine) => engine.getVariableString('v'),
  },
];

function sceneOf(engine) {
  const { scene, page, blocks: [graphic] } = sceneWithPage(engine, 1);
  const shape = engine.createShape('vector_path');
  engine.setShape(graphic, shape);
  const fill = engine.createFill('image');
  engine.setFill(graphic, fill);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.setString(text, 'text/text', '');
  return { scene, page, text, fill, shape };
}

const refusal = (what, bytes) => `${what} length as written in a document ${bytes} is above the limit of ${LIMIT} ` +
  `set by "${TOKEN}".`;

// At the limit a string is taken, saved and loaded back as it was set; six
// bytes more as written (a few bytes more of it) are refused by its setter,
// though its own budget would let in far more.
test('a string longer as written than a load takes is refused as it is set; one at the limit loads back', async (t) => {
  for (const string of STRINGS) {
    const label = string.name ?? string.what;
    const engine = cpuEngine(t);
    engine.setSettingInt(TOKEN, LIMIT);
    const blocks = sceneOf(engine);
    const atLimit = string.value(LIMIT);
    string.set(engine, blocks, atLimit);
    throwsEngineError(() => string.set(engine, blocks, string.value(LIMIT + 6)),
      refusal(string.what, LIMIT + 6), `${label}: beyond the limit`);
    assert.equal(string.get(engine), atLimit, `${label}: the refused value changed nothing`);
    engine.update();
    const saved = await engine.saveSceneToString(blocks.scene);
    const loaded = cpuEngine(t);
    loaded.setSettingInt(TOKEN, LIMIT);
    await loaded.loadSceneFromString(saved, true);
    assert.equal(string.get(loaded), atLimit, `${label}: loaded back`);
  }
});

// A budget lowered after the string was set: the save says why it writes
// nothing, instead of writing a document its own load refuses; with the
// budget raised again the save loads.
test('a save whose document a load would refuse is refused before it writes', async (t) => {
  const engine = cpuEngine(t);
  const blocks = sceneOf(engine);
  engine.replaceText(blocks.text, 'x'.repeat(LIMIT + 1));
  engine.update();
  engine.setSettingInt(TOKEN, LIMIT);
  const message = `[nothing is saved: the document would not load with these settings] ${refusal('text/text', LIMIT + 1)}\n`;
  await assert.rejects(engine.saveSceneToString(blocks.scene), { message }, 'the scene');
  await assert.rejects(engine.saveSceneToArchive(blocks.scene), { message }, 'the scene as an archive');
  await assert.rejects(engine.saveBlocksToString([blocks.text]), { message }, 'the text as a block set');
  await assert.rejects(engine.saveBlocksToArchive([blocks.text]), { message }, 'the text as an archive');
  engine.setSettingInt('text/maxLength', LIMIT);
  engine.setSettingInt(TOKEN, 0);
  await assert.rejects(engine.saveSceneToString(blocks.scene),
    { message: `[nothing is saved: the document would not load with these settings] Text length ${LIMIT + 1} is ` +
      `above the limit of ${LIMIT} set by "text/maxLength".\n` }, 'the text budget lowered');
  engine.setSettingInt('text/maxLength', 0);
  const saved = await engine.saveSceneToString(blocks.scene);
  await engine.loadSceneFromString(saved);
  assert.equal(engine.getString(engine.findByType('text')[0], 'text/text'), 'x'.repeat(LIMIT + 1));
});
