// Undo and redo over random edits, under limits raised and lowered between
// the steps: a step comes back exactly when a load of its document takes it
// under the settings of the moment. Where assertions are compiled in, the
// engine also holds its check of a step told from the blocks changed since
// the step it last took to the check of every block.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');
const { generator } = require('./history_walk.js');
const { graphicIn } = require('./history_support.js');

const SEED = Number(process.env.VANTOR_LOAD_CHECK_SEED ?? 137);

// Each setting a step may pass: its low and its high value.
const LIMITS = [
  ['text/maxNameLength', 8, 64],
  ['effects/maxPerBlock', 1, 8],
  ['documents/maxHierarchyDepth', 4, 32],
];

const pick = (random, list) => list[Math.floor(random() * list.length)];

// One random edit of the scene (which the current limits may refuse).
function edit(engine, random, page) {
  const blocks = engine.findByType('graphic').concat(engine.findByType('group'));
  const block = blocks.length > 0 ? pick(random, blocks) : null;
  const roll = random();
  if (block === null || roll < 0.2) return graphicIn(engine, page);
  if (roll < 0.45) {
    const long = random() < 0.3;
    return engine.setName(block, 'n'.repeat(long ? 9 + Math.floor(random() * 12) : 1 + Math.floor(random() * 6)));
  }
  if (roll < 0.6 && engine.getType(block).endsWith('graphic')) {
    return engine.appendEffect(block, engine.createEffect('pixelize'));
  }
  if (roll < 0.65 && engine.getType(block).endsWith('graphic')) {
    const effects = engine.getEffects(block);
    if (effects.length > 0) return engine.removeEffect(block, effects.length - 1);
  }
  if (roll < 0.75) return engine.group([block]);
  if (roll < 0.85 && blocks.length > 1) return engine.destroy(block);
  return engine.setName(block, 'm');
}

// Whether a load of `document` under `settings` takes it.
async function loads(reader, settings, document) {
  for (const [key, value] of Object.entries(settings)) reader.setSettingInt(key, value);
  return reader.loadSceneFromString(document).then(() => true, () => false);
}

// One random edit of the scene's tree: blocks moved to another page or into
// a group, grouped, ungrouped, or destroyed with what they hold.
function treeEdit(engine, random, page) {
  const pages = engine.findByType('page');
  const groups = engine.findByType('group');
  const blocks = engine.findByType('graphic').concat(groups);
  const roll = random();
  if (blocks.length === 0 || roll < 0.15) return graphicIn(engine, pick(random, pages));
  const block = pick(random, blocks);
  if (roll < 0.25) {
    const other = engine.create('page');
    engine.appendChild(engine.findByType('scene')[0], other);
    return engine.appendChild(other, block);
  }
  if (roll < 0.5) return engine.appendChild(pick(random, pages.concat(groups)), block);
  if (roll < 0.65) return engine.group([...new Set([block, ...blocks.filter(() => random() < 0.3)])]);
  if (roll < 0.8 && groups.length > 0) return engine.ungroup(pick(random, groups));
  if (roll < 0.9 && blocks.length > 1) return engine.destroy(block);
  return engine.setName(page, 'q');
}

