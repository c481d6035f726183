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
