// A group's resize (setWidth, setHeight, their keys) and its scale multiply
// every member about the group's anchor: seeded random groups (members of
// random sizes, places and turns, some nested in a group of their own, some
// stroked, some far out near the float range) are held to the geometry
// worked out here from what the engine read before the edit. A resize or
// scale that would take a value beyond the floats is refused in the words
// of the call and writes nothing.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');
const { generator } = require('./history_walk.js');

const FLOAT_MAX = 3.4028234663852886e38;

function rectangle(engine, parent, [x, y, width, height], turn) {
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.appendChild(parent, graphic);
  engine.setPositionX(graphic, x);
  engine.setPositionY(graphic, y);
  engine.setWidth(graphic, width);
  engine.setHeight(graphic, height);
  if (turn !== 0) engine.setRotation(graphic, turn);
  return graphic;
}

// A number in [low, high) on a logarithmic scale.
const logBetween = (random, low, high) => low * Math.exp(random() * Math.log(high / low));
const turnOf = (random) => (random() < 0.3 ? 0 : (random() - 0.5) * 7);

// The seed's group on the page: two to five rectangles, one of them (in a
// quarter of the seeds) far out, some stroked, two of them (in a third of the
// seeds) in a turned group of their own; the group turned in half the seeds.
// The group and every block inside it.
function seededGroup(engine, page, random) {
  const count = 2 + Math.floor(random() * 4);
  const far = random() < 0.25 ? Math.floor(random() * count) : -1;
  const graphics = [];
  for (let i = 0; i < count; ++i) {
    const place = i === far
      ? [(random() < 0.5 ? -1 : 1) * logBetween(random, 1e36, 2.5e38), (random() - 0.5) * 1e3]
      : [(random() - 0.5) * 1e3, (random() - 0.5) * 1e3];
    const size = random() < 0.1 ? [logBetween(random, 1e30, 1e36), 1 + random() * 200]
      : [1 + random() * 200, 1 + random() * 200];
    const graphic = rectangle(engine, page, [...place, ...size], turnOf(random));
    if (random() < 0.3) {
      engine.setStrokeEnabled(graphic, true);
      engine.setStrokeWidth(graphic, 0.5 + random() * 20);
    }
    graphics.push(graphic);
  }
  const members = [...graphics];
  const blocks = [...graphics];
  if (count >= 3 && random() < 0.35) {
    const inner = engine.group(members.splice(0, 2));
    const turn = turnOf(random);
    if (turn !== 0) engine.setRotation(inner, turn);
    members.push(inner);
    blocks.push(inner);
  }
  const group = engine.group(members);
  const turn = random() < 0.5 ? turnOf(random) : 0;
  if (turn !== 0) engine.setRotation(group, turn);
  blocks.push(group);
  return { group, blocks, graphics };
}

const boxOf = (engine, block) => [engine.getGlobalBoundingBoxX(block), engine.getGlobalBoundingBoxY(block),
  engine.getGlobalBoundingBoxWidth(block), engine.getGlobalBoundingBoxHeight(block)];

// The edits of a group, drawn from the seed: [the call, what its refusal
// names besides the scale factor, the factor, the anchor as fractions of
// the group's frame].
function seededEdit(engine, group, random) {
  const factor = logBetween(random, 0.25, 4);
  const [width, height] = [engine.getWidth(group), engine.getHeight(group)];
  // A size is taken as a float: the factor is what it gives.
  const fround = Math.fround;
  const edits = [
    () => [(e) => e.setWidth(group, width * factor), 'width', fround(width * factor) / width, [0, 0]],
    () => [(e) => e.setHeight(group, height * factor), 'height', fround(height * factor) / height, [0, 0]],
    () => [(e) => e.setFloat(group, 'width', width * factor), 'width', fround(width * factor) / width, [0, 0]],
    () => [(e) => e.setFloat(group, 'height', height * factor), 'height', fround(height * factor) / height, [0, 0]],
    () => {
      const anchor = [random(), random()];
      return [(e) => e.scale(group, factor, ...anchor), null, fround(factor), anchor];
    },
  ];
  return edits[Math.floor(random() * edits.length)]();
}

