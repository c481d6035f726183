// Seeded walks of edits of every kind, history steps, undos, redos,
// history switches, saves and loads: every state an undo, a redo or a
// switch brings back is the one a load of its step's document gives (see
// history_walk.js; bench/history_walk.js walks longer). A failure prints
// the shortest list of calls that shows it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod } = require('./support.js');
const { walk } = require('./history_walk.js');

// Walks that once found differences (the camera's place among the scene's
// children, a spot colour's components, frames of another step, a redo over
// edits not laid out yet), with the number of their ops.
const walks = [[1, 200], [2, 200], [3, 200], [6, 200], [9, 200], [2326, 90]];

for (const [seed, steps] of walks) {
  test(`history walk of seed ${seed}: every restored step is what a load of its document gives`, async () => {
    const { checks, failure } = await walk(mod, seed, steps, { pixelsEvery: 6 });
    assert.equal(failure, null,
      failure && `seed ${seed}, op ${failure.at}: ${failure.shrunk}\nthe calls:\n${failure.calls}`);
    assert.ok(checks >= 10, `only ${checks} states were compared`);
  });
}
