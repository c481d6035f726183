// Fill colour and stroke methods, effects and blurs, the capability
// predicates and the frame and sizing methods from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber } = require('./blocks_support.js');

function throwsTypeError(fn, message) {
  assert.throws(fn, (error) => error instanceof TypeError && error.message === message, message);
}

test('stroke properties round trip by name and number', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const names = [
    ['Style', ['Dashed', 'DashedRound', 'Dotted', 'LongDashed', 'LongDashedRound', 'Solid']],
    ['Position', ['Center', 'Inner', 'Outer']],
    ['CornerGeometry', ['Bevel', 'Miter', 'Round']],
    ['DashStartCap', ['Butt', 'Round', 'Square']],
    ['DashEndCap', ['Butt', 'Round', 'Square']],
  ];
  for (const [member, values] of names) {
    for (const value of values) {
      engine[`setStroke${member}`](graphic, value);
      assert.equal(engine[`getStroke${member}`](graphic), value, `${member} ${value}`);
    }
  }
  engine.setStrokeCap(graphic, 'Round');
  assert.deepEqual([engine.getStrokeCap(graphic), engine.getStrokeStartCap(graphic), engine.getStrokeEndCap(graphic)],
    ['Round', 'Round', 'Round']);
  engine.setStrokeWidth(graphic, 0.1);
  assert.equal(engine.getStrokeWidth(graphic), Math.fround(0.1));
  engine.setStrokeDashOffset(graphic, -2.5);
  assert.equal(engine.getStrokeDashOffset(graphic), -2.5);
  engine.setStrokeDashArray(graphic, [4, 0.1]);
  assert.deepEqual(engine.getStrokeDashArray(graphic), [4, Math.fround(0.1)]);
  engine.setStrokeDashArray(graphic, []);
  assert.deepEqual(engine.getStrokeDashArray(graphic), []);
  engine.setStrokeColor(graphic, { tint: 1 });
  assert.deepEqual(engine.getStrokeColor(graphic),
    { colorSpace: 0, components: { x: 0, y: 0, z: 0, w: 0 }, spotColorName: '', tint: 1, externalReference: '' });
});

test('stroke and fill colour methods refuse bad arguments and change nothing', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.setStrokeDashArray(graphic, [3]);
  engine.setStrokeWidth(graphic, 2);
  throwsTypeError(() => engine.setStrokeStyle(graphic, 2), 'Block ID and style expected');
  throwsTypeError(() => engine.setStrokeCap(graphic), 'Block ID and cap expected');
  throwsTypeError(() => engine.getStrokeWidth('1'), 'Block ID expected');
  throwsTypeError(() => engine.setStrokeDashArray(graphic, [4, '2']), 'Dash array entries must be numbers');
  throwsTypeError(() => engine.setFillSolidColor(graphic, 'red'), 'Block ID and color expected');
  assert.throws(() => engine.setFillSolidColor(graphic, { r: 1, g: 0 }), TypeError);
  throwsEngineError(() => engine.setStrokeWidth(graphic, 1e39), refusedNumber(1e39, 'stroke/width'));
  assert.throws(() => engine.setStrokeDashArray(graphic, [4, NaN]), (error) => !(error instanceof TypeError));
  assert.deepEqual(engine.getStrokeDashArray(graphic), [3]);
  assert.equal(engine.getStrokeWidth(graphic), 2);
  // An unknown name is refused and the style stays.
  const style = engine.getStrokeStyle(graphic);
  throwsEngineError(() => engine.setStrokeStyle(graphic, 'dashed'),
    "Invalid enum value, expected one of: ['Dashed', 'DashedRound', 'Dotted', 'LongDashed', 'LongDashedRound', 'Solid']");
  assert.equal(engine.getStrokeStyle(graphic), style);
});

test('the solid fill colour reads and writes as r, g, b and a', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  engine.setFill(graphic, engine.createFill('color'));
  engine.setFillSolidColor(graphic, { r: 1, g: 0, b: 0 });
  assert.deepEqual(engine.getFillSolidColor(graphic), { r: 1, g: 0, b: 0, a: 1 });
  engine.setFillSolidColor(graphic, { r: 0.1, g: 0.2, b: 0.3, a: 0.5 });
  const read = engine.getFillSolidColor(graphic);
  assert.deepEqual(Object.keys(read), ['r', 'g', 'b', 'a']);
  assert.equal(read.r, 0.10000000149011612);
  throwsEngineError(() => engine.setFillSolidColor(graphic, { r: 2, g: 0, b: 0 }),
    'Red color component out of range [0, 1]: 2.');
});

test('effects and blurs are created by short or full type and switched', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  const short = engine.createEffect('adjustments');
  const full = engine.createEffect('//velmar.qor/effect/adjustments');
  assert.equal(engine.getType(short), engine.getType(full));
  assert.equal(engine.isEffectEnabled(short), true);
  engine.setEffectEnabled(short, false);
  assert.equal(engine.isEffectEnabled(short), false);
  assert.equal(engine.hasEffectEnabled(short), true);
  assert.equal(engine.hasEffectEnabled(graphic), false);
  throwsEngineError(() => engine.createEffect('effect/adjustments'), 'Unknown effect type: //velmar.qor/effect/effect/adjustments');
  throwsEngineError(() => engine.createBlur(''), 'Unknown blur type: //velmar.qor/blur/');
  throwsTypeError(() => engine.createEffect(1), 'Effect type expected');
  throwsTypeError(() => engine.setEffectEnabled(short, 'true'), 'Effect ID and enabled value expected');
  throwsTypeError(() => engine.isEffectEnabled(), 'Effect ID expected');
  throwsEngineError(() => engine.setEffectEnabled(graphic, false), 'The given block is not an effect.');
  for (const block of [short, engine.createFill('color')]) assert.equal(engine.isLineOrigin(block), false);
});

