// The binding's enumeration tables (engine_binding_impl/enums.cpp, the
// unions of index.d.ts) against the property table of the running module:
// an enumeration both name has the same names in each, and every name a
// typed setter takes reads back by name through getEnum, so the two tables
// agree on each name's value too.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod } = require('./support.js');
const { sceneWithPage, addGraphic } = require('./blocks_support.js');
const reference = require('../../../scripts/api_reference.js');

const unions = reference.load().unions;

// [union, property key, typed setter or null, the block it is set on]
const cases = [
  ['BlendMode', 'blend/mode', 'setBlendMode', 'graphic'],
  ['StrokeStyle', 'stroke/style', 'setStrokeStyle', 'graphic'],
  ['StrokePosition', 'stroke/position', 'setStrokePosition', 'graphic'],
  ['StrokeCornerGeometry', 'stroke/cornerGeometry', 'setStrokeCornerGeometry', 'graphic'],
  ['StrokeCap', 'stroke/cap', 'setStrokeCap', 'graphic'],
  ['ContentFillMode', 'contentFill/mode', 'setContentFillMode', 'graphic'],
  ['HorizontalContentFillAlignment', 'contentFill/horizontalAlignment', 'setContentFillHorizontalAlignment', 'graphic'],
  ['VerticalContentFillAlignment', 'contentFill/verticalAlignment', 'setContentFillVerticalAlignment', 'graphic'],
  ['PositionMode', 'position/x/mode', 'setPositionXMode', 'graphic'],
  ['PositionMode', 'height/mode', 'setHeightMode', 'graphic'],
  ['DesignUnit', 'scene/designUnit', 'setDesignUnit', 'scene'],
  ['SceneLayout', 'scene/layout', 'setSceneLayout', 'scene'],
  ['AnimationEasing', 'animationEasing', null, null],
];

test('an enumeration the binding and the property table both name has the same names and values in each', (t) => {
  const engine = mod.createEngine('', 'cpu');
  t.after(() => engine.dispose());
  const { scene, page } = sceneWithPage(engine);
  const graphic = addGraphic(engine, page, 'rect', [0, 0, 100, 100], engine.createFill('image'));
  engine.setStrokeEnabled(graphic, true);
  const blocks = { scene, graphic };
  for (const [union, key, setter, on] of cases) {
    const names = unions[union];
    assert.ok(names, `index.d.ts has ${union}`);
    assert.deepEqual([...names].sort(), [...engine.getEnumValues(key)].sort(), `${union} and ${key}`);
    if (!setter) continue;
    // From the last name to the first, so that no step sets what is there.
    for (const name of [...names].reverse()) {
      engine[setter](blocks[on], name);
      assert.equal(engine.getEnum(blocks[on], key), name, `${setter}('${name}') read as ${key}`);
    }
  }
});

