// Numbers are checked as the host passed them, before they are narrowed to
// what the engine keeps: a fraction where an integer is kept, a finite
// number beyond the floats where a float is kept, NaN and the infinities
// where the engine does not test them itself, each refused naming the key
// and the number as passed, with the block unchanged; what is taken reads
// back as passed (a float's within its precision) and comes back with a
// saved scene. The typed setters and the writes by key agree on finite
// numbers, on seeded random numbers too. (NaN and the infinities that the
// engine's own tests answer, in their own words, are held by
// engine_number_checks.test.js.)
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, refusedNumber, FLOAT, DOUBLE, INTEGER } = require('./blocks_support.js');

const FLOAT_MAX = 3.4028234663852886e38;
// Just beyond the floats: the smallest doubles that narrow to an infinity.
const BEYOND_FLOAT = 3.4028235677973366e38;

const NOT_FINITE = [NaN, Infinity, -Infinity];
const REFUSED = {
  [FLOAT]: [BEYOND_FLOAT, -BEYOND_FLOAT, 1e39, Number.MAX_VALUE],
  [DOUBLE]: [],
  [INTEGER]: [0.5, 5.9, 1024.5, -0.25, NaN, Infinity, -Infinity, 2 ** 53 + 1, 2 ** 31, -(2 ** 31) - 1, 1e-300],
};
// NaN and the infinities are refused here only where no test of the
// engine's answers them: `engineTests` is true for all three, or lists those
// that a bound of the engine's refuses.
const refusedFor = (range, engineTests = []) => [...REFUSED[range],
  ...(range === INTEGER || engineTests === true ? [] : NOT_FINITE.filter((value) => !engineTests.includes(value)))];

// A scene with a block of each kind the setters below write.
function blocksOf(engine) {
  const { scene, page, blocks: [graphic] } = sceneWithPage(engine, 1);
  const star = engine.createShape('star');
  engine.setShape(graphic, star);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.replaceText(text, 'Hello');
  const pixelize = engine.createEffect('pixelize');
  engine.appendEffect(graphic, pixelize);
  return { scene, page, graphic, star, text, pixelize };
}

// [key, range, write, read, taken, engineTests]: `taken` are numbers the
// engine keeps as passed (a float's within its precision); `engineTests`
// says which numbers that are not finite the engine tests itself.
const SETTERS = [
  ['width', FLOAT, (e, b, v) => e.setWidth(b.graphic, v), (e, b) => e.getWidth(b.graphic), [0, 12.3, FLOAT_MAX, -0],
    true],
  ['width', FLOAT, (e, b, v) => e.setFloat(b.graphic, 'width', v), (e, b) => e.getFloat(b.graphic, 'width'), [7, 1e30],
    true],
  ['position/x', FLOAT, (e, b, v) => e.setPositionX(b.graphic, v), (e, b) => e.getPositionX(b.graphic),
    [-0, -FLOAT_MAX / 2, 0.1], true],
  ['text/fontSize', FLOAT, (e, b, v) => e.setTextFontSize(b.text, v), (e, b) => e.getTextFontSizes(b.text)[0],
    [12.5, 1e-7, 10000], true],
  ['text/letterSpacing', FLOAT, (e, b, v) => e.setTextKerning(b.text, v), (e, b) => e.getTextKernings(b.text)[0],
    [-0.5, 2], true],
  ['stroke/width', FLOAT, (e, b, v) => e.setStrokeWidth(b.graphic, v), (e, b) => e.getStrokeWidth(b.graphic), [0, 3.25],
    true],
  ['dropShadow/offset/x', FLOAT, (e, b, v) => e.setDropShadowOffsetX(b.graphic, v),
    (e, b) => e.getDropShadowOffsetX(b.graphic), [-4.5, 1e20], true],
  ['overshoot', FLOAT, (e, b, v) => e.setMovementConstraint([b.graphic], v),
    (e, b) => e.getMovementConstraint(b.graphic), [0, 2.5], [-Infinity]],
  ['playback/timeOffset', DOUBLE, (e, b, v) => e.setTimeOffset(b.graphic, v), (e, b) => e.getTimeOffset(b.graphic),
    [0.1, 2 ** 53 + 1, -1e39]],
  ['playback/duration', DOUBLE, (e, b, v) => e.setDouble(b.graphic, 'playback/duration', v),
    (e, b) => e.getDuration(b.graphic), [0.1, 1e300], true],
  ['shape/star/points', INTEGER, (e, b, v) => e.setInt(b.star, 'shape/star/points', v),
    (e, b) => e.getInt(b.star, 'shape/star/points'), [3, 1024, 1]],
  ['effect/pixelize/horizontalPixelSize', INTEGER,
    (e, b, v) => e.setInt(b.pixelize, 'effect/pixelize/horizontalPixelSize', v),
    (e, b) => e.getInt(b.pixelize, 'effect/pixelize/horizontalPixelSize'), [-0, 7, 2 ** 31 - 1]],
  ['listLevel', INTEGER, (e, b, v) => e.setTextListLevel(b.text, v, 0), (e, b) => e.getTextListLevel(b.text, 0), [0, 4]],
];

