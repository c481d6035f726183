// Properties by key from JavaScript: the typed getters and setters, their
// conversions and engine errors, and the key queries.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber } = require('./blocks_support.js');

const BASELINE = '//velmar.qor/animation/baseline';

test('typed accessors round trip table keys with their JavaScript types', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const cases = [
    ['Float', 'opacity', 0.1, 0.10000000149011612],
    ['Float', 'rotation', 1.5, 1.5],
    ['Bool', 'visible', false, false],
    ['Bool', 'clipped', true, true],
    ['String', 'name', 'Grüße ✓', 'Grüße ✓'],
    ['Enum', 'blend/mode', 'Multiply', 'Multiply'],
    ['Enum', 'stroke/style', 'Dotted', 'Dotted'],
    ['Enum', 'width/mode', 'Absolute', 'Absolute'],
  ];
  for (const [kind, key, value, read] of cases) {
    assert.equal(engine[`set${kind}`](graphic, key, value, 'extra'), undefined, key);
    assert.equal(engine[`get${kind}`](graphic, key), read, key);
  }
  assert.equal(engine.getOpacity(graphic), 0.10000000149011612);
  assert.equal(engine.getFloat(graphic, 'width'), engine.getWidth(graphic));
  assert.equal(engine.getString(graphic, 'type'), '//velmar.qor/graphic');
});

test('colours by key in sRGB, CMYK and spot form', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const colors = [
    { colorSpace: 0, components: { x: 1, y: 0.5, z: 0.25, w: 1 }, spotColorName: '', tint: 1, externalReference: '' },
    { colorSpace: 1, components: { x: 0.5, y: 0, z: 0, w: 0.25 }, spotColorName: '', tint: 1, externalReference: '' },
    { colorSpace: 2, components: { x: 0, y: 0, z: 0, w: 0 }, spotColorName: 'Gold', tint: 0.5, externalReference: 'ref' },
  ];
  for (const color of colors) {
    engine.setColor(graphic, 'stroke/color', color);
    assert.deepEqual(engine.getColor(graphic, 'stroke/color'), color);
  }
  // Missing fields take the defaults: components 0, tint 1, empty texts.
  engine.setColor(graphic, 'stroke/color', { colorSpace: 1 });
  assert.deepEqual(engine.getColor(graphic, 'stroke/color'),
    { colorSpace: 1, components: { x: 0, y: 0, z: 0, w: 0 }, spotColorName: '', tint: 1, externalReference: '' });
  assert.throws(() => engine.setColor(graphic, 'stroke/color', { components: { x: 2, y: 0, z: 0, w: 1 } }),
    (error) => !(error instanceof TypeError) && error.message.startsWith('Red color component out of range [0, 1]: 2'));
  assert.throws(() => engine.setColor(graphic, 'stroke/color', { colorSpace: 'x' }), TypeError);
});

test('engine errors for wrong kind, unreadable, unwritable and unknown keys', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const cases = [
    [() => engine.getFloat(graphic, 'audio/totalDuration'), 'Incorrect function used, expected getDouble.'],
    [() => engine.getColor(graphic, 'opacity'), 'Incorrect function used, expected getFloat.'],
    [() => engine.setEnum(graphic, 'opacity', 'Normal'), 'Incorrect function used, expected setFloat.'],
    [() => engine.getInt(graphic, 'opacity'), 'Incorrect function used, expected getFloat.'],
    [() => engine.getEnum(graphic, 'type'), 'Incorrect function used, expected getString.'],
    [() => engine.getBool(graphic, 'flip/horizontal'), 'Property is not readable.'],
    [() => engine.setString(graphic, 'uuid', 'x'), 'Property is not writeable.'],
    [() => engine.getFloat(987654, 'nope'), 'Property not found: "nope".'],
  ];
  for (const [call, message] of cases) throwsEngineError(call, message);
  throwsEngineError(() => engine.setFloat(graphic, 'opacity', NaN), '[opacity] The value nan must be a finite number.');
  throwsEngineError(() => engine.setFloat(graphic, 'opacity', -1e39), refusedNumber(-1e39, 'opacity'));

  const keys = engine.findAllProperties(graphic);
  assert.throws(() => engine.getFloat(graphic, 'nope'), (error) => {
    assert.ok(!(error instanceof TypeError));
    assert.ok(error.message.startsWith('Property not found: "nope".\nValid properties, as listed by `findAllProperties(id)`, are:\n'));
    // The whole list, in the block's order: it is the engine's own text,
    // not a value echoed from the caller.
    assert.ok(keys.join(', ').length > 200);
    assert.ok(error.message.endsWith(`\n${keys.map((key) => `"${key}"`).join(', ')}.\n`), error.message);
    assert.ok(error.message.includes('"opacity"'));
    return true;
  });
});

