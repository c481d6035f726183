// Argument checks of the block methods: every method refuses a missing
// argument and every argument of the wrong type with its own TypeError text,
// checks the engine before its arguments, and ignores extra arguments.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod, cpuEngine } = require('./support.js');
const { throwsEngineError } = require('./blocks_support.js');

// name, argument kinds (n number, s string, b boolean, a array, o object,
// f function), message.
const METHODS = [
  ['create', 's', 'Block type string expected'],
  ['createFill', 's', 'Fill type string expected'],
  ['duplicate', 'n', 'Block ID expected'],
  ['destroy', 'n', 'Block ID expected'],
  ['isValid', 'n', 'Block ID expected'],
  ['findByName', 's', 'Name string expected'],
  ['findByType', 's', 'Type string expected'],
  ['findByKind', 's', 'Kind string expected'],
  ['getCurrentPage', 'n', 'Scene block ID expected'],
  ['loadBlocksFromString', 's', 'Content string expected'],
  ['loadBlocksFromURL', 's', 'URL string expected'],
  ['loadBlocksFromArchiveURL', 's', 'URL string expected'],
  ['saveBlocksToString', 'a', 'Block ID array expected'],
  ['saveBlocksToArchive', 'a', 'Block ID array expected'],
  ['getParent', 'n', 'Block ID expected'],
  ['getChildren', 'n', 'Block ID expected'],
  ['insertChild', 'nnn', 'Parent ID, child ID, and index expected'],
  ['appendChild', 'nn', 'Parent ID and child ID expected'],
  ['getType', 'n', 'Block ID expected'],
  ['getKind', 'n', 'Block ID expected'],
  ['setKind', 'ns', 'Block ID and kind string expected'],
  ['getPositionX', 'n', 'Block ID expected'],
  ['setPositionX', 'nn', 'Block ID and value expected'],
  ['getPositionY', 'n', 'Block ID expected'],
  ['setPositionY', 'nn', 'Block ID and value expected'],
  ['getWidth', 'n', 'Block ID expected'],
  ['setWidth', 'nn', 'Block ID and value expected'],
  ['getHeight', 'n', 'Block ID expected'],
  ['setHeight', 'nn', 'Block ID and value expected'],
  ['getRotation', 'n', 'Block ID expected'],
  ['setRotation', 'nn', 'Block ID and value expected'],
  ['hasFill', 'n', 'Block ID expected'],
  ['getFill', 'n', 'Block ID expected'],
  ['setFill', 'nn', 'Block ID and fill ID expected'],
  ['getFillEnabled', 'n', 'Block ID expected'],
  ['setFillEnabled', 'nb', 'Block ID and enabled flag expected'],
  ['hasEffects', 'n', 'Block ID expected'],
  ['getEffects', 'n', 'Block ID expected'],
  ['appendEffect', 'nn', 'Block ID and effect ID expected'],
  ['insertEffect', 'nnn', 'Block ID, effect ID, and index expected'],
  ['removeEffect', 'nn', 'Block ID and effect index expected'],
  ['hasBlur', 'n', 'Block ID expected'],
  ['getBlur', 'n', 'Block ID expected'],
  ['setBlur', 'nn', 'Block ID and blur ID expected'],
  ['getBlurEnabled', 'n', 'Block ID expected'],
  ['setBlurEnabled', 'nb', 'Block ID and enabled flag expected'],
  ['setSelected', 'nb', 'Block ID and selected flag expected'],
  ['isSelected', 'n', 'Block ID expected'],
  ['select', 'n', 'Block ID expected'],
  ['getVisible', 'n', 'Block ID expected'],
  ['setVisible', 'nb', 'Block ID and visible flag expected'],
  ['getClipped', 'n', 'Block ID expected'],
  ['setClipped', 'nb', 'Block ID and clipped flag expected'],
  ['getPositionXMode', 'n', 'Block ID expected'],
  ['setPositionXMode', 'ns', 'Block ID and mode expected'],
  ['getPositionYMode', 'n', 'Block ID expected'],
  ['setPositionYMode', 'ns', 'Block ID and mode expected'],
  ['getWidthMode', 'n', 'Block ID expected'],
  ['setWidthMode', 'ns', 'Block ID and mode expected'],
  ['getHeightMode', 'n', 'Block ID expected'],
  ['setHeightMode', 'ns', 'Block ID and mode expected'],
  ['getFlip', 'n', 'Block ID expected'],
  ['setFlipHorizontal', 'nb', 'Block ID and flip value expected'],
  ['setFlipVertical', 'nb', 'Block ID and flip value expected'],
  ['getGlobalBoundingBoxX', 'n', 'Block ID expected'],
  ['getGlobalBoundingBoxY', 'n', 'Block ID expected'],
  ['getGlobalBoundingBoxWidth', 'n', 'Block ID expected'],
  ['getGlobalBoundingBoxHeight', 'n', 'Block ID expected'],
  ['getScreenSpaceBoundingBoxXYWH', 'a', 'Block array expected'],
  ['bringToFront', 'n', 'Block ID expected'],
  ['sendToBack', 'n', 'Block ID expected'],
  ['bringForward', 'n', 'Block ID expected'],
  ['sendBackward', 'n', 'Block ID expected'],
  ['alignHorizontally', 'as', 'Block IDs array and alignment type expected'],
  ['alignVertically', 'as', 'Block IDs array and alignment type expected'],
  ['isAlignable', 'a', 'Block IDs array expected'],
  ['distributeHorizontally', 'a', 'Block IDs array expected'],
  ['distributeVertically', 'a', 'Block IDs array expected'],
  ['isDistributable', 'a', 'Block IDs array expected'],
  ['group', 'a', 'Block IDs array expected'],
  ['ungroup', 'n', 'Block ID expected'],
  ['isGroupable', 'a', 'Block IDs array expected'],
  ['enterGroup', 'n', 'Block ID expected'],
  ['exitGroup', 'n', 'Block ID expected'],
  ['combine', 'as', 'Block IDs array and operation expected'],
  ['isCombinable', 'a', 'Block IDs array expected'],
  ['createCutoutFromPath', 's', 'Path expected'],
  ['createCutoutFromOperation', 'as', 'Block IDs array and operation expected'],
  ['createShape', 's', 'Shape type expected'],
  ['supportsShape', 'n', 'Block ID expected'],
  ['getShape', 'n', 'Block ID expected'],
  ['setShape', 'nn', 'Block ID and shape ID expected'],
  ['createAnimation', 's', 'Animation type expected'],
  ['supportsAnimation', 'n', 'Block ID expected'],
  ['getInAnimation', 'n', 'Block ID expected'],
  ['setInAnimation', 'nn', 'Block ID and animation ID expected'],
  ['getOutAnimation', 'n', 'Block ID expected'],
  ['setOutAnimation', 'nn', 'Block ID and animation ID expected'],
  ['getLoopAnimation', 'n', 'Block ID expected'],
  ['setLoopAnimation', 'nn', 'Block ID and animation ID expected'],
  ['getName', 'n', 'Block ID expected'],
  ['setName', 'ns', 'Block ID and name string expected'],
  ['getUUID', 'n', 'Block ID expected'],
  ['getOpacity', 'n', 'Block ID expected'],
  ['setOpacity', 'nn', 'Block ID and opacity value expected'],
  ['hasStroke', 'n', 'Block ID expected'],
  ['getStrokeEnabled', 'n', 'Block ID expected'],
  ['setStrokeEnabled', 'nb', 'Block ID and enabled flag expected'],
  ['isAlwaysOnTop', 'n', 'Block ID expected'],
  ['setAlwaysOnTop', 'nb', 'Block ID and value expected'],
  ['isAlwaysOnBottom', 'n', 'Block ID expected'],
  ['setAlwaysOnBottom', 'nb', 'Block ID and value expected'],
  ['getState', 'n', 'Block ID expected'],
  ['setState', 'no', 'Block ID and state object expected'],
  ['subscribeToBlockState', 'af', 'Block IDs array and callback expected'],
  ['getBool', 'ns', 'Block ID and property name expected'],
  ['setBool', 'nsb', 'Block ID, property name, and boolean value expected'],
  ['getInt', 'ns', 'Block ID and property name expected'],
  ['setInt', 'nsn', 'Block ID, property name, and integer value expected'],
  ['getFloat', 'ns', 'Block ID and property name expected'],
  ['setFloat', 'nsn', 'Block ID, property name, and float value expected'],
  ['getDouble', 'ns', 'Block ID and property name expected'],
  ['setDouble', 'nsn', 'Block ID, property name, and double value expected'],
  ['getString', 'ns', 'Block ID and property name expected'],
  ['setString', 'nss', 'Block ID, property name, and string value expected'],
  ['getColor', 'ns', 'Block ID and property name expected'],
  ['setColor', 'nso', 'Block ID, property name, and color object expected'],
  ['getEnum', 'ns', 'Block ID and property name expected'],
  ['setEnum', 'nss', 'Block ID, property name, and enum value expected'],
  ['findAllProperties', 'n', 'Block ID expected'],
  ['getPropertyType', 's', 'Property name expected'],
  ['isPropertyReadable', 's', 'Property name expected'],
  ['isPropertyWritable', 's', 'Property name expected'],
  ['getEnumValues', 's', 'Enum property name expected'],
  ['getGlobalScope', 's', 'Scope key expected'],
  ['setGlobalScope', 'ss', 'Scope key and value expected'],
  ['isScopeEnabled', 'ns', 'Block ID and scope expected'],
  ['setScopeEnabled', 'nsb', 'Block ID, scope, and enabled expected'],
  ['isAllowedByScope', 'ns', 'Block ID and scope expected'],
  ['setRole', 's', 'Role expected'],
  ['isTransformLocked', 'n', 'Block ID expected'],
  ['setTransformLocked', 'nb', 'Block ID and locked value expected'],
  ['isHighlightingEnabled', 'n', 'Block ID expected'],
  ['setHighlightingEnabled', 'nb', 'Block ID and enabled value expected'],
  ['isSelectionEnabled', 'n', 'Block ID expected'],
  ['setSelectionEnabled', 'nb', 'Block ID and enabled value expected'],
  ['isIncludedInExport', 'n', 'Block ID expected'],
  ['setIncludedInExport', 'nb', 'Block ID and included value expected'],
  ['isPlaceholderEnabled', 'n', 'Block ID expected'],
  ['setPlaceholderEnabled', 'nb', 'Block ID and enabled value expected'],
  ['supportsPlaceholderBehavior', 'n', 'Block ID expected'],
  ['isPlaceholderBehaviorEnabled', 'n', 'Block ID expected'],
  ['setPlaceholderBehaviorEnabled', 'nb', 'Block ID and enabled value expected'],
  ['supportsPlaceholderControls', 'n', 'Block ID expected'],
  ['isPlaceholderControlsOverlayEnabled', 'n', 'Block ID expected'],
  ['setPlaceholderControlsOverlayEnabled', 'nb', 'Block ID and enabled value expected'],
  ['isPlaceholderControlsButtonEnabled', 'n', 'Block ID expected'],
  ['setPlaceholderControlsButtonEnabled', 'nb', 'Block ID and enabled value expected'],
  ['hasMetadata', 'ns', 'Block ID and key expected'],
  ['getMetadata', 'ns', 'Block ID and key expected'],
  ['setMetadata', 'nss', 'Block ID, key, and value expected'],
  ['removeMetadata', 'ns', 'Block ID and key expected'],
  ['findAllMetadata', 'n', 'Block ID expected'],
  ['getSceneMode', 'n', 'Scene ID expected'],
  ['getSceneLayout', 'n', 'Page ID expected'],
  ['setSceneLayout', 'ns', 'Page ID and layout expected'],
  ['getDesignUnit', 'n', 'Scene ID expected'],
  ['setDesignUnit', 'ns', 'Scene ID and unit expected'],
  ['getFontSizeUnit', 'n', 'Scene ID expected'],
  ['setFontSizeUnit', 'ns', 'Scene ID and unit expected'],
  ['getSourceSet', 'ns', 'Block ID and property expected'],
  ['setSourceSet', 'nsa', 'Block ID, property, and source set expected'],
  ['supportsDropShadow', 'n', 'Block ID expected'],
  ['isDropShadowEnabled', 'n', 'Block ID expected'],
  ['setDropShadowEnabled', 'nb', 'Block ID and enabled value expected'],
  ['getDropShadowColor', 'n', 'Block ID expected'],
  ['setDropShadowColor', 'no', 'Block ID and color expected'],
  ['getDropShadowOffsetX', 'n', 'Block ID expected'],
  ['setDropShadowOffsetX', 'nn', 'Block ID and offset expected'],
  ['getDropShadowOffsetY', 'n', 'Block ID expected'],
  ['setDropShadowOffsetY', 'nn', 'Block ID and offset expected'],
  ['getDropShadowBlurRadiusX', 'n', 'Block ID expected'],
  ['setDropShadowBlurRadiusX', 'nn', 'Block ID and radius expected'],
  ['getDropShadowBlurRadiusY', 'n', 'Block ID expected'],
  ['setDropShadowBlurRadiusY', 'nn', 'Block ID and radius expected'],
  ['getDropShadowClip', 'n', 'Block ID expected'],
  ['setDropShadowClip', 'nb', 'Block ID and clip value expected'],
  ['supportsBlendMode', 'n', 'Block ID expected'],
  ['getBlendMode', 'n', 'Block ID expected'],
  ['setBlendMode', 'ns', 'Block ID and blend mode expected'],
  ['supportsFill', 'n', 'Block ID expected'],
  ['supportsStroke', 'n', 'Block ID expected'],
  ['supportsEffects', 'n', 'Block ID expected'],
  ['supportsBlur', 'n', 'Block ID expected'],
  ['supportsOpacity', 'n', 'Block ID expected'],
  ['supportsBackgroundColor', 'n', 'Block ID expected'],
  ['isBackgroundColorEnabled', 'n', 'Block ID expected'],
  ['setBackgroundColorEnabled', 'nb', 'Block ID and enabled value expected'],
  ['supportsContentFillMode', 'n', 'Block ID expected'],
  ['hasContentFillMode', 'n', 'Block ID expected'],
  ['getContentFillMode', 'n', 'Block ID expected'],
  ['setContentFillMode', 'ns', 'Block ID and mode expected'],
  ['getContentFillHorizontalAlignment', 'n', 'Block ID expected'],
  ['setContentFillHorizontalAlignment', 'ns', 'Block ID and alignment expected'],
  ['getContentFillVerticalAlignment', 'n', 'Block ID expected'],
  ['setContentFillVerticalAlignment', 'ns', 'Block ID and alignment expected'],
  ['supportsCrop', 'n', 'Block ID expected'],
  ['hasCrop', 'n', 'Block ID expected'],
  ['resetCrop', 'n', 'Block ID expected'],
  ['adjustCropToFillFrame', 'n', 'Block ID expected'],
  ['getCropRotation', 'n', 'Block ID expected'],
  ['setCropRotation', 'nn', 'Block ID and rotation expected'],
  ['getCropScaleX', 'n', 'Block ID expected'],
  ['setCropScaleX', 'nn', 'Block ID and scale expected'],
  ['getCropScaleY', 'n', 'Block ID expected'],
  ['setCropScaleY', 'nn', 'Block ID and scale expected'],
  ['getCropScaleRatio', 'n', 'Block ID expected'],
  ['setCropScaleRatio', 'nn', 'Block ID and ratio expected'],
  ['getCropTranslationX', 'n', 'Block ID expected'],
  ['setCropTranslationX', 'nn', 'Block ID and translation expected'],
  ['getCropTranslationY', 'n', 'Block ID expected'],
  ['setCropTranslationY', 'nn', 'Block ID and translation expected'],
  ['isCropAspectRatioLocked', 'n', 'Block ID expected'],
  ['setCropAspectRatioLocked', 'nb', 'Block ID and locked value expected'],
  ['flipCropHorizontal', 'n', 'Block ID expected'],
  ['flipCropVertical', 'n', 'Block ID expected'],
  ['addImageFileURIToSourceSet', 'nss', 'Block ID, property, and URI expected'],
  ['addVideoFileURIToSourceSet', 'nss', 'Block ID, property, and URI expected'],
  ['supportsPageDurationSource', 'nn', 'Page ID and Block ID expected'],
  ['setPageDurationSource', 'nn', 'Page ID and source block ID expected'],
  ['removePageDurationSource', 'n', 'Page ID expected'],
  ['isPageDurationSource', 'n', 'Block ID expected'],
];

