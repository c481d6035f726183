// Seeded random edits of the block tree (blocks made, appended, inserted,
// grouped, destroyed and moved to another parent, with an update after each
// few), which the per-frame systems follow by their passes over the tree as
// the last whole walk left it. What the edited engine lays out and draws in its
// order equals what a fresh engine makes of the saved document.
'use strict';
const test = require('node:test');
const { cpuEngine } = require('./support.js');
const { generator } = require('./history_walk.js');
const { subtree, holdToFreshLoad } = require('./seeded_tree_edits.js');

function makeBlock(engine, random) {
  const pick = random();
  if (pick < 0.5) {
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape(random() < 0.5 ? 'rect' : 'ellipse'));
    engine.setFill(graphic, engine.createFill('color'));
    engine.setPositionX(graphic, Math.floor(random() * 80));
    engine.setPositionY(graphic, Math.floor(random() * 80));
    engine.setWidth(graphic, 5 + Math.floor(random() * 20));
    engine.setHeight(graphic, 5 + Math.floor(random() * 20));
    return graphic;
  }
  {
    const text = engine.create('text');
    engine.replaceText(text, `Hi ${Math.floor(random() * 1000)}`);
    engine.setPositionX(text, Math.floor(random() * 60));
    return text;
  }
}

function edit(engine, random, scene, pages) {
  const blocks = pages.flatMap((page) => subtree(engine, page).slice(1));
  const parents = [...pages, ...blocks.filter((b) => engine.getType(b).endsWith('group'))];
  const parentOf = () => parents[Math.floor(random() * parents.length)];
  const choice = random();
  if (choice < 0.35 || blocks.length === 0) {
    engine.appendChild(parentOf(), makeBlock(engine, random));
  } else if (choice < 0.55) {
    const parent = parentOf();
    const count = engine.getChildren(parent).length;
    engine.insertChild(parent, makeBlock(engine, random), Math.floor(random() * (count + 1)));
  } else if (choice < 0.65) {
    engine.destroy(blocks[Math.floor(random() * blocks.length)]);
  } else if (choice < 0.75) {
    const block = blocks[Math.floor(random() * blocks.length)];
    const siblings = engine.getChildren(engine.getParent(block));
    const next = siblings[siblings.indexOf(block) + 1];
    const members = next !== undefined && random() < 0.5 ? [block, next] : [block];
    if (engine.isGroupable(members)) engine.group(members);
  } else {
    const block = blocks[Math.floor(random() * blocks.length)];
    const below = new Set(subtree(engine, block));
    const targets = parents.filter((p) => !below.has(p));
    if (targets.length === 0) return;
    const target = targets[Math.floor(random() * targets.length)];
    const count = engine.getChildren(target).length;
    if (random() < 0.5) {
      engine.appendChild(target, block);
    } else {
      engine.insertChild(target, block, Math.floor(random() * (count + 1)));
    }
  }
}

async function runSeed(t, seed) {
  const random = generator(seed);
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const pages = [];
  for (let p = 0; p < 4; p++) {
    const page = engine.create('page');
    engine.setWidth(page, 100 + 10 * p);
    engine.setHeight(page, 100);
    engine.appendChild(scene, page);
    pages.push(page);
    for (let i = 0; i < 2; i++) engine.appendChild(page, makeBlock(engine, random));
  }
  engine.update();
  for (let step = 0; step < 40; step++) {
    edit(engine, random, scene, pages);
    if (random() < 0.6) engine.update();
  }
  await holdToFreshLoad(t, engine, scene, pages, { label: `seed ${seed}` });
}

test('seeded tree edits lay out as a fresh load of the saved document', async (t) => {
  for (let seed = 1; seed <= 24; seed++) await runSeed(t, seed);
});
