// A value a setter takes is a value a saved document keeps: the edge value
// sweep of property_sweep.js on a fixed seed (bench/property_sweep.js runs
// any seed, over every kind), and the values it found that a setter took
// and a document then lost or could not hold, each alone.
//
// Test seconds: 13
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, mod } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber, INTEGER } = require('./blocks_support.js');
const { read, readableType } = require('./property_kinds.js');
const { sweep, checkEdits } = require('./property_sweep.js');
const { generator } = require('./history_walk.js');
const { sweepSettings, checkSettings } = require('./setting_sweep.js');

const FLOAT_MAX = 3.4028234663852886e38;

test('every key of every kind of block takes only values that a saved scene and saved blocks give back', async (t) => {
  const result = await sweep(mod, 1, { sample: true });
  t.diagnostic(`${result.keys} keys, ${result.values} values, ${result.refused} refused, ` +
    `${result.roundTripped} round-tripped`);
  assert.deepEqual(result.failures, []);
  assert.ok(result.keys > 1200, `${result.keys} keys`);
  assert.ok(result.refused > 500 && result.roundTripped > 2000, `${result.refused} refused, ${result.roundTripped} kept`);
});

test('every setting a scene document carries takes only values that a saved scene gives back', async (t) => {
  const result = await sweepSettings(mod, 1);
  t.diagnostic(`${result.keys} keys, ${result.values} values, ${result.refused} refused, ` +
    `${result.roundTripped} round-tripped`);
  assert.deepEqual(result.failures, []);
  assert.ok(result.keys > 50 && result.roundTripped > 200, `${result.keys} keys, ${result.roundTripped} kept`);
});

// Values the sweeps (bench/property_sweep.js) found that a setter took and
// a saved document lost or could not hold, each with the seed that found
// it, tried again alone.
function color(colorSpace, [x, y, z, w], tint = 1, spotColorName = '') {
  return { colorSpace, components: { x, y, z, w }, spotColorName, tint, externalReference: '' };
}
const found = [
  // A page's own grid, which its entry did not hold.
  [2, 'page', 'page/guides/source', 'Enum', 'Custom'],
  [2, 'page', 'page/guides/gridEnabled', 'Bool', true],
  [2, 'page', 'page/guides/gridSnapEnabled', 'Bool', true],
  [2, 'page', 'page/guides/gridSpacingX', 'Float', -0],
  [2, 'page', 'page/guides/gridSpacingY', 'Float', 0],
  [2, 'page', 'page/guides/gridColor', 'Color', color(1, [1, 1, 1, 1])],
  // Fields of a colour that its space does not use (a spot colour name on
  // an sRGB or CMYK colour, components on a spot colour), which a document
  // does not hold, and an sRGB colour's endless tint, which left a scene
  // that did not save.
  [2, 'graphic with shape/rect', 'stroke/color', 'Color', color(0, [1, 0, 0, 1], 1, 'Gold')],
  [2, 'fill/gradient/linear', 'fill/gradient/colors', 'Struct',
    [{ stop: 0, color: color(1, [1, 0, 0, 1], 0.5, 'Gold') }]],
  [2, 'text', 'setTextColor()', 'Typed', color(1, [1, 0, 0, 1], 0.5, 'Gold')],
  [2, 'graphic', 'setStrokeColor()', 'Typed', color(2, [0.5, 0.5, 0.5, 0.5], 1, 'Gold')],
  [2, 'text', 'setDropShadowColor()', 'Typed', color(2, [0.5, 0.5, 0.5, 0.5], 1, 'Gold')],
  [2, 'fill/color', 'fill/color/value', 'Color', color(0, [0.5, 0.5, 0.5, 1], NaN)],
  [2, 'graphic', 'setDropShadowColor()', 'Typed', color(0, [0.5, 0.5, 0.5, 1], -Infinity)],
  // A text decoration's thickness, offset and underline colour, and a
  // movement constraint's overshoot, which were taken as they came: a scene
  // that did not save, or did not load, or lost the colour's fields.
  [1, 'text', 'setTextDecoration()', 'Typed', { lines: ['Underline'], underlineThickness: NaN }],
  [1, 'text', 'setTextDecoration()', 'Typed', { lines: ['Strikethrough'], underlineOffset: 1e39 }],
  [1, 'text', 'setTextDecoration()', 'Typed', { lines: ['Underline'], underlineColor: color(3, [0, 0, 0, 1]) }],
  [1, 'text', 'setTextDecoration()', 'Typed', { lines: ['Underline'], underlineColor: color(0, [1, 0, 0, 1], 1, 'Gold') }],
  [1, 'text', 'setTextDecoration()', 'Typed',
    { lines: ['Underline'], underlineColor: color(0, [0.5, 0.5, 0.5, 1], 1, '', 'a\u0000b') }],
  [1, 'graphic', 'setMovementConstraint()', 'Typed', NaN],
];
test('values the sweeps found a saved document lost are given back or refused', async () => {
  const failures = await checkEdits(mod, found.map(([, kind, key, type, value]) => ({ kind, key, type, value })));
  const seedOf = (failure) => found.find(([, kind, key]) => failure.startsWith(`${kind} ${key} =`))[0];
  assert.deepEqual(failures.map((failure) => `seed ${seedOf(failure)}: ${failure}`), []);
});