// Where the anchor at `[u, v]` of the block's frame lies on the page: the
// frame's top-left as the engine reads it, turned with the block.
function anchorOnPage(engine, block, [u, v]) {
  const [x, y, turn] = [engine.getPositionX(block), engine.getPositionY(block), engine.getRotation(block)];
  const [dx, dy] = [u * engine.getWidth(block), v * engine.getHeight(block)];
  return [x + Math.cos(turn) * dx - Math.sin(turn) * dy, y + Math.sin(turn) * dx + Math.cos(turn) * dy];
}

// What the engine reads of the blocks that a scale by `factor` about
// `anchor` multiplies: each bounding box on the page, the sizes and stroke
// widths of the graphics, and their turns, which stay.
function readings(engine, blocks, graphics) {
  return {
    boxes: blocks.map((block) => boxOf(engine, block)),
    sizes: graphics.map((g) => [engine.getWidth(g), engine.getHeight(g)]),
    strokes: graphics.map((g) => (engine.isStrokeEnabled(g) ? engine.getStrokeWidth(g) : 0)),
    turns: graphics.map((g) => engine.getRotation(g)),
  };
}

// The readings of `before` scaled by `factor` about `anchor` on the page.
function scaledReadings(before, factor, [ax, ay]) {
  return {
    boxes: before.boxes.map(([x, y, w, h]) => [ax + factor * (x - ax), ay + factor * (y - ay), factor * w, factor * h]),
    sizes: before.sizes.map(([w, h]) => [factor * w, factor * h]),
    strokes: before.strokes.map((s) => factor * s),
    turns: before.turns,
  };
}

// The largest magnitude among the readings.
const peakOf = (r) => Math.max(...r.boxes.flat().map(Math.abs), ...r.sizes.flat(), ...r.strokes);

function assertReadingsNear(actual, expected, what) {
  // The places are worked out through the frames' matrices: they hold to
  // a few float steps of the largest place of the scene.
  const placeTolerance = 2e-5 * Math.max(1, peakOf(expected));
  actual.boxes.forEach((box, i) => box.forEach((value, k) => {
    const tolerance = k < 2 ? placeTolerance : Math.max(placeTolerance, 1e-5 * expected.boxes[i][k]);
    assert.ok(Math.abs(value - expected.boxes[i][k]) <= tolerance,
      `${what}: box ${i}[${k}] ${value}, expected ${expected.boxes[i][k]}`);
  }));
  const near = (a, b) => Math.abs(a - b) <= 1e-5 * Math.max(1e-3, Math.abs(b));
  actual.sizes.forEach(([w, h], i) => assert.ok(near(w, expected.sizes[i][0]) && near(h, expected.sizes[i][1]),
    `${what}: size ${i} ${w} x ${h}, expected ${expected.sizes[i]}`));
  actual.strokes.forEach((s, i) => assert.ok(near(s, expected.strokes[i]), `${what}: stroke ${i} ${s}`));
  actual.turns.forEach((turn, i) => assert.ok(Math.abs(turn - expected.turns[i]) <= 1e-6, `${what}: turn ${i}`));
}

// Seeds whose edit is within the floats by far are taken and read as the
// geometry says; seeds whose edit would leave them are refused, and those in
// between may go either way, but what is taken reads as the geometry says.
test('a group resize or scale of seeded random members gives every member its place and size scaled about the anchor',
  async (t) => {
    const outcomes = { taken: 0, refused: 0 };
    // One engine for every seed: each seed's scene takes the place of the
    // last one's.
    const engine = cpuEngine(t);
    for (let seed = 1; seed <= 120; ++seed) {
      const random = generator(seed);
      const { scene, page } = sceneWithPage(engine);
      const { group, blocks, graphics } = seededGroup(engine, page, random);
      engine.update();
      const [call, what, factor, anchorFractions] = seededEdit(engine, group, random);
      const anchor = anchorOnPage(engine, group, anchorFractions);
      const before = readings(engine, blocks, graphics);
      const expected = scaledReadings(before, factor, anchor);
      const saved = await engine.saveSceneToString(scene);
      const label = `seed ${seed} (factor ${factor})`;
      let refusal = null;
      try {
        call(engine);
      } catch (error) {
        refusal = error;
      }
      engine.update();
      if (refusal === null) {
        outcomes.taken += 1;
        assertReadingsNear(readings(engine, blocks, graphics), expected, label);
        await assert.doesNotReject(engine.saveSceneToString(scene), label);
      } else {
        outcomes.refused += 1;
        assert.ok(peakOf(expected) > FLOAT_MAX / 16, `${label}: refused within the floats: ${refusal.message}`);
        const names = what === null ? 'the scale factor' : `(?:${what}|the scale factor)`;
        assert.match(refusal.message, new RegExp(`^The value \\S+ of ${names} is out of range: it must be `), label);
        assert.ok(await engine.saveSceneToString(scene) === saved, `${label}: a refusal writes nothing`);
      }
    }
    assert.ok(outcomes.taken > 0 && outcomes.refused > 0, JSON.stringify(outcomes));
  });

