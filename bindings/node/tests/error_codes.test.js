// Every error the module raises carries the id of its catalogue row as its
// `code`, and a message that ends in at most one line break: the refusals
// of the engine (thrown, rejected or handed to a callback), the argument
// checks and the module's own errors. Every method is called in ways that
// fail: with the arguments its signature names, each an unknown block, a
// name no table holds, NaN or an empty record; with no arguments; and on a
// disposed engine.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine, mod } = require('./support.js');
const reference = require('../../../scripts/api_reference.js');

const root = path.join(__dirname, '..', '..', '..');
const CODES = new Set([...fs.readFileSync(path.join(root, 'engine', 'result', 'error_catalogue.inc'), 'utf8')
  .matchAll(/^QOR_ERROR\((\w+), (\w+),/gm)].map(([, category, name]) => `${category}.${name}`));
const METHODS = reference.load().families.flatMap((family) => family.methods)
  .filter((method) => method.name !== 'update' && method.name !== 'dispose');

// An argument of the parameter's type that names nothing the engine holds.
function failingArgument(type, answers) {
  if (/=>/.test(type)) {
    return (...args) => {
      for (const arg of args) if (arg instanceof Error) answers.push(arg);
    };
  }
  if (/\[\]$|^\(.*\)\[\]$|\[Uint8Array/.test(type)) return /BlockId/.test(type) ? [987654] : [];
  if (/^BlockId\b/.test(type)) return 987654;
  if (/^number\b/.test(type)) return NaN;
  if (/^boolean\b/.test(type)) return true;
  if (/Uint8Array|ArrayBuffer/.test(type)) return new Uint8Array(1);
  if (/^(string|'|[A-Z]\w*Type\b|[A-Z]\w*(Mode|Alignment|Unit|Layout|Style|Case|Weight|Cap|State|Operation|Geometry|Position|Easing)\b)/.test(type)) {
    return 'no such name';
  }
  return {};
}

// What a message may end in: one line feed at most, no blank before it.
const wellEnded = (message) => !/\n\n$|[ \t]\n?$/.test(message);

async function settle(engine, promise) {
  let done = false;
  let failure = null;
  promise.then(() => { done = true; }, (error) => { done = true; failure = error; });
  for (let i = 0; i < 200 && !done; i++) {
    engine.update();
    await new Promise((resolve) => setImmediate(resolve));
  }
  return failure;
}

// The errors one call raised: thrown, rejected, or handed to a callback.
async function errorsOf(engine, call, answers) {
  const errors = [];
  try {
    const result = call();
    if (result instanceof Promise) {
      const failure = await settle(engine, result);
      if (failure) errors.push(failure);
    }
  } catch (error) {
    errors.push(error);
  }
  for (let i = 0; i < 5 && answers.length === 0; i++) {
    engine.update();
    await new Promise((resolve) => setImmediate(resolve));
  }
  return [...errors, ...answers.splice(0)];
}

function problemsOf(name, errors) {
  return errors.flatMap((error) => {
    const problems = [];
    if (!(error instanceof Error)) return [`${name}: ${String(error)} is no Error`];
    if (!CODES.has(error.code)) problems.push(`${name}: code ${error.code} of ${JSON.stringify(error.message)}`);
    if (!wellEnded(error.message)) problems.push(`${name}: message ${JSON.stringify(error.message)}`);
    return problems;
  });
}

test('every error a method raises has a catalogue code and a message ending in one line break at most', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  engine.appendChild(scene, engine.create('page'));
  const problems = [];
  const failed = new Set();
  for (const method of METHODS) {
    const answers = [];
    const args = method.params.map((param) => failingArgument(param.type, answers));
    for (const call of [() => engine[method.name](...args), () => engine[method.name]()]) {
      const errors = await errorsOf(engine, call, answers);
      if (errors.length > 0) failed.add(method.name);
      problems.push(...problemsOf(method.name, errors));
    }
  }
  assert.deepEqual(problems, []);
  assert.ok(failed.size > 450, `${failed.size} of ${METHODS.length} methods failed`);
});

// The refusals the issue named: exports that cannot be made, and messages
// that passed another's line break on.
test('export refusals and passed-on messages carry their codes and one line break', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 0);
  engine.update();
  const cases = [
    [() => engine.exportToBuffer(page, 'image/png'), 'ENCODE.'],
    [() => engine.exportToBuffer(scene, 'image/png', { useTargetSize: true, targetWidth: 2 ** 31, targetHeight: 2 ** 31 }),
      'ENCODE.'],
    [() => engine.createSceneFromImage('ht%20tp://x'), 'SCENE.MEDIA_URI_PARSE_FAILED'],
    // zstd's magic number and bytes that do not decompress.
    [() => engine.loadBlocksFromString('QOR2KLUv/QAAAAAA'), 'EDITOR.SCENE_DECOMPRESS_FAILED'],
  ];
  for (const [call, code] of cases) {
    const [error] = await errorsOf(engine, call, []);
    assert.ok(error, String(call));
    assert.ok(error.code.startsWith(code), `${error.code}: ${error.message}`);
    assert.ok(wellEnded(error.message) && error.message.endsWith('\n'), JSON.stringify(error.message));
  }
});

test('a disposed engine refuses every method but update and dispose with the code of a disposed engine', () => {
  const engine = mod.createEngine('', 'cpu');
  engine.dispose();
  for (const { name } of METHODS) {
    assert.throws(() => engine[name](), { message: 'Engine has been disposed', code: 'BINDING.ENGINE_DISPOSED' }, name);
  }
});