// Settings the sweep of seed 1 found a saved scene lost: texts holding
// U+0000, a colour's fields its space does not use, and a colour loaded
// over a spot colour, which kept the spot colour's name.
const foundSettings = [
  [[{ key: 'page/title/separator', type: 'String', value: 'a\u0000b' }]],
  [[{ key: 'upload/supportedMimeTypes', type: 'String', value: 'image/png\u0000x' }]],
  [[{ key: 'grid/color', type: 'Color', value: color(0, [1, 0, 0, 1], 1, 'Gold') }]],
  [[{ key: 'pageHighlightColor', type: 'Color', value: color(2, [0.5, 0.5, 0.5, 0.5], 1, 'Gold') }]],
  [[{ key: 'page/marginFrameColor', type: 'Color', value: color(2, [0, 0, 0, 0], 0.5, 'Gold') }],
    [{ key: 'page/marginFrameColor', type: 'Color', value: color(0, [1, 1, 1, 1]) }]],
];
test('settings the sweep found a saved scene lost are given back or refused', async () => {
  const failures = [];
  for (const rounds of foundSettings) failures.push(...await checkSettings(mod, rounds));
  assert.deepEqual(failures, []);
});

// Values that a document's reader refuses or changes: each setter refuses
// them with the key named, and takes the last value in range.
test('the setters refuse what a document would refuse or change, and take what it keeps', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine);
  const camera = engine.findByType('camera')[0];
  const shape = (type) => {
    const graphic = engine.create('graphic');
    engine.appendChild(page, graphic);
    engine.setShape(graphic, engine.createShape(type));
    return engine.getShape(graphic);
  };
  const star = shape('star');
  const polygon = shape('polygon');
  const range = (value, key, bound) => `The value ${value} of ${key} is out of range: it must be ${bound}.`;
  const cases = [
    [camera, 'camera/pixelRatio', 'Float', [[0, '0'], [-1, '-1'], [-0, '-0']], 'above 0', 0.5],
    [camera, 'camera/resolution/width', 'Float', [[-1, '-1']], '0 or more', 0],
    [camera, 'camera/resolution/height', 'Float', [[-FLOAT_MAX, '-3.4028234663852886e+38']], '0 or more', 0],
    [scene, 'scene/dpi', 'Float', [[0, '0'], [-72, '-72']], 'above 0', 72],
    [star, 'shape/star/points', 'Int', [[0, '0'], [1025, '1025'], [-2147483648, '-2147483648']], 'from 1 to 1024', 1024],
    [polygon, 'shape/polygon/sides', 'Int', [[0, '0'], [2147483647, '2147483647']], 'from 1 to 1024', 1],
  ];
  for (const [block, key, type, refused, bound, taken] of cases) {
    const before = engine[`get${type}`](block, key);
    for (const [value, shown] of refused) {
      throwsEngineError(() => engine[`set${type}`](block, key, value), range(shown, key, bound), `${key} = ${shown}`);
      assert.equal(engine[`get${type}`](block, key), before, key);
    }
    engine[`set${type}`](block, key, taken);
  }
  // The camera's zoom as its own method and by key.
  for (const call of [() => engine.setZoomLevel(scene, 0), () => engine.setFloat(camera, 'camera/zoomLevel', -1)]) {
    assert.throws(call, (error) => /of camera\/zoomLevel is out of range: it must be above 0/.test(error.message));
  }
  engine.setFloat(camera, 'camera/zoomLevel', 3);
  const loaded = cpuEngine(t);
  await loaded.loadSceneFromString(await engine.saveSceneToString(scene));
  const loadedCamera = loaded.findByType('camera')[0];
  assert.equal(loaded.getFloat(loadedCamera, 'camera/pixelRatio'), 0.5);
  assert.equal(loaded.getFloat(loadedCamera, 'camera/resolution/width'), 0);
  assert.equal(loaded.getFloat(loadedCamera, 'camera/zoomLevel'), 3);
  assert.equal(loaded.getFloat(loaded.findByType('scene')[0], 'scene/dpi'), 72);
  const shapes = loaded.findByType('graphic').map((graphic) => loaded.getShape(graphic));
  assert.equal(loaded.getInt(shapes[0], 'shape/star/points'), 1024);
  assert.equal(loaded.getInt(shapes[1], 'shape/polygon/sides'), 1);
});

