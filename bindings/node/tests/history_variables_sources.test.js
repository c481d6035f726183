// History handles, text variables, local asset sources and the page list
// from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

test('history handles are distinct and refused once destroyed', (t) => {
  const engine = cpuEngine(t);
  const first = engine.createHistory();
  const second = engine.createHistory();
  assert.equal(typeof first, 'number');
  assert.notEqual(first, second);
  engine.destroyHistory(first);
  throwsEngineError(() => engine.destroyHistory(first), `${first} is not a valid history handle.`);
  engine.destroyHistory(second);
  assert.throws(() => engine.destroyHistory(String(second)),
    (error) => error instanceof TypeError && error.message === 'History ID expected');
});

test('variables are listed and removed by name', (t) => {
  const engine = cpuEngine(t);
  assert.deepEqual(engine.findAllVariables(), []);
  throwsEngineError(() => engine.removeVariable('guest'), 'Variable with name "guest" not found.');
  assert.throws(() => engine.removeVariable(1),
    (error) => error instanceof TypeError && error.message === 'Variable key expected');
});

// A text that shows a variable changes when the variable goes as when it
// is set: after one update its saved layout is the one a load of that save
// writes, not the layout of the value it showed before.
test('a text showing a removed variable saves the layout a load of the save gives', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.setVariableString('guest', 'a long value that wraps over several lines of a narrow text block');
  engine.replaceText(text, '{{guest}} arrives');
  engine.setWidth(text, 200);
  engine.setHeightMode(text, 'Auto');
  engine.update();
  const tall = engine.getHeight(text);
  engine.removeVariable('guest');
  engine.update();
  assert.ok(engine.getHeight(text) < tall / 2, 'the text is laid out without the value');
  const saved = await engine.saveSceneToString(scene);
  const reader = cpuEngine(t);
  await reader.loadSceneFromString(saved);
  reader.update();
  assert.equal(await reader.saveSceneToString(reader.findByType('scene')[0]), saved);
});

test('local asset sources are added, listed in order and removed', (t) => {
  const engine = cpuEngine(t);
  const before = engine.findAllAssetSources();
  engine.addLocalAssetSource('mine', []);
  engine.addLocalAssetSource('photos', ['image/png', 'image/png', '']);
  assert.deepEqual(engine.findAllAssetSources(), [...before, 'mine', 'photos'].sort());
  throwsEngineError(() => engine.addLocalAssetSource('mine', []), 'AssetSource with id mine already exists.');

  const refused = [
    [() => engine.addLocalAssetSource('x', 'image/png'), TypeError, 'Source ID and supported MIME types array expected'],
    [() => engine.addLocalAssetSource('x', { length: 0 }), TypeError, 'Source ID and supported MIME types array expected'],
    [() => engine.removeAssetSource(3), TypeError, 'Source ID expected'],
  ];
  for (const [call, kind, message] of refused) {
    assert.throws(call, (error) => error instanceof kind && error.message === message, message);
  }
  // A non-string element fails before anything is registered.
  assert.throws(() => engine.addLocalAssetSource('late', ['image/png', 7]));
  assert.ok(!engine.findAllAssetSources().includes('late'));

  engine.removeAssetSource('mine');
  assert.deepEqual(engine.findAllAssetSources(), [...before, 'photos'].sort());
  throwsEngineError(() => engine.removeAssetSource('mine'), 'AssetSource with id mine does not exist.');
  throwsEngineError(() => engine.removeAssetSource('velmar.document-typefaces'),
    'AssetSource with id velmar.document-typefaces may not be removed.');
});

test('getPages lists the pages of the scene in order', (t) => {
  const engine = cpuEngine(t);
  assert.deepEqual(engine.getPages(), []);
  const { scene, page } = sceneWithPage(engine);
  const second = engine.create('page');
  engine.appendChild(scene, second);
  assert.deepEqual(engine.getPages(), [page, second]);
});