// Methods without arguments: they check only that the engine exists.
const NO_ARGUMENTS = ['findAll', 'findAllPlaceholders', 'findAllUnused', 'findAllSelected', 'findAllScopes', 'getRole'];

const GOOD = { n: () => 1, s: () => 'x', b: () => true, a: () => [], o: () => ({ type: 'Ready' }), f: () => () => {} };
// Values of the wrong JavaScript type for each kind: no coercion happens.
const WRONG = {
  n: () => ['1', true, null, undefined, {}, 1n],
  s: () => [1, null, undefined, {}, ['x']],
  b: () => [1, 'true', null, undefined, 0],
  a: () => [5, '1', null, undefined, new Uint32Array(1), { length: 0 }],
  o: () => [1, 'Ready', null, undefined, true],
  f: () => [1, 'f', null, undefined, {}],
};

// Every argument list that the method must refuse: each prefix that is too
// short, and each argument replaced by each wrong value.
function badArgumentLists(kinds) {
  const lists = [];
  for (let count = 0; count < kinds.length; ++count) {
    lists.push([...kinds.slice(0, count)].map((k) => GOOD[k]()));
  }
  [...kinds].forEach((kind, position) => {
    for (const wrong of WRONG[kind]()) {
      const args = [...kinds].map((k) => GOOD[k]());
      args[position] = wrong;
      lists.push(args);
    }
  });
  return lists;
}

