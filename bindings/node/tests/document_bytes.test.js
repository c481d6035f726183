// Saved documents keep their exact bytes from one release to the next: the
// fixtures are documents this engine wrote before, and the writer and reader
// must reproduce them character for character.
//   fixtures/built_scene.json: the scene buildVariedScene() makes, saved
//   when the second update remade the page's decorations (so that the blocks
//   made after the first update took recycled entity numbers);
//   fixtures/built_scene_saved.json: the same scene as it saves now that
//   the first update makes them for good: the same text but for the entity
//   numbers of the blocks made after the first update;
//   fixtures/loaded_scene.json: built_scene.json loaded into a new engine
//   and saved again (the blocks in the order of built_scene.json, the
//   values a load derives anew, the scene's page dimensions, as the load
//   derived them; a save lays the scene out first, as a load does, so the
//   text's layout frame is the same in both); loaded and saved once more it
//   gives its own bytes;
//   fixtures/bench_scene_1000.qor2: the page of 1,000 graphics of
//   bench/scale.js, saved zstd-compressed; the text it saves to once loaded
//   is held by its length and SHA-256.
//
// Test seconds: 14
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { cpuEngine, mod } = require('./support.js');
const { addGraphic, addScenePage } = require(path.join(__dirname, '..', '..', '..', 'bench', 'bench_scene.js'));

const fixture = (name) => fs.readFileSync(path.join(__dirname, 'fixtures', name), 'utf8');
const envelope = (json) => 'QOR1' + Buffer.from(json, 'utf8').toString('base64');
const jsonOf = (text) => Buffer.from(text.slice(4), 'base64').toString('utf8');
// UUIDs are random for blocks made in this run.
const withoutUuids = (json) => json.replace(/"uuid": "[^"]*"/g, '"uuid": ""');

// Reports the first differing line, so that a failure says where.
function assertSameText(actual, expected) {
  if (actual === expected) return;
  const a = actual.split('\n');
  const b = expected.split('\n');
  let line = 0;
  while (line < a.length && line < b.length && a[line] === b[line]) line++;
  assert.fail(`documents differ at line ${line + 1}: ${JSON.stringify(a[line])} instead of ${JSON.stringify(b[line])}` +
    ` (${actual.length} bytes instead of ${expected.length})`);
}

// Shapes of each kind, both fill kinds, a text with non-ASCII characters,
// a group, an effect, a blur, a drop shadow, an animation, a stroke,
// metadata, a quoted name, a spot colour and a selection.
function buildVariedScene(engine) {
  const { scene, page } = addScenePage(engine, 800, 600);
  const blocks = ['rect', 'ellipse', 'star', 'polygon', 'line'].map((kind, i) => {
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape(kind));
    engine.setFill(graphic, engine.createFill(i % 2 ? 'color' : 'gradient/linear'));
    engine.appendChild(page, graphic);
    engine.setPositionX(graphic, 10 + i * 37.25);
    engine.setPositionY(graphic, 20.5 * i);
    engine.setWidth(graphic, 33.3);
    engine.setHeight(graphic, 17.125);
    engine.setRotation(graphic, i * 0.3);
    return graphic;
  });
  engine.setName(blocks[0], 'First "quoted" name ü');
  engine.setMetadata(blocks[1], 'key', 'value\nwith newline');
  engine.setOpacity(blocks[2], 0.42);
  engine.setStrokeEnabled(blocks[3], true);
  engine.setStrokeWidth(blocks[3], 2.5);
  engine.appendEffect(blocks[4], engine.createEffect('pixelize'));
  engine.setBlur(blocks[4], engine.createBlur('uniform'));
  engine.setBlurEnabled(blocks[4], true);
  engine.setDropShadowEnabled(blocks[0], true);
  engine.setInAnimation(blocks[1], engine.createAnimation('slide'));
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.replaceText(text, 'Hello world, ünïcödé ✓');
  // A frame here, as when the fixture was written (replaceText runs no
  // systems): the values the systems derive (the text's fill, the stacking
  // order) are those of this point. The text moves after it: the save lays
  // it out again, where the document once held the frame of this point.
  engine.update();
  engine.setPositionX(text, 100);
  engine.group([blocks[0], blocks[1]]);
  engine.setSpotColorRGB('Brand', 0.1, 0.2, 0.3);
  engine.setSelected(blocks[2], true);
  return scene;
}

