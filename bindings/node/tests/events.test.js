// Block event subscriptions.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod, cpuEngine, nextTurn, waitFor } = require('./support.js');
const { throwsEngineError } = require('./blocks_support.js');

test('a new subscriber hears nothing until something changes after it subscribed', async (t) => {
  const engine = cpuEngine(t);
  engine.createScene();
  const batches = [];
  engine.subscribe([], (events) => batches.push(events));
  // The engine's earlier changes (start-up, the scene) are not reported.
  engine.update();
  await nextTurn();
  engine.update();
  await nextTurn();
  assert.deepEqual(batches, []);

  const scene = engine.createScene();
  engine.update();
  await waitFor(() => batches.length >= 1);
  assert.ok(batches.length >= 1);
  const events = batches.flat();
  assert.ok(events.some((event) => event.block === scene && event.type === 'Created'), JSON.stringify(events));
  for (const event of events) {
    assert.deepEqual(Object.keys(event), ['block', 'type']);
    assert.ok(['Created', 'Updated', 'Destroyed'].includes(event.type));
  }
});

const haveBlockMethods = ['create', 'appendChild', 'setWidth'].every((name) => name in mod.VantorEngine.prototype);

test('a block changed before subscribing is heard when it changes again afterwards',
  { skip: !haveBlockMethods && 'block methods not built' }, async (t) => {
    const engine = cpuEngine(t);
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 100);
    const batches = [];
    engine.subscribe([], (events) => batches.push(events));
    engine.setWidth(page, 200);
    engine.update();
    await waitFor(() => batches.length >= 1);
    // Only the change made after subscribing: no creation from before.
    assert.deepEqual(batches.flat(), [{ block: page, type: 'Updated' }]);
  });

test('callbacks run after update has returned, never inside it', async (t) => {
  const engine = cpuEngine(t);
  let inUpdate = false;
  let calledInside = false;
  let calls = 0;
  engine.subscribe([], () => {
    calls++;
    if (inUpdate) calledInside = true;
  });
  engine.createScene();
  inUpdate = true;
  engine.update();
  inUpdate = false;
  assert.equal(calls, 0);
  await waitFor(() => calls >= 1);
  assert.ok(calls >= 1);
  assert.equal(calledInside, false);
});

test('a subscription to listed blocks hears only those blocks', async (t) => {
  const engine = cpuEngine(t);
  const watched = engine.createScene();
  engine.update();
  await nextTurn();
  const heard = [];
  engine.subscribe([watched], (events) => heard.push(...events));
  engine.createScene(); // replaces the watched scene
  engine.update();
  await waitFor(() => heard.length >= 1);
  assert.ok(heard.length >= 1);
  for (const event of heard) assert.equal(event.block, watched);
});

test('unsubscribe stops delivery; unknown and repeated ids are no error', async (t) => {
  const engine = cpuEngine(t);
  let calls = 0;
  const first = engine.subscribe([], () => calls++);
  const second = engine.subscribe([], () => {});
  assert.equal(typeof first, 'number');
  assert.notEqual(first, second);
  assert.equal(engine.unsubscribe(first), undefined);
  assert.equal(engine.unsubscribe(first), undefined);
  assert.equal(engine.unsubscribe(123456789), undefined);
  engine.createScene();
  engine.update();
  await nextTurn();
  assert.equal(calls, 0);
});