test('each block method refuses missing and mistyped arguments with its TypeError', (t) => {
  const engine = cpuEngine(t);
  for (const [name, kinds, message] of METHODS) {
    assert.equal(typeof engine[name], 'function', `${name} is defined`);
    for (const args of badArgumentLists(kinds)) {
      assert.throws(
        () => engine[name](...args),
        (error) => error instanceof TypeError && error.message === message,
        `${name}(${args.map(String).join(', ')}) throws TypeError "${message}"`,
      );
    }
  }
});

test('after dispose every block method throws "Engine has been disposed" before looking at arguments', () => {
  const engine = mod.createEngine('', 'cpu');
  engine.dispose();
  const names = [...METHODS.map(([name]) => name), ...NO_ARGUMENTS, 'getStroke', 'setStroke'];
  for (const name of names) {
    for (const args of [[], ['wrong', 'types', 'given']]) {
      assert.throws(
        () => engine[name](...args),
        (error) => !(error instanceof TypeError) && error instanceof Error && error.message === 'Engine has been disposed',
        `${name} after dispose`,
      );
    }
  }
});

test('methods without arguments ignore the ones they are given', (t) => {
  const engine = cpuEngine(t);
  for (const name of NO_ARGUMENTS) {
    assert.deepEqual(engine[name]('ignored', 1, true), engine[name](), name);
  }
});

