// The module's exports and the class VantorEngine.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod, methodTable, cpuEngine } = require('./support.js');

test('the module exports exactly VantorEngine and createEngine, in that order, and index.js adds pump', () => {
  assert.deepEqual(Object.getOwnPropertyNames(mod), ['VantorEngine', 'createEngine', 'pump']);
  assert.equal(typeof mod.VantorEngine, 'function');
  assert.equal(mod.VantorEngine.name, 'VantorEngine');
  assert.equal(mod.createEngine.name, '');
});

test('the method table lists 576 distinct names, each member named after its method', () => {
  const rows = methodTable();
  assert.equal(rows.length, 576);
  assert.equal(new Set(rows.map((row) => row.name)).size, 576);
  assert.deepEqual(rows.slice(0, 3).map((row) => row.name), ['update', 'dispose', 'createScene']);
  assert.equal(rows[575].name, 'getInternalAPI');
  const members = rows.filter((row) => row.member !== null);
  for (const row of members) {
    assert.equal(row.member, row.name[0].toUpperCase() + row.name.slice(1), row.name);
  }
  assert.equal(new Set(members.map((row) => row.member)).size, members.length, 'no member serves two names');
});

test('the prototype holds the built methods in table order, none writable, enumerable or configurable', () => {
  const built = methodTable().filter((row) => row.member !== null).map((row) => row.name);
  const proto = mod.VantorEngine.prototype;
  // Where the engine puts "constructor" among the own keys is its own affair;
  // the methods themselves follow the table.
  const names = Object.getOwnPropertyNames(proto);
  assert.equal(names.filter((name) => name === 'constructor').length, 1);
  assert.deepEqual(names.filter((name) => name !== 'constructor'), built);
  assert.deepEqual(Object.keys(proto), []);
  for (const name of built) {
    const descriptor = Object.getOwnPropertyDescriptor(proto, name);
    assert.equal(typeof descriptor.value, 'function', name);
    assert.equal(descriptor.writable, false, name);
    assert.equal(descriptor.configurable, false, name);
  }
  // Methods that are not built are absent rather than pretending to work.
  for (const row of methodTable().filter((r) => r.member === null)) {
    assert.equal(row.name in proto, false, row.name);
  }
});

test('the class cannot be called without new', () => {
  assert.throws(() => mod.VantorEngine(), { name: 'TypeError', message: "Class constructors cannot be invoked without 'new'" });
});

test('an engine made with new instead of createEngine is refused, naming createEngine', () => {
  class Derived extends mod.VantorEngine {}
  for (const make of [() => new mod.VantorEngine(), () => new mod.VantorEngine('base', 'cpu'), () => new Derived(),
    () => Reflect.construct(mod.VantorEngine, [])]) {
    assert.throws(make, { name: 'TypeError', message: /^VantorEngine .*createEngine\(/ });
  }
  // createEngine still makes its instances of the class.
  const engine = mod.createEngine('', 'cpu');
  assert.ok(engine instanceof mod.VantorEngine);
  assert.equal(typeof engine.createScene(), 'number');
  engine.dispose();
});

test('a method called on another object throws and runs nothing', (t) => {
  const engine = cpuEngine(t);
  assert.throws(() => mod.VantorEngine.prototype.createScene.call({}));
  assert.throws(() => engine.createScene.call(null));
  // The engine itself is untouched.
  assert.equal(typeof engine.createScene(), 'number');
});
