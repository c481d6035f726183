// Deep block trees: the walks of the tree (update and layout, drawing,
// saving and loading, duplicating, moving, destroying) run at any depth on
// a worker thread's small stack, and the block methods build no tree deeper
// than the setting "documents/maxHierarchyDepth" lets a load open.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const { cpuEngine } = require('./support.js');
const { groupedChain, throwsEngineError } = require('./blocks_support.js');

const reader = 'Received scene input is not a valid serialization.';
const blocksReader = 'Received blocks input is not a valid serialization.';
const tooDeep = (block, ancestors, limit) =>
  `Block ${block} would have ${ancestors} ancestors, more than the limit of ${limit} set by "documents/maxHierarchyDepth".`;
const readerTooDeep = (block, ancestors, limit, what = reader) =>
  `[block ${block} has ${ancestors} ancestors, more than the limit of ${limit} set by "documents/maxHierarchyDepth"] ${what}\n`;

function ancestorsOf(engine, block) {
  let count = 0;
  while (engine.hasParent(block)) {
    block = engine.getParent(block);
    count++;
  }
  return count;
}

const workerSource = `
  const { parentPort, workerData } = require('node:worker_threads');
  const { createEngine, pump } = require(workerData.module);
  const { groupedChain } = require(workerData.support);
  (async () => {
    const engine = createEngine('', 'cpu');
    const other = createEngine('', 'cpu');
    const { scene, page, graphic, top } = groupedChain(engine, workerData.levels);
    engine.setWidth(page, 100);
    engine.setHeight(page, 100);
    // Graphics nested in graphics are laid out as a tree of flex nodes.
    let nested = page;
    for (let i = 0; i < workerData.levels; i++) {
      const inner = engine.create('graphic');
      engine.appendChild(nested, inner);
      nested = inner;
    }
    engine.update();
    const png = await pump(engine, engine.exportToBuffer(page, 'image/png'));
    engine.setPositionX(top, 20);
    engine.update();
    const x = engine.getGlobalBoundingBoxX(graphic);
    const text = await engine.saveSceneToString(scene);
    const loaded = await other.loadSceneFromString(text);
    other.update();
    const copy = engine.duplicate(top);
    engine.update();
    engine.destroy(copy);
    engine.destroy(top);
    engine.destroy(engine.getChildren(page)[0]);
    engine.update();
    parentPort.postMessage({ png: Buffer.from(png.subarray(1, 4)).toString(), x, pages: other.getPages().length,
                             loaded: other.getType(loaded), left: engine.getChildren(page).length });
    other.dispose();
    engine.dispose();
  })();
`;

// Under the sanitizers, 600 levels of the recursive walks took more than
// the 300 KiB the worker has: the draw, the update, the flex layout and the
// load overflowed it and took the process down.
test('trees 600 blocks deep are laid out, drawn, moved, saved, loaded, duplicated and destroyed on a worker with 300 KiB of stack', async () => {
  const result = await new Promise((resolve, reject) => {
    const worker = new Worker(workerSource, {
      eval: true,
      workerData: { module: require.resolve('../../../index.js'), support: require.resolve('./blocks_support.js'), levels: 600 },
      resourceLimits: { stackSizeMb: 0.3 },
    });
    let message;
    worker.on('message', (m) => { message = m; });
    worker.on('error', reject);
    worker.on('exit', (code) => (code === 0 && message ? resolve(message) : reject(new Error(`worker exit ${code}`))));
  });
  assert.deepEqual(result, { png: 'PNG', x: 20, pages: 1, loaded: '//velmar.qor/scene', left: 0 });
});

// The graphic of sceneWithPage's page sits 2 levels deep (scene, page):
// with a limit of 8 it can be grouped 6 times.
test('group, appendChild and insertChild refuse a tree deeper than the setting, which a load refuses as well', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingInt('documents/maxHierarchyDepth', 8);
  const { scene, page, graphic, top } = groupedChain(engine, 6);
  assert.equal(ancestorsOf(engine, graphic), 8);
  throwsEngineError(() => engine.group([top]), tooDeep(graphic, 9, 8), 'group');
  assert.equal(engine.getParent(top), page, 'the refused group changed nothing');

  // A block placed under the innermost graphic would have 9 ancestors.
  const leaf = engine.create('graphic');
  throwsEngineError(() => engine.appendChild(graphic, leaf), tooDeep(leaf, 9, 8), 'appendChild');
  throwsEngineError(() => engine.insertChild(graphic, leaf, 0), tooDeep(leaf, 9, 8), 'insertChild');
  assert.equal(engine.hasParent(leaf), false);
  const deepGroup = engine.getParent(graphic);
  engine.appendChild(deepGroup, leaf);
  assert.equal(ancestorsOf(engine, leaf), 8);
  // Moving the whole chain one level down is refused for its deepest block.
  const holder = engine.create('graphic');
  engine.appendChild(page, holder);
  throwsEngineError(() => engine.appendChild(holder, top), tooDeep(graphic, 9, 8), 'appendChild of a subtree');

  // The tree at the limit saves and loads; with a lower limit the load
  // refuses the document for the same block, before it replaces the scene.
  const text = await engine.saveSceneToString(scene);
  const other = cpuEngine(t);
  other.setSettingInt('documents/maxHierarchyDepth', 8);
  await other.loadSceneFromString(text);
  const shallow = cpuEngine(t);
  const kept = shallow.createScene();
  shallow.setSettingInt('documents/maxHierarchyDepth', 7);
  await assert.rejects(shallow.loadSceneFromString(text), (error) => {
    assert.match(error.message, /^\[block \d+ has 8 ancestors, more than the limit of 7 set by "documents\/maxHierarchyDepth"\] /);
    return true;
  });
  assert.equal(shallow.getType(kept), '//velmar.qor/scene', 'the scene stays');
  // 0 sets no limit.
  engine.setSettingInt('documents/maxHierarchyDepth', 0);
  engine.appendChild(graphic, engine.create('graphic'));
});