test('retired stroke methods throw an Error naming their replacement whatever the arguments', (t) => {
  const engine = cpuEngine(t);
  const cases = [
    ['getStroke', [1, 2, 3], 'getStroke API does not exist - use stroke property methods instead'],
    ['getStroke', [], 'getStroke API does not exist - use stroke property methods instead'],
    ['setStroke', [], 'setStroke API does not exist - use stroke property methods instead'],
    ['setStroke', ['x'], 'setStroke API does not exist - use stroke property methods instead'],
  ];
  for (const [name, args, message] of cases) {
    assert.throws(
      () => engine[name](...args),
      (error) => !(error instanceof TypeError) && error.message === message,
      name,
    );
  }
});

test('a block list element that is not a number is refused before the engine is called', (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const before = engine.findAll();
  for (const [name, extra] of [
    ['group', []],
    ['isGroupable', []],
    ['alignHorizontally', ['Left']],
    ['getScreenSpaceBoundingBoxXYWH', []],
  ]) {
    // A string element, and a hole (read as undefined).
    for (const list of [[scene, '2'], new Array(3)]) {
      assert.throws(() => engine[name](list, ...extra), TypeError, name);
    }
  }
  assert.deepEqual(engine.findAll(), before, 'no block was made');
});

// A number that is no block id once named another block, taken modulo
// 2^32: destroy(NaN) destroyed the scene (block 0), and 2^32 + 7 or 7.9
// edited block 7.
test('a number that is no block id is refused, naming no other block, and the scene stays', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const block = engine.create('graphic');
  engine.appendChild(page, block);
  engine.update();
  const before = await engine.saveSceneToString(scene);
  const refusal = (text) => `The value ${text} of the block id is out of range: it must be a whole number from 0 to ` +
    '4294967295 (-1 names no block).';
  const cases = [
    [NaN, 'nan'], [Infinity, 'inf'], [-Infinity, '-inf'], [block + 0.9, String(block + 0.9)], [0.5, '0.5'],
    [block + 2 ** 32, String(block + 2 ** 32)], [2 ** 32, '4294967296'], [-2, '-2'], [-(2 ** 32) + block, String(-(2 ** 32) + block)],
  ];
  const calls = [
    ['destroy', (id) => engine.destroy(id)],
    ['setName', (id) => engine.setName(id, 'renamed')],
    ['setPositionX', (id) => engine.setPositionX(id, 40)],
    ['appendChild as parent', (id) => engine.appendChild(id, engine.create('graphic'))],
    ['appendChild as child', (id) => engine.appendChild(page, id)],
    ['setFloat', (id) => engine.setFloat(id, 'opacity', 0.5)],
    ['getType', (id) => engine.getType(id)],
    ['a list of blocks', (id) => engine.group([block, id])],
  ];
  for (const [id, text] of cases) {
    for (const [name, call] of calls) {
      throwsEngineError(() => call(id), refusal(text), `${name}(${text})`);
    }
    assert.equal(engine.isValid(id), false, `isValid(${text})`);
  }
  // The blocks the refused appendChild calls made are unattached; nothing else changed.
  for (const unattached of engine.findAllUnused()) engine.destroy(unattached);
  engine.update();
  assert.equal(await engine.saveSceneToString(scene), before);
  // Whole numbers pass as they are; -0 is 0 and -1 the id of no block.
  assert.equal(engine.getType(-0), '//velmar.qor/scene');
  assert.equal(engine.getType(block), '//velmar.qor/graphic');
  throwsEngineError(() => engine.getType(-1), 'Block 4294967295 is unknown.');
  throwsEngineError(() => engine.getType(4294967295), 'Block 4294967295 is unknown.');
  assert.equal(engine.isValid(-1), false);
  assert.equal(engine.getType(block, 'extra argument'), '//velmar.qor/graphic');
});

test('block id lists read their length again before each element', (t) => {
  const engine = cpuEngine(t);
  const [a, b] = [engine.create('graphic'), engine.create('graphic')];
  // The first element's getter shortens the list: the reading stops at the
  // new end instead of reading the removed element as a hole.
  const shrinking = [a, b, 'removed'];
  Object.defineProperty(shrinking, 0, {
    get() {
      shrinking.length = 2;
      return a;
    },
  });
  assert.equal(engine.isGroupable(shrinking), engine.isGroupable([a, b]));
  // A getter that lengthens the list: the added element is read too, and it
  // is not a number.
  const growing = [a, b];
  Object.defineProperty(growing, 1, {
    get() {
      growing.push('added');
      return b;
    },
  });
  assert.throws(() => engine.isGroupable(growing), { name: 'TypeError', message: 'A number was expected' });
});
