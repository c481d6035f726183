// Saved documents keep their exact bytes from one release to the next: the
// fixtures are documents this engine wrote before, and the writer and reader
// must reproduce them character for character.
//   fixtures/built_scene.json: the scene buildVariedScene() makes, saved;
//   fixtures/loaded_scene.json: built_scene.json loaded into a new engine
//   and saved again;
//   fixtures/bench_scene_1000.qor2: the page of 1,000 graphics of
//   bench/scale.js, saved zstd-compressed; the text it saves to once loaded
//   is held by its length and SHA-256.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { cpuEngine } = require('./support.js');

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
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 800);
  engine.setHeight(page, 600);
  engine.appendChild(scene, page);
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
  assertSameText(withoutUuids(saved), withoutUuids(fixture('built_scene.json')));
});

test('a loaded document saves to the same bytes as before', async (t) => {
  const engine = cpuEngine(t);
  await engine.loadSceneFromString(envelope(fixture('built_scene.json')));
  const saved = jsonOf(await engine.saveSceneToString(engine.findByType('scene')[0]));
  assertSameText(saved, fixture('loaded_scene.json'));
  // Saving is repeatable: a second save of the same scene is the same text.
  assertSameText(jsonOf(await engine.saveSceneToString(engine.findByType('scene')[0])), saved);
});

test('a document of 1,000 graphics loads and saves to the same bytes as before', async (t) => {
  const engine = cpuEngine(t);
  await engine.loadSceneFromString(fixture('bench_scene_1000.qor2'));
  const saved = jsonOf(await engine.saveSceneToString(engine.findByType('scene')[0]));
  assert.equal(saved.length, 9399176);
  assert.equal(crypto.createHash('sha256').update(saved).digest('hex'),
    '282ce42d13a35e541823615a9d99c98e1d56afe87970fda2c13d45cc0c3f3725');
});
