// The state a host reports for a block: state objects in both directions,
// their argument checks and the engine's refusals.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

test('state objects round-trip through setState and getState', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [block] } = sceneWithPage(engine, 1);
  assert.deepEqual(engine.getState(block), { type: 'Ready' });
  const cases = [
    // given, read back
    [{ type: 'Pending', progress: 0.25 }, { type: 'Pending', progress: 0.25 }],
    [{ type: 'Pending' }, { type: 'Pending', progress: 0 }],
    [{ type: 'Pending', progress: '0.5' }, { type: 'Pending', progress: 0 }],
    [{ type: 'Pending', progress: 0.1 }, { type: 'Pending', progress: Math.fround(0.1) }],
    [{ type: 'Error', errorType: 'FileFetch' }, { type: 'Error', errorType: 'FileFetch' }],
    [{ type: 'Error', errorType: 'VideoDecoding' }, { type: 'Error', errorType: 'VideoDecoding' }],
    [{ type: 'Error', errorType: 7 }, { type: 'Error', errorType: 'Unknown' }],
    [{ type: 'Error' }, { type: 'Error', errorType: 'Unknown' }],
    // Keys of the other alternatives are ignored.
    [{ type: 'Ready', progress: 0.5, errorType: 'FileFetch' }, { type: 'Ready' }],
  ];
  for (const [given, expected] of cases) {
    engine.setState(block, given);
    const state = engine.getState(block);
    assert.deepEqual(state, expected, JSON.stringify(given));
    assert.deepEqual(Object.keys(state), Object.keys(expected), 'key order');
  }
});

test('state objects without a string type and the engine refusals', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [block] } = sceneWithPage(engine, 1);
  // A function is an object; its missing "type" is not a string.
  assert.throws(() => engine.setState(block, () => {}), TypeError);
  assert.throws(() => engine.setState(block, { type: 2 }), TypeError);

  throwsEngineError(() => engine.setState(block, { type: 'Pending', progress: 1.5 }),
    'Pending progress must be between 0 and 1.');
  assert.deepEqual(engine.getState(block), { type: 'Ready' }, 'a refused state changes nothing');
  throwsEngineError(() => engine.getState(999999), 'Block 999999 is unknown.');
  throwsEngineError(() => engine.setState(999999, { type: 'Ready' }), 'Block 999999 is unknown.');

});

test('an unknown state type or error type is refused and the state stays', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  engine.setState(page, { type: 'Pending', progress: 0.5 });
  throwsEngineError(() => engine.setState(page, { type: 'ready' }),
    "Invalid enum value, expected one of: ['Ready', 'Error', 'Pending']");
  throwsEngineError(() => engine.setState(page, { type: 'Error', errorType: 'Decoding' }),
    "Invalid enum value, expected one of: ['AudioDecoding', 'ImageDecoding', 'FileFetch', 'Unknown', 'VideoDecoding']");
  assert.deepEqual(engine.getState(page), { type: 'Pending', progress: 0.5 });
});

test('block state subscribers hear the changed blocks after update()', async (t) => {
  const engine = cpuEngine(t);
  const { blocks: [first, second] } = sceneWithPage(engine, 2);
  engine.update();
  const all = [];
  const secondOnly = [];
  const id = engine.subscribeToBlockState([], (blocks) => all.push(blocks));
  engine.subscribeToBlockState([second], (blocks) => secondOnly.push(blocks));
  assert.equal(typeof id, 'number');

  engine.setState(first, { type: 'Pending', progress: 0.5 });
  engine.update();
  assert.deepEqual(all, [], 'delivered on a later turn, not inside update()');
  await waitFor(() => all.length > 0);
  assert.deepEqual(all, [[first]]);
  assert.deepEqual(secondOnly, []);

  engine.unsubscribe(id);
  engine.setState(second, { type: 'Error', errorType: 'ImageDecoding' });
  engine.update();
  await waitFor(() => secondOnly.length > 0);
  assert.deepEqual(all, [[first]], 'nothing after unsubscribe');
  assert.deepEqual(secondOnly, [[second]]);

});
