// What every method shares: the disposal check first, strict argument types
// with the method's TypeError text, engine errors as Errors with the engine
// text, and enumeration names that refuse an unknown one.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod, methodTable, cpuEngine } = require('./support.js');

const built = methodTable().filter((row) => row.member !== null).map((row) => row.name);

test('after dispose every method but update and dispose throws before it looks at its arguments', () => {
  const engine = mod.createEngine('', 'cpu');
  engine.dispose();
  for (const name of built.filter((n) => n !== 'update' && n !== 'dispose')) {
    for (const args of [[], [1, 'x', true], ['wrong', {}]]) {
      assert.throws(() => engine[name](...args), { name: 'Error', message: 'Engine has been disposed' }, name);
    }
  }
});

// [method, arguments, TypeError text]: missing arguments, undefined and
// values of the wrong JavaScript type (numeric strings, boxed values, URL
// objects, null) all fail alike.
const argumentCases = [
  ['createSceneFromImage', [], 'URI string expected'],
  ['createSceneFromImage', [1], 'URI string expected'],
  ['createSceneFromImage', [null, 72], 'URI string expected'],
  ['createSceneFromVideo', [], 'URI string expected'],
  ['createSceneFromVideo', [new String('file:///a.mp4')], 'URI string expected'],
  ['loadSceneFromString', [], 'Scene string expected'],
  ['loadSceneFromString', [undefined], 'Scene string expected'],
  ['loadSceneFromString', [1, 'a', 'b'], 'Scene string expected'],
  ['loadSceneFromURL', [new URL('https://example.invalid/scene')], 'URL string expected'],
  ['loadSceneFromURL', [], 'URL string expected'],
  ['loadSceneFromArchiveURL', [null], 'URL string expected'],
  ['saveSceneToString', [], 'Scene block ID expected'],
  ['saveSceneToString', ['1'], 'Scene block ID expected'],
  ['saveSceneToString', [true], 'Scene block ID expected'],
  ['saveSceneToArchive', ['1'], 'Scene block ID expected'],
  ['saveSceneToArchive', [], 'Scene block ID expected'],
  ['applyTemplateFromString', [1], 'Template string expected'],
  ['applyTemplateFromURL', [null], 'URL string expected'],
  ['subscribe', [], 'Block array and callback function expected'],
  ['subscribe', [1, () => {}], 'Block array and callback function expected'],
  ['subscribe', [[1]], 'Block array and callback function expected'],
  ['subscribe', [[1], 'callback'], 'Block array and callback function expected'],
  ['subscribe', [{ length: 0 }, () => {}], 'Block array and callback function expected'],
  ['unsubscribe', [], 'Subscription ID expected'],
  ['unsubscribe', ['1'], 'Subscription ID expected'],
];

test('argument problems throw the method TypeError', (t) => {
  const engine = cpuEngine(t);
  for (const [name, args, message] of argumentCases) {
    if (!built.includes(name)) continue; // not built yet: absent from the class
    assert.throws(() => engine[name](...args), { name: 'TypeError', message }, `${name}(${args.map(String)})`);
  }
});

test('a block array with a non-number element throws a TypeError and registers nothing', (t) => {
  const engine = cpuEngine(t);
  let calls = 0;
  assert.throws(() => engine.subscribe([1, '2'], () => calls++), { name: 'TypeError' });
  const sparse = new Array(1000000);
  assert.throws(() => engine.subscribe(sparse, () => calls++), { name: 'TypeError' });
  engine.createScene();
  engine.update();
  return new Promise((resolve) => setTimeout(resolve, 20)).then(() => assert.equal(calls, 0));
});

test('engine errors become Errors carrying the engine text with its final line feed', async (t) => {
  const engine = cpuEngine(t);
  await assert.rejects(engine.saveSceneToString(999999), (error) => {
    assert.equal(error.name, 'Error');
    assert.ok(error.message.endsWith('\n'), JSON.stringify(error.message));
    assert.ok(error.message.length > 1);
    return true;
  });
});

test('enumeration names: known names are taken, an unknown one is refused and the scene stays', (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene('HorizontalStack');
  assert.equal(engine.getSceneLayout(scene), 'HorizontalStack');
  // A number is no name: the default layout.
  assert.equal(engine.getSceneLayout(engine.createScene(2)), 'Free');
  const current = engine.createScene('DepthStack');
  const choices = "Invalid enum value, expected one of: ['Free', 'VerticalStack', 'HorizontalStack', 'DepthStack']\n";
  for (const name of ['free', '', 'Vertical\0Stack', 'x'.repeat(1e6)]) {
    assert.throws(() => engine.createScene(name), { name: 'Error', message: choices }, JSON.stringify(name.slice(0, 20)));
    assert.equal(engine.isValid(current), true);
    assert.equal(engine.getSceneLayout(current), 'DepthStack');
  }
});
