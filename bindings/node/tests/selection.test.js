// Selection from JavaScript: every change of the selection reaches the
// selection subscriber once, in the update after it, and findAllSelected
// reports the selection as it stands.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, waitFor } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

// Runs an update and waits for the callbacks it delivers.
async function settle(engine) {
  engine.update();
  await new Promise((resolve) => setTimeout(resolve, 20));
}

test('select and setSelected fire the selection subscriber once per change', async (t) => {
  const engine = cpuEngine(t);
  const { blocks: [a, b, c] } = sceneWithPage(engine, 3);
  await settle(engine);
  let changes = 0;
  engine.subscribeToSelectionChange(() => { changes += 1; });
  const steps = [
    { what: 'select a', run: () => engine.select(a), selected: [a], fires: true },
    { what: 'select b replaces a', run: () => engine.select(b), selected: [b], fires: true },
    { what: 'add c', run: () => engine.setSelected(c, true), selected: [b, c], fires: true },
    { what: 'select c again changes nothing', run: () => engine.setSelected(c, true), selected: [b, c], fires: false },
    { what: 'deselect b', run: () => engine.setSelected(b, false), selected: [c], fires: true },
  ];
  for (const step of steps) {
    const before = changes;
    step.run();
    await settle(engine);
    if (step.fires) await waitFor(() => changes > before);
    assert.equal(changes - before, step.fires ? 1 : 0, step.what);
    assert.deepEqual([...engine.findAllSelected()].sort(), [...step.selected].sort(), step.what);
  }
});
