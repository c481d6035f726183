// createEngine, update and dispose.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { mod } = require('./support.js');
const { throwsEngineError } = require('./blocks_support.js');

const deviceTypeError = "createEngine: second argument must be a render device string ('auto', 'gpu', or 'cpu')";

test('createEngine makes a working engine for every accepted argument form', () => {
  const cases = [
    [],
    [undefined, null],
    ['', 'cpu'],
    [42, 'cpu'], // a base path that is not a string is ignored
    [null, 'auto'],
    [{ path: '/x' }, 'gpu'],
    ['/tmp/vantor-base', undefined],
  ];
  for (const args of cases) {
    const engine = mod.createEngine(...args);
    try {
      assert.ok(engine instanceof mod.VantorEngine, JSON.stringify(args));
      assert.equal(typeof engine.update(), 'boolean');
      assert.equal(typeof engine.createScene(), 'number');
    } finally {
      engine.dispose();
    }
  }
});

test('createEngine refuses bad render devices', () => {
  const cases = [
    [['', 1], { name: 'TypeError', message: deviceTypeError }],
    [['', true], { name: 'TypeError', message: deviceTypeError }],
    [['', {}], { name: 'TypeError', message: deviceTypeError }],
    [['', () => 'cpu'], { name: 'TypeError', message: deviceTypeError }],
    [['', 'GPU'], { name: 'Error', message: "Invalid renderDevice 'GPU'. Must be one of: 'auto', 'gpu', 'cpu'." }],
    [['', ''], { name: 'Error', message: "Invalid renderDevice ''. Must be one of: 'auto', 'gpu', 'cpu'." }],
    [['', ' cpu'], { name: 'Error', message: "Invalid renderDevice ' cpu'. Must be one of: 'auto', 'gpu', 'cpu'." }],
  ];
  for (const [args, expected] of cases) {
    assert.throws(() => mod.createEngine(...args), expected, JSON.stringify(args));
  }
  // The module stays usable after a refused call.
  mod.createEngine('', 'cpu').dispose();
});

test('createEngine refuses a base path that setSettingString refuses, with its words', () => {
  const nul = 'The text for basePath holds U+0000, which a saved document cannot keep.';
  const long = (length) => `Text length ${length} is above the limit of 1048576 set by "text/maxLength".`;
  const cases = [
    ['/srv/a\0b', nul],
    ['\0', nul],
    [`/${'a'.repeat(1 << 20)}`, long((1 << 20) + 1)],
    [`/${'ü'.repeat(1 << 19)}`, long((1 << 20) + 1)],
  ];
  const engine = mod.createEngine('', 'cpu');
  try {
    for (const [base, message] of cases) {
      const label = `${JSON.stringify(base.slice(0, 12))} of ${base.length}`;
      throwsEngineError(() => engine.setSettingString('basePath', base), message, `setSettingString: ${label}`);
      throwsEngineError(() => mod.createEngine(base, 'cpu'), message, `createEngine: ${label}`);
    }
  } finally {
    engine.dispose();
  }
  // The longest base path both take.
  const longest = `/${'a'.repeat((1 << 20) - 1)}`;
  const taken = mod.createEngine(longest, 'cpu');
  try {
    assert.equal(taken.getSettingString('basePath'), longest);
  } finally {
    taken.dispose();
  }
});

test('two engines are independent; disposing one leaves the other working', () => {
  const first = mod.createEngine('', 'cpu');
  const second = mod.createEngine('', 'cpu');
  try {
    assert.notEqual(first, second);
    first.createScene();
    first.dispose();
    assert.throws(() => first.createScene(), { message: 'Engine has been disposed' });
    assert.equal(typeof second.createScene(), 'number');
    assert.equal(typeof second.update(), 'boolean');
  } finally {
    second.dispose();
  }
});

test('after dispose, update returns false and dispose does nothing', () => {
  const engine = mod.createEngine('', 'cpu');
  assert.equal(engine.dispose(), undefined);
  assert.equal(engine.update(), false);
  assert.equal(engine.dispose(), undefined);
  assert.throws(() => engine.createScene(), { name: 'Error', message: 'Engine has been disposed' });
});

test('engines dropped without dispose are released when collected', () => {
  const script = `
    const mod = require(${JSON.stringify(require.resolve('../../../index.js'))});
    for (let i = 0; i < 4; i++) {
      const engine = mod.createEngine('', 'cpu');
      engine.subscribe([], () => {});
      engine.createScene();
      engine.update();
    }
    global.gc();
    setTimeout(() => { global.gc(); console.log('done'); }, 20);
  `;
  const result = spawnSync(process.execPath, ['--expose-gc', '-e', script], { encoding: 'utf8', timeout: 60000 });
  assert.equal(result.status, 0, result.stderr);
  assert.equal(result.stdout.trim(), 'done');
});
