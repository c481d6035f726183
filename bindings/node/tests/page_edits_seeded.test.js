// Seeded random edits confined to a page or two at a time (blocks made,
// inserted, destroyed, grouped, reordered, moved to another page, set
// always on top or bottom, moved and resized), with an update after each
// few, and now and then a step of history undone or redone: the per-frame
// systems walk only the pages that changed. What the edited engine lays out
// and draws in its order equals what a fresh engine makes of the saved
// document.
'use strict';
const test = require('node:test');
const { cpuEngine } = require('./support.js');
const { generator } = require('./history_walk.js');
const { subtree, holdToFreshLoad } = require('./seeded_tree_edits.js');

// Where a block is kept in its layer.
const layering = (engine, block) => [engine.isAlwaysOnTop(block), engine.isAlwaysOnBottom(block)];

function makeBlock(engine, random) {
  if (random() < 0.7) {
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape(random() < 0.5 ? 'rect' : 'ellipse'));
    const fill = engine.createFill('color');
    engine.setColorRGBA(fill, 'fill/color/value', random(), random(), random(), 1);
    engine.setFill(graphic, fill);
    engine.setPositionX(graphic, Math.floor(random() * 60));
    engine.setPositionY(graphic, Math.floor(random() * 60));
    engine.setWidth(graphic, 10 + Math.floor(random() * 40));
    engine.setHeight(graphic, 10 + Math.floor(random() * 40));
    return graphic;
  }
  const text = engine.create('text');
  engine.replaceText(text, `Page edit ${Math.floor(random() * 1000)}`);
  engine.setPositionX(text, Math.floor(random() * 50));
  engine.setPositionY(text, Math.floor(random() * 50));
  return text;
}

const pick = (random, list) => list[Math.floor(random() * list.length)];

function edit(engine, random, pages) {
  const page = pick(random, pages);
  const blocks = subtree(engine, page).slice(1);
  const parents = [page, ...blocks.filter((b) => engine.getType(b).endsWith('group'))];
  const choice = random();
  if (choice < 0.25 || blocks.length === 0) {
    const parent = pick(random, parents);
    const count = engine.getChildren(parent).length;
    engine.insertChild(parent, makeBlock(engine, random), Math.floor(random() * (count + 1)));
    return;
  }
  const block = pick(random, blocks);
  if (choice < 0.35) {
    engine.destroy(block);
  } else if (choice < 0.45) {
    const siblings = engine.getChildren(engine.getParent(block));
    const next = siblings[siblings.indexOf(block) + 1];
    const members = next !== undefined && random() < 0.5 ? [block, next] : [block];
    if (engine.isGroupable(members)) engine.group(members);
  } else if (choice < 0.55) {
    const parent = engine.getParent(block);
    engine.insertChild(parent, block, Math.floor(random() * engine.getChildren(parent).length));
  } else if (choice < 0.65) {
    // To another page, or a group there.
    const other = pick(random, pages);
    const targets = [other, ...subtree(engine, other).slice(1).filter((b) => engine.getType(b).endsWith('group'))]
      .filter((p) => !subtree(engine, block).includes(p));
    if (targets.length > 0) engine.appendChild(pick(random, targets), block);
  } else if (choice < 0.75) {
    engine.setAlwaysOnTop(block, random() < 0.6);
  } else if (choice < 0.82) {
    engine.setAlwaysOnBottom(block, random() < 0.6);
  } else if (choice < 0.87) {
    engine.bringToFront(block);
  } else {
    engine.setPositionX(block, Math.floor(random() * 70));
    // A group whose members all left has no width to scale from.
    if (random() < 0.5 && engine.getWidth(block) > 0) engine.setWidth(block, 10 + Math.floor(random() * 40));
  }
}

async function runSeed(t, seed) {
  const random = generator(seed);
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const pages = [];
  for (let p = 0; p < 6; p++) {
    const page = engine.create('page');
    engine.setWidth(page, 80 + 5 * p);
    engine.setHeight(page, 80);
    engine.appendChild(scene, page);
    pages.push(page);
    for (let i = 0; i < 2; i++) engine.appendChild(page, makeBlock(engine, random));
  }
  engine.update();
  for (let step = 0; step < 50; step++) {
    edit(engine, random, pages);
    if (random() < 0.5) engine.update();
    if (random() < 0.2) {
      engine.addUndoStep();
      engine.update();
    }
    // Steps of history restored: the blocks they make again under their
    // ids are changes of their pages.
    if (random() < 0.15 && engine.canUndo()) {
      engine.undo();
      if (random() < 0.3 && engine.canRedo()) engine.redo();
      if (random() < 0.5) engine.update();
    }
  }
  await holdToFreshLoad(t, engine, scene, pages, { columns: layering, label: `seed ${seed}` });
}

test('seeded edits of a few pages at a time lay out and draw as a fresh load of the saved document', async (t) => {
  for (let seed = 1; seed <= 20; seed++) await runSeed(t, seed);
});