test('a built scene saves to the same bytes as before, UUIDs aside', async (t) => {
  const engine = cpuEngine(t);
  const scene = buildVariedScene(engine);
  const saved = jsonOf(await engine.saveSceneToString(scene));
  assertSameText(withoutUuids(saved), withoutUuids(fixture('built_scene_saved.json')));
});

test('a loaded document saves to the same bytes as before', async (t) => {
  const engine = cpuEngine(t);
  await engine.loadSceneFromString(envelope(fixture('built_scene.json')));
  const saved = jsonOf(await engine.saveSceneToString(engine.findByType('scene')[0]));
  assertSameText(saved, fixture('loaded_scene.json'));
  // Saving is repeatable: a second save of the same scene is the same text.
  assertSameText(jsonOf(await engine.saveSceneToString(engine.findByType('scene')[0])), saved);
  // A document that a load saved loads and saves to its own bytes, in a new
  // engine and in the one that saved it.
  for (const loader of [cpuEngine(t), engine]) {
    await loader.loadSceneFromString(envelope(saved));
    assertSameText(jsonOf(await loader.saveSceneToString(loader.findByType('scene')[0])), saved);
  }
});

const sha256 = (text) => crypto.createHash('sha256').update(text).digest('hex');

// A page of `count` graphics as the scale benchmark builds it.
function buildBenchScene(engine, count) {
  const { scene, page } = addScenePage(engine);
  engine.update();
  for (let i = 0; i < count; i++) addGraphic(engine, page, i);
  engine.update();
  return scene;
}

// Documents too large to keep beside the tests, held by the length and the
// SHA-256 of the text this engine saved of them before. (Since the first
// update makes a page's title and decorations for good, where the second
// remade them, the blocks made after the first update no longer take the
// recycled entity numbers of the decorations the second one dropped: the
// documents differ from those of before in their entity numbers alone.)
test('scenes of the benchmark\'s sizes save to the same bytes as before, UUIDs aside', async (t) => {
  const cases = [
    { count: 1000, length: 9291014, digest: '6cdb618a3b9cdd2e54cccb9c27d418213218e0db2493113cf056746141898301' },
    { count: 10000, length: 92797889, digest: 'aaab32c26685f9987dd64cbf5af8eefc17d810440fd46a48edd558a5098e936d' },
  ];
  for (const { count, length, digest } of cases) {
    const engine = cpuEngine(t);
    const saved = withoutUuids(jsonOf(await engine.saveSceneToString(buildBenchScene(engine, count))));
    assert.equal(saved.length, length, `${count} graphics`);
    assert.equal(sha256(saved), digest, `${count} graphics`);
    engine.dispose();
  }
});

// The saved text itself, plain and compressed, of the fixture documents.
test('loaded fixture documents save to the same text as before, plain and compressed', async (t) => {
  const cases = [
    {
      name: 'built_scene.json',
      document: envelope(fixture('built_scene.json')),
      plain: [125916, '68e180fc010237a7fd5d7df72b71a759aa89c4be0ba0a764143de5feb35537aa'],
      compressed: [7948, '30c4c9385c912c113fb55ebe5ba631e1a04f36ed1ba6b05f00e3b5174bf99554'],
    },
    {
      name: 'text_scene.json',
      document: fixture('text_scene.json'),
      plain: [76380, 'b61646aa7f4f8333b7622563070a37c1ea066359e3b4518ed66a2c11aaf740ff'],
      compressed: [6220, '22135867c52c9c15a4745e77cc40afe51cd8293d345529d123773b116b52d1da'],
    },
  ];
  for (const { name, document, plain, compressed } of cases) {
    const engine = cpuEngine(t);
    await engine.loadSceneFromString(document);
    const scene = engine.findByType('scene')[0];
    const text = await engine.saveSceneToString(scene);
    assert.deepEqual([text.length, sha256(text)], plain, `${name}, plain`);
    const zstd = await engine.saveSceneToString(scene, { compression: { format: 1, level: 1 } });
    assert.deepEqual([zstd.length, sha256(zstd)], compressed, `${name}, compressed`);
    engine.dispose();
  }
});