test('enumerations travel by name; an unknown name is refused with the choices or the name', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const choices = engine.getEnumValues('blend/mode');
  assert.equal(choices.length, 27);
  assert.equal(choices[0], 'PassThrough');
  assert.throws(() => engine.setEnum(graphic, 'blend/mode', 'multiply'), (error) => !(error instanceof TypeError) &&
    error.message.startsWith(`Invalid enum value, expected one of: [${choices.slice(0, 5).map((c) => `'${c}'`).join(', ')}`));
  assert.equal(engine.getEnum(graphic, 'blend/mode'), 'Normal');

  const animation = engine.createAnimation('baseline');
  assert.equal(engine.getType(animation), BASELINE);
  engine.setEnum(animation, 'animation/baseline/direction', 'Left');
  assert.equal(engine.getEnum(animation, 'animation/baseline/direction'), 'Left');
  throwsEngineError(() => engine.setEnum(animation, 'animation/baseline/direction', 'Sideways'),
    'Invalid enum value Sideways for property animation/baseline/direction.');
  assert.deepEqual(engine.getEnumValues('animation/baseline/direction'), ['Up', 'Right', 'Down', 'Left']);
});

test('key queries name types and access, and list a block\'s keys once in byte order', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const types = [
    ['clipped', 'Bool'], ['crop/rotation', 'Float'], ['backgroundColor/color', 'Color'], ['blend/mode', 'Enum'],
    ['audio/totalDuration', 'Double'], ['name', 'String'], ['fill/gradient/colors', 'Struct'],
    ['animation/baseline/direction', 'Enum'],
  ];
  for (const [key, type] of types) assert.equal(engine.getPropertyType(key), type, key);
  assert.equal(engine.isPropertyWritable('audio/totalDuration'), false);
  assert.equal(engine.isPropertyReadable('audio/totalDuration'), true);
  assert.equal(engine.isPropertyReadable('flip/vertical'), false);
  assert.equal(engine.isPropertyWritable('flip/vertical'), true);
  throwsEngineError(() => engine.getEnumValues('crop/rotation'), 'Property\'s type is not an enumeration.');
  throwsEngineError(() => engine.getPropertyType('nope'), 'Property not found: "nope".');

  const keys = engine.findAllProperties(graphic);
  const sorted = [...keys].sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  assert.deepEqual(keys, sorted);
  assert.equal(new Set(keys).size, keys.length);
  for (const key of ['opacity', 'type', 'uuid', 'blend/mode', 'stroke/width']) assert.ok(keys.includes(key), key);
  throwsEngineError(() => engine.findAllProperties(987654), 'Block 987654 is unknown.');
});

test('keys of any length and script reach the engine whole', (t) => {
  const engine = cpuEngine(t);
  for (const length of [29, 30, 31, 32, 62, 190]) {
    const key = `x/${'ä'.repeat(length)}`;
    throwsEngineError(() => engine.getFloat(987654, key), `Property not found: "${key}".`, `${length}`);
  }
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.setFloat(graphic, 'opacity', 0.5);
  assert.equal(engine.getFloat(graphic, 'opacity'), 0.5);
});