// Every method that takes an enumeration's name: a name outside it (another
// case, an empty text, a word of another enumeration) is refused with the
// names of its union, as setEnum refuses one, and what the method reads or
// writes stays as it was. [union, call with the name, read of the state]
test('every method that takes an enumeration refuses an unknown name and changes nothing', (t) => {
  const engine = mod.createEngine('', 'cpu');
  t.after(() => engine.dispose());
  const { scene, page } = sceneWithPage(engine);
  const graphic = addGraphic(engine, page, 'rect', [0, 0, 100, 100], engine.createFill('image'));
  const other = addGraphic(engine, page, 'rect', [200, 0, 100, 100], engine.createFill('color'));
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.replaceText(text, 'abc');
  engine.setStrokeEnabled(graphic, true);
  engine.setSceneMode(scene, 'Design');
  const typeface = (weight, style) => ({ name: 'X', fonts: [{ uri: 'bundle://x.ttf', subFamily: 'R', weight, style }] });
  const positions = () => [engine.getPositionX(graphic), engine.getPositionX(other)];
  const blocks = () => engine.findAll().length;
  const cases = [
    ['BlendMode', (n) => engine.setBlendMode(graphic, n), () => engine.getBlendMode(graphic)],
    ['ContentFillMode', (n) => engine.setContentFillMode(graphic, n), () => engine.getContentFillMode(graphic)],
    ['HorizontalContentFillAlignment', (n) => engine.setContentFillHorizontalAlignment(graphic, n),
      () => engine.getContentFillHorizontalAlignment(graphic)],
    ['VerticalContentFillAlignment', (n) => engine.setContentFillVerticalAlignment(graphic, n),
      () => engine.getContentFillVerticalAlignment(graphic)],
    ...['Style', 'Position', 'CornerGeometry'].map((what) => [`Stroke${what}`, (n) => engine[`setStroke${what}`](graphic, n),
      () => engine[`getStroke${what}`](graphic)]),
    ...['Cap', 'StartCap', 'EndCap', 'DashStartCap', 'DashEndCap'].map((what) => ['StrokeCap',
      (n) => engine[`setStroke${what}`](graphic, n), () => engine[`getStroke${what}`](graphic)]),
    ...['PositionXMode', 'PositionYMode', 'WidthMode', 'HeightMode'].map((what) => ['PositionMode',
      (n) => engine[`set${what}`](graphic, n), () => engine[`get${what}`](graphic)]),
    ['DesignUnit', (n) => engine.setDesignUnit(scene, n), () => engine.getDesignUnit(scene)],
    ['SceneLayout', (n) => engine.setSceneLayout(scene, n), () => engine.getSceneLayout(scene)],
    ['SceneMode', (n) => engine.setSceneMode(scene, n), () => engine.getSceneMode(scene)],
    ['FontSizeUnit', (n) => engine.setFontSizeUnit(scene, n), () => engine.getFontSizeUnit(scene)],
    ['TextCase', (n) => engine.setTextCase(text, n), () => engine.getTextCases(text)],
    ['FontStyle', (n) => engine.setTextFontStyle(text, n), () => engine.getTextFontStyles(text)],
    ['FontWeight', (n) => engine.setTextFontWeight(text, n), () => engine.getTextFontWeights(text)],
    ['FontWeight', (n) => engine.setTypeface(text, typeface(n, 'normal')), () => [engine.getTextFontWeights(text), engine.getTextFontStyles(text)]],
    ['FontStyle', (n) => engine.setTypeface(text, typeface('normal', n)), () => [engine.getTextFontWeights(text), engine.getTextFontStyles(text)]],
    ['HorizontalTextAlignment', (n) => engine.setTextHorizontalAlignment(text, n, 0),
      () => engine.getTextHorizontalAlignment(text, 0)],
    ['ListStyle', (n) => engine.setTextListStyle(text, n, 0), () => engine.getTextListStyle(text, 0)],
    ['TextDecorationStyle', (n) => engine.setTextDecoration(text, { lines: ['Underline'], style: n }),
      () => engine.getTextDecorations(text)],
    ['TextDecorationLine', (n) => engine.setTextDecoration(text, { lines: ['Underline', n] }),
      () => engine.getTextDecorations(text)],
    ['GlobalScopeState', (n) => engine.setGlobalScope('layer/move', n), () => engine.getGlobalScope('layer/move')],
    ['CutoutType', (n) => engine.setSpotColorForCutoutType(n, 'Gold'),
      () => [engine.getSpotColorForCutoutType('Solid'), engine.getSpotColorForCutoutType('Dashed')]],
    ['CutoutType', (n) => engine.getSpotColorForCutoutType(n), () => null],
    ['HorizontalBlockAlignment', (n) => engine.alignHorizontally([graphic, other], n), positions],
    ['VerticalBlockAlignment', (n) => engine.alignVertically([graphic, other], n), positions],
    ['BooleanOperation', (n) => engine.combine([graphic, other], n), blocks],
    ['CutoutOperation', (n) => engine.createCutoutFromOperation([graphic, other], n), blocks],
    ['SceneLayout', (n) => engine.createScene(n), () => engine.getPages(scene)],
    ['AnimationEasing', (n) => engine.zoomToBlockWithAnimation(page, 0, 0, 0, 0, 0.5, n), () => engine.getZoomLevel(scene)],
    ['ZoomAutoFitAxis', (n) => engine.enableZoomAutoFit(page, n), () => engine.isZoomAutoFitEnabled(page)],
    ['BlockStateType', (n) => engine.setState(graphic, { type: n }), () => engine.getState(graphic)],
    ['BlockStateErrorType', (n) => engine.setState(graphic, { type: 'Error', errorType: n }), () => engine.getState(graphic)],
  ];
  for (const [union, call, state] of cases) {
    const names = unions[union];
    assert.ok(names, `index.d.ts has ${union}`);
    const message = `Invalid enum value, expected one of: [${names.map((n) => `'${n}'`).join(', ')}]\n`;
    for (const name of ['', names[names.length - 1].toUpperCase() + 'x', 'Fill']) {
      const before = state();
      assert.throws(() => call(name), (error) => error.message === message && !(error instanceof TypeError) &&
        error.code === 'BLOCK.PROPERTY_INVALID_ENUM_VALUE_CHOICES', `${union}: ${call} with '${name}'`);
      assert.deepEqual(state(), before, `${union}: ${call} with '${name}'`);
    }
  }
});