test('texts that hold U+0000, which a document ends at, are refused wherever a setter takes a text', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [graphic] } = sceneWithPage(engine, 1);
  const text = engine.create('text');
  engine.appendChild(page, text);
  const image = engine.createFill('image');
  engine.setFill(graphic, image);
  const holds = (property) => `The text for ${property} holds U+0000, which a saved document cannot keep.`;
  const spot = { colorSpace: 2, components: { x: 0, y: 0, z: 0, w: 0 }, tint: 1, externalReference: '' };
  const red = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 }, tint: 1, spotColorName: '' };
  const cases = [
    [() => engine.setString(graphic, 'name', 'a\u0000b'), holds('name')],
    [() => engine.setString(text, 'text/text', 'a\u0000b'), holds('text/text')],
    [() => engine.setString(image, 'fill/image/imageFileURI', 'file:///a\u0000.png'), holds('fill/image/imageFileURI')],
    [() => engine.setColor(graphic, 'stroke/color', { ...spot, spotColorName: 'a\u0000b' }), holds('spotColorName')],
    [() => engine.setStrokeColor(graphic, { ...spot, spotColorName: 'a\u0000b' }), holds('spotColorName')],
    [() => engine.setColor(graphic, 'fill/solid/color', { ...red, externalReference: '\u0000' }), holds('externalReference')],
    [() => engine.setSourceSet(image, 'fill/image/sourceSet', [{ uri: 'file:///a\u0000.png', width: 1, height: 1 }]),
      holds('fill/image/sourceSet')],
    // The typed setters outside the table.
    [() => engine.replaceText(text, 'a\u0000b'), holds('text/text')],
    [() => engine.setName(graphic, 'a\u0000b'), holds('name')],
    [() => engine.setKind(graphic, 'a\u0000b'), holds('kind')],
    [() => engine.setMetadata(graphic, 'a\u0000b', 'v'), holds('metadata key')],
    [() => engine.setMetadata(graphic, 'k', 'a\u0000b'), holds('metadata value')],
    [() => engine.setTextColor(text, { ...spot, spotColorName: 'a\u0000b' }), holds('spotColorName')],
    [() => engine.setDropShadowColor(graphic, { ...red, externalReference: 'a\u0000' }), holds('externalReference')],
    [() => engine.setSpotColorForCutoutType('Solid', 'a\u0000b'), holds('spotColorName')],
    [() => engine.setSpotColorRGB('a\u0000b', 0, 0, 0), holds('spotColorName')],
    [() => engine.setSpotColorCMYK('a\u0000b', 0, 0, 0, 0), holds('spotColorName')],
    [() => engine.setVariableString('a\u0000b', 'v'), holds('variable name')],
    [() => engine.setVariableString('v', 'a\u0000b'), holds('variable value')],
  ];
  for (const [call, message] of cases) throwsEngineError(call, message);
  assert.equal(engine.getString(graphic, 'name'), '');
  assert.equal(engine.getString(text, 'text/text'), 'Text');
  assert.deepEqual(engine.findAllMetadata(graphic), []);
  assert.deepEqual(engine.findAllVariables(), []);
  assert.equal(engine.getSpotColorForCutoutType('Solid'), 'CutContour');
  // A gradient's stops take only colours a setter of a colour takes.
  const gradient = engine.createFill('gradient/linear');
  engine.setFill(graphic, gradient);
  throwsEngineError(() => engine.setGradientColorStops(gradient, 'fill/gradient/colors',
    [{ stop: 0, color: { ...red, components: { x: NaN, y: 0, z: 0, w: 1 } } }]),
  refusedNumber(NaN, 'components.x'));
});