// A group of two small rectangles, with a member far out near the most
// negative float (turned and hidden inside a turned group of its own, which
// leaves the group's frame small: the frame is fitted to what is shown, and
// a resize or a scale moves hidden members too) where `far`, and a stroke
// of 1e37 on a rectangle where `stroke`: the refusals of each check, and
// which check refuses where several would.
function refusalGroup(engine, page, { far, stroke }) {
  const members = [];
  if (far) {
    const outlier = rectangle(engine, page, [-FLOAT_MAX, 0, 100, 100], 1);
    const inner = engine.group([outlier]);
    engine.setRotation(inner, 1);
    engine.setVisible(outlier, false);
    members.push(inner);
  }
  const near = rectangle(engine, page, [10, 40, 10, 10], 0);
  if (stroke) {
    engine.setStrokeEnabled(near, true);
    engine.setStrokeWidth(near, 1e37);
  }
  members.push(near, rectangle(engine, page, [30, 60, 20, 20], 0));
  return engine.group(members);
}

test('a refused group resize or scale names what the call set, by the first check that refuses, and writes nothing',
  async (t) => {
    const keeps = 'one that keeps the place and size of every member of the group within the float range';
    const keepsBlock = 'one that keeps the place and size of the block and of every block inside it within the float range';
    const twentyTimes = (e, group) => e.getWidth(group) * 20;
    // [what, the group, the call, the message].
    const cases = [
      ['a width beyond what the group scales to', {}, (e, g) => e.setWidth(g, FLOAT_MAX),
        'The value 3.4028234663852886e+38 of width is out of range: it must be at most 1.7014117e+38 for this group.'],
      ['a smaller width taking the far member beyond the floats', { far: true }, (e, g) => e.setWidth(g, 5),
        `The value 5 of width is out of range: it must be ${keeps}.`],
      ['a smaller height by its key', { far: true }, (e, g) => e.setFloat(g, 'height', 4),
        `The value 4 of height is out of range: it must be ${keeps}.`],
      ['a negative width', {}, (e, g) => e.setWidth(g, -5),
        'The value -0.125 of the scale factor is out of range: it must be greater than 0.'],
      ['a negative width taking the far member beyond the floats', { far: true }, (e, g) => e.setWidth(g, -5),
        `The value -5 of width is out of range: it must be ${keeps}.`],
      ['a width beyond what the stroke scales to', { stroke: true }, (e, g) => e.setWidth(g, twentyTimes(e, g)),
        'The value 20 of the scale factor is out of range: it must be at most 17.014118.'],
      ['a width beyond the stroke and the far member', { far: true, stroke: true },
        (e, g) => e.setHeight(g, e.getHeight(g) * 20), /^The value \S+ of height is out of range: it must be one that keeps/],
      ['a scale taking the far member beyond the floats', { far: true }, (e, g) => e.scale(g, 0.25, 0, 0),
        `The value 0.25 of the scale factor is out of range: it must be ${keepsBlock}.`],
      ['a scale beyond what the stroke scales to', { stroke: true }, (e, g) => e.scale(g, 200, 0.5, 0.5),
        'The value 200 of the scale factor is out of range: it must be at most 17.014118.'],
      ['a negative scale of the far member', { far: true }, (e, g) => e.scale(g, -1, 0, 0),
        'The value -1 of the scale factor is out of range: it must be greater than 0.'],
    ];
    const engine = cpuEngine(t);
    for (const [what, shape, call, message] of cases) {
      const { scene, page } = sceneWithPage(engine);
      const group = refusalGroup(engine, page, shape);
      engine.update();
      const saved = await engine.saveSceneToString(scene);
      assert.throws(() => call(engine, group), (error) => error instanceof Error &&
        (typeof message === 'string' ? error.message === `${message}\n` : message.test(error.message)),
      what);
      engine.update();
      assert.ok(await engine.saveSceneToString(scene) === saved, `${what}: the refusal writes nothing`);
    }
  });