// The compressed document of 1,000 graphics loaded into a new engine, and
// the text that engine saves of it, made once for the tests that read them
// (the engine is the file's: disposed after its last test).
let benchLoad;
test.after(async () => (await benchLoad)?.engine.dispose());
function loadedBenchScene() {
  benchLoad ??= (async () => {
    const engine = mod.createEngine('', 'cpu');
    await engine.loadSceneFromString(fixture('bench_scene_1000.qor2'));
    return { engine, text: await engine.saveSceneToString(engine.findByType('scene')[0]) };
  })();
  return benchLoad;
}

test('a document of 1,000 graphics loads and saves to the same bytes as before', async () => {
  const saved = jsonOf((await loadedBenchScene()).text);
  assert.equal(saved.length, 9399176);
  assert.equal(sha256(saved),
    '01e3ffba0d6bc97ae654910dae236e39a96f3ad5aa8f9c01a399720e54dc9b09');
});

// The envelope of that document runs to millions of characters: it is read
// from the host's string a chunk at a time. It loads to the scene its JSON
// text loads to, and where a character outside Base64's alphabet stands
// deep inside it, ASCII or not, the document reads as ending there, as
// before: without a budget of white space, each refusal is the one of the
// envelope cut at that place; what follows counts as white space, and
// millions of characters of it are refused for that, as at the other doors.
test('a long envelope loads as its JSON text, and ends at its first character outside the alphabet', async (t) => {
  const { engine, text } = await loadedBenchScene();
  assert.ok(text.startsWith('QOR1') && text.length > 10000000);
  await engine.loadSceneFromString(jsonOf(text));
  const saved = jsonOf(await engine.saveSceneToString(engine.findByType('scene')[0]));
  const other = cpuEngine(t);
  await other.loadSceneFromString(text);
  assertSameText(jsonOf(await other.saveSceneToString(other.findByType('scene')[0])), saved);
  const refusal = (damaged) => other.loadSceneFromString(damaged).then(() => 'loaded', (error) => error.message);
  const damaged = `${text.slice(0, 5000001)}!${text.slice(5000002)}`;
  const blank = '[JSON text holds more white space in one place than the limit of 65536 ' +
    'bytes set by "documents/maxWhiteSpace"] Received scene input is not a valid serialization.\n';
  assert.equal(await refusal(damaged), blank);
  await assert.rejects(other.applyTemplateFromString(damaged), { message: blank });
  other.setSettingInt('documents/maxWhiteSpace', 0);
  // Within a chunk, and at the first character of one (chunks are 2^18
  // characters long after the prefix).
  for (const at of [5000001, 4 + 20 * 2 ** 18]) {
    const cut = await refusal(text.slice(0, at));
    assert.notEqual(cut, 'loaded');
    for (const foreign of ['!', '\u00e9', '\u0141', '\u4e2d', '\ud83d\ude00', '\ud800']) {
      assert.equal(await refusal(text.slice(0, at) + foreign + text.slice(at + 1)), cut, `${JSON.stringify(foreign)} at ${at}`);
    }
  }
  // The scene loaded before the refusals is still there.
  assertSameText(jsonOf(await other.saveSceneToString(other.findByType('scene')[0])), saved);
  // A short envelope after the long one reads only its own text, and the
  // long one after it all of its own.
  const short = envelope(fixture('built_scene.json'));
  const fresh = cpuEngine(t);
  await fresh.loadSceneFromString(short);
  const blocksOf = (e) => ['graphic', 'text', 'page'].map((type) => e.findByType(type).length);
  await other.loadSceneFromString(short);
  assert.deepEqual(blocksOf(other), blocksOf(fresh));
  await other.loadSceneFromString(text);
  assert.equal(other.findByType('graphic').length, 1000);
});