test('a block set deeper than the setting is refused, and a stack takes the pages only when they stay within it', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingInt('documents/maxHierarchyDepth', 8);
  const { scene, graphic, top } = groupedChain(engine, 6);
  // The chain as a block set: its graphic has 6 ancestors there.
  const blocks = await engine.saveBlocksToString([top]);
  engine.setSettingInt('documents/maxHierarchyDepth', 5);
  await assert.rejects(engine.loadBlocksFromString(blocks), (error) => {
    assert.match(error.message, /^\[block \d+ has 6 ancestors, more than the limit of 5 set by "documents\/maxHierarchyDepth"\] /);
    assert.ok(error.message.endsWith(`${blocksReader}\n`));
    return true;
  });
  engine.setSettingInt('documents/maxHierarchyDepth', 8);
  // A stacked layout puts the page one level lower, which the graphic at
  // the limit cannot follow.
  throwsEngineError(() => engine.setSceneLayout(scene, 'VerticalStack'), tooDeep(graphic, 9, 8), 'setSceneLayout');
  assert.equal(engine.getSceneLayout(scene), 'Free');
  engine.ungroup(top);
  engine.setSceneLayout(scene, 'VerticalStack');
  assert.equal(ancestorsOf(engine, graphic), 8);
});

// The depth is counted along the whole chain of parents, whichever block
// of it the check meets first.
test('the load refuses a document one level deeper than the setting whatever the order of its child lists', async (t) => {
  const engine = cpuEngine(t);
  const { scene, graphic } = groupedChain(engine, 40);
  const doc = JSON.parse(Buffer.from((await engine.saveSceneToString(scene)).slice(4), 'base64').toString('utf8'));
  for (const order of ['saved', 'reversed', 'shuffled']) {
    const copy = structuredClone(doc);
    if (order === 'reversed') copy.hierarchy.children.reverse();
    if (order === 'shuffled') copy.hierarchy.children.sort((a, b) => ((a.key * 7919) % 101) - ((b.key * 7919) % 101));
    const text = `QOR1${Buffer.from(JSON.stringify(copy)).toString('base64')}`;
    const other = cpuEngine(t);
    other.setSettingInt('documents/maxHierarchyDepth', 41);
    await assert.rejects(other.loadSceneFromString(text), (error) => {
      assert.equal(error.message, readerTooDeep(graphic, 42, 41), order);
      return true;
    }, order);
    other.setSettingInt('documents/maxHierarchyDepth', 42);
    await other.loadSceneFromString(text);
  }
});

// An undo restores a step as a load of its document would, also when the
// step is still kept in memory rather than written: a step beyond a limit
// lowered since is refused with the reader's reason, the scene as it was.
test('an undo to a step beyond the depth or block limit as it is now is refused, the scene staying', (t) => {
  const cases = [
    ['documents/maxHierarchyDepth', 8, /\[block \d+ has 9 ancestors, more than the limit of 8 set by "documents\/maxHierarchyDepth"\] /],
    ['documents/maxBlocks', 10, /\[the document makes \d+ blocks, more than the limit of 10 set by "documents\/maxBlocks"\] /],
  ];
  for (const [setting, limit, reason] of cases) {
    const engine = cpuEngine(t);
    const { page, graphic, top } = groupedChain(engine, 7);
    engine.addUndoStep();
    engine.update();
    engine.appendChild(page, graphic);
    engine.destroy(top);
    engine.addUndoStep();
    engine.update();
    const blocks = engine.findAll().length;
    engine.setSettingInt(setting, limit);
    assert.throws(() => engine.undo(), (error) => {
      assert.match(error.message, /^The history step could not be restored: /, setting);
      assert.match(error.message, reason, setting);
      return true;
    });
    engine.update();
    assert.equal(engine.findAll().length, blocks, setting);
    assert.deepEqual(engine.findByType('group'), [], setting);
    assert.equal(engine.getParent(graphic), page, setting);
  }
});
