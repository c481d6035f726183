// Settings by key path and setting discovery from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, nextTurn, waitFor } = require('./support.js');
const { throwsEngineError, refusedNumber, INTEGER } = require('./blocks_support.js');

test('each typed setting round trips with the conversions of its type', (t) => {
  const engine = cpuEngine(t);
  engine.setSettingBool('qor://grid/enabled', true);
  assert.equal(engine.getSettingBool('dravik://grid/enabled'), true);
  const ints = [[3, 3], [-1, -1], [-0, 0], [2 ** 31 - 1, 2 ** 31 - 1]];
  for (const [written, read] of ints) {
    engine.setSettingInt('maxImageSize', written);
    assert.equal(engine.getSettingInt('maxImageSize'), read, `int ${written}`);
  }
  // Beyond 32 bits, a fraction, or no number: refused with the value passed,
  // never wrapped or cut.
  for (const value of [2 ** 32 + 5, NaN, 3.9, -1.5]) {
    throwsEngineError(() => engine.setSettingInt('maxImageSize', value), refusedNumber(value, 'maxImageSize', INTEGER));
  }
  assert.equal(engine.getSettingInt('maxImageSize'), 2 ** 31 - 1);
  engine.setSettingFloat('grid/spacingX', 0.1);
  assert.equal(engine.getSettingFloat('grid/spacingX'), 0.10000000149011612);
  engine.setSettingString('page/title/separator', '–|–');
  assert.equal(engine.getSettingString('page/title/separator'), '–|–');
  const cmyk = { colorSpace: 1, components: { x: 0.1, y: 0.2, z: 0.3, w: 0.4 }, spotColorName: '', tint: 1, externalReference: '' };
  engine.setSettingColor('page/title/color', cmyk);
  assert.deepEqual(engine.getSettingColor('page/title/color'),
    { ...cmyk, components: { x: Math.fround(0.1), y: Math.fround(0.2), z: Math.fround(0.3), w: Math.fround(0.4) } });
  engine.setSettingColorRGBA('page/title/color', 0.5, 0.25, 0, 1);
  assert.deepEqual(engine.getSettingColorRGBA('page/title/color'), { r: 0.5, g: 0.25, b: 0, a: 1 });
  assert.equal(engine.getSettingColor('page/title/color').colorSpace, 1, 'the stored colour space stays');
  engine.setSettingEnum('touch/pinchAction', 'Zoom');
  assert.equal(engine.getSettingEnum('touch/pinchAction'), 'Zoom');
});

test('setting methods refuse wrong argument types with their own texts', (t) => {
  const engine = cpuEngine(t);
  const cases = [
    [() => engine.getSettingBool(), 'Keypath expected'],
    [() => engine.getSettingInt(1), 'Keypath expected'],
    [() => engine.getSettingColor({}), 'Keypath expected'],
    [() => engine.setSettingBool('grid/enabled', 1), 'Keypath and boolean value expected'],
    [() => engine.setSettingBool('grid/enabled'), 'Keypath and boolean value expected'],
    [() => engine.setSettingInt('maxImageSize', '3'), 'Keypath and integer value expected'],
    [() => engine.setSettingFloat(1, 1), 'Keypath and float value expected'],
    [() => engine.setSettingString('page/title/separator', {}), 'Keypath and string value expected'],
    [() => engine.setSettingColor('clearColor', 'red'), 'Keypath and color object expected'],
    [() => engine.setSettingEnum('touch/pinchAction', 2), 'Keypath and enum value expected'],
    [() => engine.getSettingType(1), 'Setting key expected'],
    [() => engine.getSettingEnumOptions(), 'Setting key expected'],
  ];
  for (const [call, message] of cases) {
    assert.throws(call, (error) => error instanceof TypeError && error.message === message, message);
  }
  // The RGBA forms have no check of their own: the conversion fails.
  assert.throws(() => engine.getSettingColorRGBA(), TypeError);
  assert.throws(() => engine.setSettingColorRGBA('clearColor', 1, 1, 1), TypeError);
  // A function passes the object test, but carries none of a colour's keys.
  const before = engine.getSettingColorRGBA('clearColor');
  assert.throws(() => engine.setSettingColor('clearColor', () => {}), { name: 'TypeError', message: /^A color object was expected/ });
  assert.deepEqual(engine.getSettingColorRGBA('clearColor'), before);
});