// An id from the host that is no whole number of 32 bits is refused, never
// wrapped: 2^32 + id named the live id before, so that unsubscribing it
// ended another subscription, and setActiveHistory switched to another
// history. The live ones stay as they were.
test('ids beyond 32 bits, negative or fractional are refused, not wrapped', async (t) => {
  const engine = cpuEngine(t);
  let calls = 0;
  const subscription = engine.subscribe([], () => calls++);
  const active = engine.getActiveHistory();
  const other = engine.createHistory();
  const refusal = (value, what) => `The value ${value} of ${what} is out of range: it must be a whole number ` +
    'from 0 to 4294967295.';
  const idCalls = [
    ['unsubscribe', 'the subscription id', subscription, (id) => engine.unsubscribe(id)],
    ['setActiveHistory', 'the history id', other, (id) => engine.setActiveHistory(id)],
    ['destroyHistory', 'the history id', other, (id) => engine.destroyHistory(id)],
    ['cancelVideoThumbnailSequenceGeneration', 'the request handle', 1,
      (id) => engine.cancelVideoThumbnailSequenceGeneration(id)],
  ];
  for (const [name, what, live, call] of idCalls) {
    const cases = [[live + 2 ** 32, String(live + 2 ** 32)], [live - 2 ** 32, String(live - 2 ** 32)], [-1, '-1'],
      [live + 0.5, String(live + 0.5)], [NaN, 'nan'], [Infinity, 'inf']];
    for (const [value, text] of cases) throwsEngineError(() => call(value), refusal(text, what), `${name}(${text})`);
  }
  assert.equal(engine.getActiveHistory(), active, 'the active history stayed');
  engine.setActiveHistory(other);
  assert.equal(engine.getActiveHistory(), other, 'the other history lives');
  engine.createScene();
  engine.update();
  await nextTurn();
  assert.equal(calls, 1, 'the subscription lives');
});

test('dispose ends subscriptions: nothing is delivered afterwards', async (t) => {
  const engine = cpuEngine(t);
  let calls = 0;
  engine.subscribe([], () => calls++);
  engine.createScene();
  engine.dispose();
  assert.equal(engine.update(), false);
  await nextTurn();
  assert.equal(calls, 0);
});

test('events queued before unsubscribe are not delivered after it returns', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.update();
  const heard = [];
  const subscription = engine.subscribe([page], (events) => heard.push(events));
  engine.setWidth(page, 9);
  engine.update(); // the delivery is queued for the JavaScript thread
  engine.unsubscribe(subscription);
  for (let i = 0; i < 5; i++) await nextTurn();
  assert.deepEqual(heard, []);
});

// A load replaces the whole scene at once: every block of the old scene is
// heard gone exactly once and every block of the loaded one made exactly
// once, whatever the sizes of the two scenes (the old blocks' ids come back
// for the new ones).
test('a load over a scene is heard as every old block gone and every new one made, each once',
  { skip: !haveBlockMethods && 'block methods not built' }, async (t) => {
    const path = require('node:path');
    const { addGraphic, addScenePage } = require(path.join(__dirname, '..', '..', '..', 'bench', 'bench_scene.js'));
    const count = (events, block, type) => events.filter((e) => e.block === block && e.type === type).length;
    for (const [oldGraphics, newGraphics] of [[5, 3], [3, 9], [0, 4], [12, 0], [40, 40]]) {
      const source = cpuEngine(t);
      const built = addScenePage(source);
      for (let i = 0; i < newGraphics; i++) addGraphic(source, built.page, i);
      const text = await source.saveSceneToString(built.scene);

      const engine = cpuEngine(t);
      const old = addScenePage(engine);
      for (let i = 0; i < oldGraphics; i++) addGraphic(engine, old.page, i);
      engine.update();
      const oldBlocks = engine.findAll();
      const batches = [];
      engine.subscribe([], (events) => batches.push(events));
      engine.update();
      await nextTurn();
      await engine.loadSceneFromString(text);
      const newBlocks = engine.findAll();
      engine.update();
      await waitFor(() => oldBlocks.every((b) => count(batches.flat(), b, 'Destroyed') > 0));
      const events = batches.flat();
      const what = `${oldGraphics} graphics loaded over by ${newGraphics}`;
      assert.ok(newBlocks.length >= 2 + newGraphics, what);
      for (const block of oldBlocks) assert.equal(count(events, block, 'Destroyed'), 1, `${what}: ${block} gone`);
      for (const block of newBlocks) assert.equal(count(events, block, 'Created'), 1, `${what}: ${block} made`);
      engine.dispose();
      source.dispose();
    }
  });