// What the typed setters refuse before anything is written, each refusal
// naming the value as it was passed: colour spaces that are none (a loaded
// document refuses them; -1 and 256 would wrap into a byte), channels no
// document keeps, and integers beyond 32 bits (which wrapped) or no number.
test('the typed setters refuse colour spaces, channels and integers that a saved document could not keep',
  async (t) => {
    const engine = cpuEngine(t);
    const { scene, page, blocks: [graphic] } = sceneWithPage(engine, 1);
    const text = engine.create('text');
    engine.appendChild(page, text);
    const star = engine.createShape('star');
    engine.setShape(graphic, star);
    const image = engine.createFill('image');
    engine.setFill(graphic, image);
    const pixelize = engine.createEffect('pixelize');
    engine.appendEffect(graphic, pixelize);
    const inSpace = (colorSpace) => ({ colorSpace, components: { x: 0, y: 0, z: 0, w: 1 }, tint: 1 });
    const space = (value) => `Invalid color space ${value}, expected one of: [0 (sRGB), 1 (CMYK), 2 (SpotColor)].`;
    const integer = (value, key, low = -2147483648, high = 2147483647) =>
      `The value ${value} of ${key} is out of range: it must be an integer from ${low} to ${high}.`;
    const source = (width) => [{ uri: 'file:///a.png', width, height: 1 }];
    const cases = [
      [() => engine.setColor(graphic, 'stroke/color', inSpace(3)), space(3)],
      [() => engine.setStrokeColor(graphic, inSpace(99)), space(99)],
      [() => engine.setDropShadowColor(graphic, inSpace(-1)), space(-1)],
      [() => engine.setTextColor(text, inSpace(255)), space(255)],
      [() => engine.setColor(text, 'fill/solid/color', inSpace(256)), space(256)],
      [() => engine.setColor(text, 'backgroundColor/color', inSpace(1.5)), space(1.5)],
      [() => engine.setTextColor(text, { ...inSpace(0), components: { x: NaN, y: 0, z: 0, w: 1 } }),
        refusedNumber(NaN, 'components.x')],
      [() => engine.setTextColor(text, { ...inSpace(0), components: { x: 2, y: 0, z: 0, w: 1 } }),
        'Red color component out of range [0, 1]: 2.'],
      [() => engine.setSpotColorRGB('Sn', NaN, 0.2, 0.3), refusedNumber(NaN, 'r')],
      [() => engine.setStrokeColor(graphic, { ...inSpace(0), tint: -Infinity }), '[tint] The value -inf must be a finite number.'],
      [() => engine.setStrokeColor(graphic, { ...inSpace(0), tint: 1e39 }), refusedNumber(1e39, 'tint')],
      [() => engine.setSpotColorCMYK('Sn', 0, 0, Infinity, 0), refusedNumber(Infinity, 'y')],
      [() => engine.setInt(star, 'shape/star/points', 2 ** 32 + 5), integer(4294967301, 'shape/star/points')],
      [() => engine.setInt(pixelize, 'effect/pixelize/horizontalPixelSize', 2 ** 31),
        integer(2147483648, 'effect/pixelize/horizontalPixelSize')],
      [() => engine.setInt(star, 'shape/star/points', NaN), refusedNumber(NaN, 'shape/star/points', INTEGER)],
      [() => engine.setInt(star, 'shape/star/points', 5.9), refusedNumber(5.9, 'shape/star/points', INTEGER)],
      [() => engine.setSourceSet(image, 'fill/image/sourceSet', source(2 ** 32 + 3)),
        integer(4294967299, 'fill/image/sourceSet width', 0, 4294967295)],
      [() => engine.setSourceSet(image, 'fill/image/sourceSet', source(-1)),
        integer(-1, 'fill/image/sourceSet width', 0, 4294967295)],
      [() => engine.setSettingInt('text/maxLength', -(2 ** 31) - 1), integer(-2147483649, 'text/maxLength')],
      [() => engine.setTextListLevel(text, 2 ** 32 + 1), integer(4294967297, 'listLevel')],
      [() => engine.setFloat(graphic, 'opacity', 1e39), refusedNumber(1e39, 'opacity')],
    ];
    for (const [call, message] of cases) throwsEngineError(call, message);
    assert.equal(engine.getInt(star, 'shape/star/points'), 5);
    assert.equal(engine.getColor(graphic, 'stroke/color').colorSpace, 0);
    assert.deepEqual(engine.findAllSpotColors().filter((name) => name === 'Sn'), []);
    assert.deepEqual(engine.getSourceSet(image, 'fill/image/sourceSet'), []);
    // Within the ranges, the values go in as passed, and the scene saves and
    // loads with them.
    engine.setInt(star, 'shape/star/points', 7);
    engine.setSourceSet(image, 'fill/image/sourceSet', source(2 ** 32 - 1));
    engine.setSpotColorRGB('Sn', 0.1, 0.2, 0.3);
    const loaded = cpuEngine(t);
    await loaded.loadSceneFromString(await engine.saveSceneToString(scene));
    const [loadedStar] = loaded.findByType('//velmar.qor/shape/star');
    assert.equal(loaded.getInt(loadedStar, 'shape/star/points'), 7);
    const [loadedImage] = loaded.findByType('//velmar.qor/fill/image');
    assert.equal(loaded.getSourceSet(loadedImage, 'fill/image/sourceSet')[0].width, 2 ** 32 - 1);
  });