test('predicates answer for live blocks and throw for dead ones', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [graphic] } = sceneWithPage(engine, 1);
  const expected = {
    hasBackgroundColor: [false, false], hasBlendMode: [true, true], hasDropShadow: [true, true],
    hasOpacity: [false, true], hasShape: [false, true], hasDuration: [true, true], hasTrim: [false, false],
    hasTimeOffset: [false, true], hasPlaybackTime: [true, false], hasPlaybackControl: [true, false],
    supportsDuration: [true, true], supportsTrim: [false, false], supportsTimeOffset: [false, true],
    supportsPlaybackTime: [true, false], supportsPlaybackControl: [true, false],
    isVisible: [true, true], isClipped: [false, false], isStrokeEnabled: [false, false],
    hasPlaceholderBehavior: [false, false], hasPlaceholderControls: [true, true],
  };
  const dead = engine.create('graphic');
  engine.destroy(dead);
  for (const [method, [forPage, forGraphic]] of Object.entries(expected)) {
    assert.equal(engine[method](page), forPage, `${method}(page)`);
    assert.equal(engine[method](graphic), forGraphic, `${method}(graphic)`);
    assert.throws(() => engine[method](dead), (error) => !(error instanceof TypeError), `${method}(dead)`);
    throwsTypeError(() => engine[method]('7'), 'Block ID expected');
  }
  throwsEngineError(() => engine.supportsPlaybackControl(dead), 'Block is not valid.');
  throwsEngineError(() => engine.hasTrim(dead), `Block ${dead} is unknown.`);
  engine.setFill(graphic, engine.createFill('color'));
  for (const enabled of [true, false]) {
    engine.setFillEnabled(graphic, enabled);
    assert.equal(engine.isFillEnabled(graphic), enabled);
    assert.equal(engine.isFillColorEnabled(graphic), enabled);
  }
  const fill = engine.getFill(graphic);
  assert.throws(() => engine.isVisible(fill), (error) => !(error instanceof TypeError));
});

test('frames, parents and sizing', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [graphic] } = sceneWithPage(engine, 1);
  const loose = engine.create('graphic');
  assert.equal(engine.hasParent(loose), false);
  assert.equal(engine.hasParent(graphic), true);
  throwsTypeError(() => engine.scale(graphic), 'Block ID and scale factor expected');
  throwsTypeError(() => engine.resizeContentAware(graphic, 10, 10), 'Block IDs array, width, and height expected');
  assert.throws(() => engine.scale(graphic, 2, undefined), TypeError);
  engine.setPositionX(graphic, 100);
  engine.setPositionY(graphic, 100);
  engine.update();
  assert.deepEqual([engine.getLastFrameX(graphic), engine.getLastFrameY(graphic), engine.getLastFrameWidth(graphic),
    engine.getLastFrameHeight(graphic)], [100, 100, 100, 100]);
  // Three arguments: anchor x given, anchor y the centre.
  engine.scale(graphic, 2, 0);
  engine.update();
  assert.deepEqual([engine.getPositionX(graphic), engine.getPositionY(graphic), engine.getWidth(graphic)], [100, 50, 200]);
  engine.scale(graphic, 0.5, 1, 1);
  engine.update();
  assert.deepEqual([engine.getPositionX(graphic), engine.getPositionY(graphic), engine.getWidth(graphic)], [200, 150, 100]);
  engine.fillParent(graphic);
  engine.update();
  assert.deepEqual([engine.getWidth(graphic), engine.getHeight(graphic)], [engine.getWidth(page), engine.getHeight(page)]);
  throwsEngineError(() => engine.fillParent(loose), "Block doesn't have a parent.");
});

test('fill colour presence, switch and RGBA write', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks: [graphic] } = sceneWithPage(engine, 1);
  assert.equal(engine.hasFillColor(graphic), false);
  engine.setFill(graphic, engine.createFill('color'));
  assert.equal(engine.hasFillColor(graphic), true);
  engine.setFill(graphic, engine.createFill('gradient/linear'));
  assert.equal(engine.hasFillColor(graphic), false);
  engine.setFill(graphic, engine.createFill('color'));
  engine.setFillColorEnabled(graphic, false);
  assert.equal(engine.isFillEnabled(graphic), false);
  assert.equal(engine.isFillColorEnabled(graphic), false);
  throwsTypeError(() => engine.setFillColorEnabled(graphic, 1), 'Block ID and boolean expected');
  throwsTypeError(() => engine.setFillColorEnabled(graphic), 'Block ID and boolean expected');
  engine.setFillColorRGBA(graphic, 0.1, 0.2, 0.3, 1);
  assert.deepEqual(engine.getFillColorRGBA(graphic), { r: Math.fround(0.1), g: Math.fround(0.2), b: Math.fround(0.3), a: 1 });
  assert.throws(() => engine.setFillColorRGBA(graphic, 0.1, 0.2, 0.3), TypeError);
  throwsEngineError(() => engine.setFillColorRGBA(graphic, 0, 0, 0, NaN), 'Alpha color component out of range [0, 1]: nan.');
  throwsEngineError(() => engine.setFillColorRGBA(graphic, 0, 0, 0, 1e39), refusedNumber(1e39, 'a'));
  assert.equal(engine.getFillColorRGBA(graphic).r, Math.fround(0.1));
  assert.equal(typeof engine.hasFillColor(page), 'boolean');
});