const expectedRead = (range, value) => (range === FLOAT ? Math.fround(value) : Object.is(value, -0) ? 0 : value);

test('every number a setter takes is checked as passed: refused naming the key, or taken as given', async (t) => {
  const engine = cpuEngine(t);
  const blocks = blocksOf(engine);
  const failures = [];
  const kept = [];
  for (const [key, range, write, read, taken, engineTests] of SETTERS) {
    for (const value of refusedFor(range, engineTests)) {
      const before = await engine.saveSceneToString(blocks.scene);
      try {
        write(engine, blocks, value);
        failures.push(`${key} took ${value}`);
      } catch (error) {
        const message = `${refusedNumber(value, key, range)}\n`;
        if (error.message !== message || error.code !== 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE') {
          failures.push(`${key} ${value}: ${JSON.stringify(error.message)} ${error.code}`);
        }
      }
      if (await engine.saveSceneToString(blocks.scene) !== before) failures.push(`${key} ${value} changed the scene`);
    }
    for (const value of taken) {
      write(engine, blocks, value);
      const got = read(engine, blocks);
      // A float's -0 reads back as -0, an integer's as 0.
      if (!Object.is(got, expectedRead(range, value))) failures.push(`${key} ${value} read back as ${got}`);
      kept.push([key, read, got]);
    }
    // The last value taken comes back with the saved scene.
    const other = cpuEngine(t);
    await other.loadSceneFromString(await engine.saveSceneToString(blocks.scene));
    const loaded = {
      graphic: other.findByType('graphic')[0], text: other.findByType('text')[0],
      star: other.findByType('//velmar.qor/shape/star')[0], pixelize: other.findByType('//velmar.qor/effect/pixelize')[0],
    };
    const last = kept[kept.length - 1];
    if (!Object.is(read(other, loaded), last[2])) failures.push(`${key} loaded as ${read(other, loaded)}, not ${last[2]}`);
  }
  assert.deepEqual(failures, []);
});

// A seeded walk of numbers of every size, whole and not, at the edges of the
// floats and of 32 bits: the typed setter and the write by key of one
// property refuse the same finite numbers with the same words and keep the
// same values. (NaN and the infinities each get the words of the engine's
// test of the method, which differ between a setter and a write by key.)
function numbers(seed, count) {
  let state = seed >>> 0;
  const next = () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
  const edges = [0, -0, NaN, Infinity, -Infinity, FLOAT_MAX, BEYOND_FLOAT, 2 ** 31, 2 ** 32, 2 ** 53 + 1, 1e-45, 5e-324];
  const values = [];
  for (let i = 0; i < count; i++) {
    const pick = next();
    if (pick < 0.2) values.push(edges[Math.floor(next() * edges.length)] * (next() < 0.5 ? -1 : 1));
    else if (pick < 0.5) values.push(Math.round((next() - 0.5) * 2 ** Math.floor(next() * 40)));
    else values.push((next() - 0.5) * 10 ** Math.floor(next() * 80 - 40));
  }
  return values;
}

const PAIRS = [
  ['width', (e, b, v) => e.setWidth(b.graphic, v), (e, b, v) => e.setFloat(b.graphic, 'width', v),
    (e, b) => e.getFloat(b.graphic, 'width')],
  ['stroke/width', (e, b, v) => e.setStrokeWidth(b.graphic, v), (e, b, v) => e.setFloat(b.graphic, 'stroke/width', v),
    (e, b) => e.getFloat(b.graphic, 'stroke/width')],
  ['playback/timeOffset', (e, b, v) => e.setTimeOffset(b.graphic, v),
    (e, b, v) => e.setDouble(b.graphic, 'playback/timeOffset', v), (e, b) => e.getDouble(b.graphic, 'playback/timeOffset')],
  ['text/fontSize', (e, b, v) => e.setTextFontSize(b.text, v), (e, b, v) => e.setFloat(b.text, 'text/fontSize', v),
    (e, b) => e.getFloat(b.text, 'text/fontSize')],
];

test('a typed setter and the write by key agree on seeded numbers', (t) => {
  const engine = cpuEngine(t);
  const blocks = blocksOf(engine);
  const answer = (call) => {
    try {
      call();
      return 'taken';
    } catch (error) {
      return `${error.code} ${error.message}`;
    }
  };
  const failures = [];
  for (const seed of [1, 2, 3]) {
    for (const value of numbers(seed, 60).filter(Number.isFinite)) {
      for (const [key, typed, byKey, read] of PAIRS) {
        const first = answer(() => typed(engine, blocks, value));
        const afterTyped = read(engine, blocks);
        const second = answer(() => byKey(engine, blocks, value));
        if (first !== second || read(engine, blocks) !== afterTyped) {
          failures.push(`seed ${seed}, ${key} ${value}: ${first} / ${second}`);
        }
      }
    }
  }
  assert.deepEqual(failures, []);
});