// An empty text shows the colour that typing would use: the block keeps it,
// so that its saved document gives it back.
test('a colour given to an empty text is the colour its saved document gives back', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.replaceText(text, '');
  const cmyk = { colorSpace: 1, components: { x: 1, y: 0, z: 0.5, w: 1 }, tint: 1, spotColorName: '',
    externalReference: '' };
  engine.setTextColor(text, cmyk);
  assert.deepEqual(engine.getTextColors(text), [cmyk]);
  const loaded = cpuEngine(t);
  await loaded.loadSceneFromString(await engine.saveSceneToString(scene));
  assert.deepEqual(loaded.getTextColors(loaded.findByType('text')[0]), [cmyk]);
  // The block's colour set after it is the one both read.
  const clear = { ...cmyk, colorSpace: 0, components: { x: 0, y: 0, z: 0, w: 0 } };
  engine.setColor(text, 'fill/solid/color', clear);
  assert.deepEqual(engine.getTextColors(text), [clear]);
  await loaded.loadSceneFromString(await engine.saveSceneToString(scene));
  assert.deepEqual(loaded.getTextColors(loaded.findByType('text')[0]), [clear]);
});

// Edits whose values are in range but whose products and sums leave the
// float range: the scene they leave still saves, loads, and reads the same.
const overflows = [
  ['a group sized beyond what its contents scale to', (engine, page) => {
    const graphics = [engine.create('graphic'), engine.create('graphic')];
    for (const graphic of graphics) engine.appendChild(page, graphic);
    const group = engine.group(graphics);
    throwsEngineError(() => engine.setWidth(group, FLOAT_MAX),
      'The value 3.4028234663852886e+38 of width is out of range: it must be at most 1.7014118e+38 for this group.');
    engine.setHeight(group, 1e38);
  }],
  ['a dashed style on a stroke of the largest width', (engine, page) => {
    const graphic = engine.create('graphic');
    engine.appendChild(page, graphic);
    engine.setShape(graphic, engine.createShape('rect'));
    engine.setStrokeWidth(graphic, FLOAT_MAX);
    engine.setStrokeStyle(graphic, 'LongDashedRound');
    assert.deepEqual(engine.getStrokeDashArray(graphic), [FLOAT_MAX, FLOAT_MAX]);
  }],
  ['two captions turned, each turn replayed on the other', (engine, page) => {
    const captions = [engine.create('caption'), engine.create('caption')];
    for (const caption of captions) engine.appendChild(page, caption);
    engine.setRotation(captions[0], -1);
    engine.setFloat(captions[1], 'rotation', -FLOAT_MAX);
    engine.update();
  }],
  ['a caption of the largest width in percent of its page', (engine, page) => {
    const caption = engine.create('caption');
    engine.appendChild(page, caption);
    engine.setWidth(caption, FLOAT_MAX);
    engine.setWidthMode(caption, 'Percent');
  }],
  ['captions of the largest height, each turn replayed on the others', (engine, page) => {
    const captions = [engine.create('caption'), engine.create('caption'), engine.create('caption')];
    for (const caption of captions) engine.appendChild(page, caption);
    engine.setFloat(captions[0], 'caption/pathOffset', 0);
    engine.setHeight(captions[1], FLOAT_MAX);
    engine.setRotation(captions[2], FLOAT_MAX);
    engine.setRotation(captions[0], -FLOAT_MAX);
  }],
  ['a group whose members lie at both ends of the float range', (engine, page) => {
    const graphics = [engine.create('graphic'), engine.create('graphic')];
    for (const graphic of graphics) engine.appendChild(page, graphic);
    engine.setPositionX(graphics[0], -FLOAT_MAX);
    engine.setPositionX(graphics[1], FLOAT_MAX / 2);
    engine.group(graphics);
  }],
  ['a scene of the largest DPI turned into inches', (engine, page, scene) => {
    engine.setFloat(scene, 'scene/dpi', FLOAT_MAX);
    engine.setDesignUnit(scene, 'Inch');
    assert.ok(engine.getFloat(engine.findByType('camera')[0], 'camera/zoomLevel') > 0);
  }],
];