async function runSeed(t, seed, moves, { limits = LIMITS, editOf = edit } = {}) {
  const random = generator(seed);
  const engine = cpuEngine(t);
  const reader = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine);
  const settings = Object.fromEntries(limits.map(([key, , high]) => [key, high]));
  const applySettings = () => { for (const [key, value] of Object.entries(settings)) engine.setSettingInt(key, value); };
  applySettings();
  // A save is refused beyond the limits, as a load is: the documents are
  // saved under the high ones.
  const documentOf = async () => {
    for (const [key, , high] of limits) engine.setSettingInt(key, high);
    const document = await engine.saveSceneToString(scene);
    applySettings();
    return document;
  };
  engine.update();
  engine.addUndoStep();
  engine.update();
  // The documents of the steps, oldest first, and the step shown.
  const steps = [await documentOf()];
  let at = 0;
  let refusals = 0;
  for (let move = 0; move < moves; move += 1) {
    const label = `seed ${seed}, move ${move}`;
    const roll = random();
    if (roll < 0.1) {
      const [key, low, high] = pick(random, limits);
      settings[key] = random() < 0.5 ? low : high;
      applySettings();
      continue;
    }
    if (roll < 0.6) {
      // Back and forth over the steps, more often towards the newest.
      const towards = roll < 0.3 ? -1 : 1;
      const target = at + towards;
      if (target < 0 || target >= steps.length) continue;
      const takes = await loads(reader, settings, steps[target]);
      const step = () => (towards < 0 ? engine.undo() : engine.redo());
      if (takes) {
        step();
        engine.update();
        at = target;
        assert.equal(await documentOf(), steps[at], label);
      } else {
        assert.throws(step, (error) => error.code === 'EDITOR.HISTORY_STEP_NOT_RESTORED', label);
        refusals += 1;
        // The refused step is dropped from the history.
        steps.splice(target, 1);
        if (target < at) at -= 1;
        assert.equal(await documentOf(), steps[at], label);
      }
      continue;
    }
    // A change of its own, so that the step differs from the last.
    engine.setName(page, `p${move}`);
    const edits = 1 + Math.floor(random() * 3);
    for (let i = 0; i < edits; i += 1) {
      try { editOf(engine, random, page); } catch { /* refused under the limits of the moment */ }
    }
    engine.update();
    engine.addUndoStep();
    engine.update();
    steps.splice(at + 1, steps.length, await documentOf());
    at += 1;
  }
  return refusals;
}

// Steps either side of an edit beyond a limit, the limit lowered after
// both: the step before loads, the step after it does not.
const EDITS = [
  ['text/maxNameLength', 8, (engine, block) => engine.setName(block, 'n'.repeat(20))],
  ['effects/maxPerBlock', 1, (engine, block) => {
    for (let i = 0; i < 2; i += 1) engine.appendEffect(block, engine.createEffect('pixelize'));
  }],
  ['documents/maxHierarchyDepth', 4, (engine, block) => {
    let group = block;
    for (let i = 0; i < 4; i += 1) group = engine.group([group]);
  }],
];

for (const [key, low, beyond] of EDITS) {
  test(`a redo beyond a lowered "${key}" after an undo under it is refused`, async (t) => {
    const engine = cpuEngine(t);
    const { page } = sceneWithPage(engine);
    const block = graphicIn(engine, page);
    engine.update();
    engine.addUndoStep();
    engine.update();
    beyond(engine, block);
    engine.update();
    engine.addUndoStep();
    engine.update();
    engine.setSettingInt(key, low);
    engine.undo();
    engine.update();
    assert.throws(() => engine.redo(), (error) => error.code === 'EDITOR.HISTORY_STEP_NOT_RESTORED' &&
      error.message.includes(`"${key}"`));
  });
}

test('undo and redo take a step exactly where a load of its document takes it, over random edits', async (t) => {
  let refusals = 0;
  for (let seed = SEED; seed < SEED + 6; seed += 1) refusals += await runSeed(t, seed, 120);
  assert.ok(refusals > 0, 'some step is beyond the limits of the moment');
});

// The number of blocks and their tree, told from the blocks changed since
// the step last taken, where blocks move between pages and groups, come
// and go with what they hold.
const TREE_LIMITS = [
  ['documents/maxBlocks', 14, 400],
  ['documents/maxHierarchyDepth', 3, 32],
];

test('undo and redo take a step exactly where a load takes it, over random changes of the tree', async (t) => {
  let refusals = 0;
  for (let seed = SEED; seed < SEED + 6; seed += 1) {
    refusals += await runSeed(t, seed, 120, { limits: TREE_LIMITS, editOf: treeEdit });
  }
  assert.ok(refusals > 0, 'some step is beyond the limits of the moment');
});