test('engine errors of the setting methods leave the setting as it was', (t) => {
  const engine = cpuEngine(t);
  engine.setSettingFloat('grid/spacingX', 12);
  for (const [value, message] of [[NaN, '[grid/spacingX] The value nan must be a finite number.'],
    [1e39, refusedNumber(1e39, 'grid/spacingX')], [-Infinity, '[grid/spacingX] The value -inf must be a finite number.']]) {
    throwsEngineError(() => engine.setSettingFloat('grid/spacingX', value), message, String(value));
  }
  assert.equal(engine.getSettingFloat('grid/spacingX'), 12);
  engine.setSettingEnum('touch/pinchAction', 'Auto');
  throwsEngineError(() => engine.setSettingEnum('touch/pinchAction', 'auto'), 'Enum value auto not found.');
  assert.equal(engine.getSettingEnum('touch/pinchAction'), 'Auto');
  throwsEngineError(() => engine.setSettingColorRGBA('clearColor', 1.5, 0, 0, 1),
    'Red color component out of range [0, 1]: 1.5.');
  throwsEngineError(() => engine.getSettingEnum('grid/enabled'), 'Setting grid/enabled is not an enum.');
  for (const call of [() => engine.getSettingString('no/such/setting'), () => engine.getSettingBool('nothing')]) {
    assert.throws(call, (error) => error instanceof Error && !(error instanceof TypeError));
  }
});

test('the role answers through the enumeration accessors', (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.getSettingEnum('role'), 'Creator');
  engine.setSettingEnum('role', 'Viewer');
  assert.equal(engine.getRole(), 'Viewer');
  assert.equal(engine.getSettingEnum('qor://role'), 'Viewer');
  throwsEngineError(() => engine.setSettingEnum('role', 'viewer'), 'Role viewer not found.');
  assert.equal(engine.getRole(), 'Viewer');
});

test('every listed setting has a type and every enum option is accepted', (t) => {
  const engine = cpuEngine(t);
  const keyPaths = engine.findAllSettings();
  assert.ok(keyPaths.includes('page/title/separator'));
  assert.equal(engine.getSettingType('page/title/separator'), 'String');
  assert.equal(engine.getSettingType('clearColor'), 'Color');
  assert.equal(engine.getSettingType('page'), 'Struct');
  const getters = { Bool: 'getSettingBool', Int: 'getSettingInt', Float: 'getSettingFloat', String: 'getSettingString',
    Color: 'getSettingColor', Enum: 'getSettingEnum' };
  for (const keyPath of keyPaths) {
    const type = engine.getSettingType(keyPath);
    assert.ok(type in getters, `${keyPath}: ${type}`);
    engine[getters[type]](keyPath);
    if (type !== 'Enum') continue;
    for (const option of engine.getSettingEnumOptions(keyPath)) {
      engine.setSettingEnum(keyPath, option);
      assert.equal(engine.getSettingEnum(keyPath), option);
    }
  }
  throwsEngineError(() => engine.getSettingType('no/setting'), 'Setting no/setting not found.');
  throwsEngineError(() => engine.getSettingEnumOptions('grid/enabled'), 'Setting grid/enabled is not an enum.');
});

test('settings and role subscribers hear of changes after update', async (t) => {
  const engine = cpuEngine(t);
  const settingsCalls = [];
  const roles = [];
  const settingsId = engine.subscribeToSettings((...args) => settingsCalls.push(args));
  const roleId = engine.subscribeToRoleChange((role) => roles.push(role));
  assert.ok(roleId > settingsId);
  engine.setSettingBool('grid/enabled', true);
  engine.setSettingFloat('grid/spacingX', 3);
  engine.setRole('Presenter');
  engine.setRole('Presenter');
  assert.throws(() => engine.setRole('presenter'));
  engine.update();
  await waitFor(() => settingsCalls.length >= 1 && roles.length >= 2);
  await nextTurn();
  assert.deepEqual(settingsCalls, [[]], 'one call without arguments per update');
  assert.deepEqual(roles, ['Presenter', 'Presenter']);
  engine.unsubscribe(settingsId);
  engine.unsubscribe(roleId);
  engine.setRole('Creator');
  engine.update();
  await nextTurn();
  assert.equal(settingsCalls.length, 1);
  assert.equal(roles.length, 2);
  for (const call of [() => engine.subscribeToSettings(), () => engine.subscribeToRoleChange('Creator')]) {
    assert.throws(call, (error) => error instanceof TypeError && error.message === 'Callback expected');
  }
});