// What every block reads under every readable key, by UUID: the keys of
// laid-out frames aside (a caption's replayed turn reaches its frame only
// as it loads) and the scene's page dimensions, which a load takes from its
// last page.
const DERIVED = /^(lastFrame|globalBoundingBox|scene\/pageDimensions)\//;
function readings(engine) {
  const all = {};
  for (const block of engine.findAll()) {
    const values = { type: engine.getType(block) };
    for (const key of engine.findAllProperties(block)) {
      const type = readableType(engine, key);
      if (type === null || key === 'uuid' || DERIVED.test(key)) continue;
      try {
        values[key] = read(engine, block, key, type);
      } catch (error) {
        values[key] = `fails: ${error.message}`;
      }
    }
    all[engine.getUUID(block)] = values;
  }
  return all;
}

for (const [name, edit] of overflows) {
  test(`${name} leaves a scene that saves and loads the same`, async (t) => {
    const engine = cpuEngine(t);
    engine.setSettingBool('features/videoCaptionsEnabled', true);
    const { scene, page } = sceneWithPage(engine);
    edit(engine, page, scene);
    engine.update();
    const document = await engine.saveSceneToString(scene);
    const loaded = cpuEngine(t);
    loaded.setSettingBool('features/videoCaptionsEnabled', true);
    await loaded.loadSceneFromString(document);
    loaded.update();
    assert.deepEqual(readings(loaded), readings(engine));
  });
}

// Placements that the live layout and a load of the scene or of its blocks
// set apart, each from the sweep seed that found it: a group moved by less
// than 0.0001 stayed where it was until a load placed it (seeds 1, 8 and 17
// among a dozen), and an automatically sized text that grows from its
// alignment side moved as it loaded, its narrowest width being none before
// the block was placed (seeds 16 and 18; that the width is the same under
// any turn is held by the text block's own test). Captions live in their
// scene's tracks, not in block documents.
function groupOfTwo(engine, page) {
  const graphics = [engine.create('graphic'), engine.create('graphic')];
  for (const graphic of graphics) engine.appendChild(page, graphic);
  return engine.group(graphics);
}
const withBlocks = { blocks: true };
const placements = [
  ['seed 1: a group moved up by 7.8e-13', withBlocks, (engine, page) => {
    engine.setFloat(groupOfTwo(engine, page), 'position/y', -7.808238673215558e-13);
  }],
  ['seed 8: a group moved left by 5.8e-27', withBlocks, (engine, page) => {
    engine.setFloat(groupOfTwo(engine, page), 'position/x', -5.820601940676609e-27);
  }],
  ['seed 17: a group moved left by 6.5e-7', withBlocks, (engine, page) => {
    engine.setFloat(groupOfTwo(engine, page), 'position/x', -6.527474893971701e-7);
  }],
  ['seeded moves of a group, from 1e-40 to 1e4', withBlocks, (engine, page) => {
    const group = groupOfTwo(engine, page);
    const random = generator(105);
    for (let i = 0; i < 24; ++i) {
      const value = (random() < 0.5 ? -1 : 1) * 10 ** (random() * 44 - 40);
      engine.setFloat(group, random() < 0.5 ? 'position/x' : 'position/y', value);
      engine.update();
    }
  }],
  ['seed 16: an empty caption of automatic width centred on a page of a turned stack', { blocks: false }, (engine) => {
    engine.createScene('VerticalStack');
    const stack = engine.findByType('stack')[0];
    const page = engine.create('page');
    engine.appendChild(stack, page);
    engine.setFloat(engine.findByType('camera')[0], 'camera/pixelRatio', 1e30);
    const caption = engine.create('caption');
    engine.appendChild(page, caption);
    engine.setFloat(caption, 'position/x', -0);
    engine.setWidthMode(caption, 'Auto');
    engine.setFloat(stack, 'rotation', -1);
  }],
  // The seed gave the largest float, which the font size setters refuse
  // now: the largest size they take stands for it.
  ['seed 18: a right-aligned text of automatic width and the largest font size', withBlocks, (engine, page) => {
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.setTextFontSize(text, 10000);
    engine.setPositionX(text, -1);
    engine.setWidthMode(text, 'Auto');
    engine.setEnum(text, 'text/horizontalAlignment', 'Right');
  }],
];

for (const [name, forms, edit] of placements) {
  const loads = forms.blocks ? 'in a loaded scene and in loaded blocks' : 'in a loaded scene';
  test(`${name} is placed alike live and ${loads}`, async (t) => {
    const configured = () => {
      const engine = cpuEngine(t);
      engine.setSettingBool('features/videoCaptionsEnabled', true);
      return engine;
    };
    const engine = configured();
    const { page } = sceneWithPage(engine);
    edit(engine, page);
    engine.update();
    const scene = engine.findByType('scene')[0];
    const loaded = configured();
    await loaded.loadSceneFromString(await engine.saveSceneToString(scene));
    loaded.update();
    assert.deepEqual(readings(loaded), readings(engine));
    if (!forms.blocks) return;
    // The blocks of the first page, loaded onto a page of another scene.
    const [source] = engine.findByType('page');
    const blocks = engine.getChildren(source);
    const copies = configured();
    const target = sceneWithPage(copies).page;
    const pasted = await copies.loadBlocksFromString(await engine.saveBlocksToString(blocks));
    for (const block of pasted) copies.appendChild(target, block);
    copies.update();
    const live = blocks.map((block) => [engine.getFloat(block, 'position/x'), engine.getFloat(block, 'position/y')]);
    assert.deepEqual(pasted.map((block) => [copies.getFloat(block, 'position/x'), copies.getFloat(block, 'position/y')]),
      live);
  });
}
