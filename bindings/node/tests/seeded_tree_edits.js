// What the seeded tree-edit tests share: the blocks below a block, a row
// per block of a scene's tree, and the check that an edited scene lays out
// and draws as a fresh engine's load of its saved document.
'use strict';
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');

const round = (v) => Math.round(v * 1000) / 1000;

// The blocks below `block` (itself too).
function subtree(engine, block) {
  const all = [block];
  for (let i = 0; i < all.length; i++) all.push(...engine.getChildren(all[i]));
  return all;
}

// Every block below the scene in tree order: its depth, its type, what
// `columns(engine, block)` gives, and its place and size.
function describeTree(engine, scene, columns = () => []) {
  const rows = [];
  const visit = (block, depth) => {
    rows.push([depth, engine.getType(block), ...columns(engine, block),
      round(engine.getGlobalBoundingBoxX(block)), round(engine.getGlobalBoundingBoxY(block)),
      round(engine.getGlobalBoundingBoxWidth(block)), round(engine.getGlobalBoundingBoxHeight(block))].join(' '));
    for (const child of engine.getChildren(block)) visit(child, depth + 1);
  };
  visit(scene, 0);
  return rows;
}

// The edited scene's rows equal those of its saved document loaded into a
// fresh engine, and each of its pages draws the same PNG there.
async function holdToFreshLoad(t, engine, scene, pages, { columns, label }) {
  engine.update();
  const edited = describeTree(engine, scene, columns);
  const text = await engine.saveSceneToString(scene);
  const fresh = cpuEngine(t);
  const loaded = await fresh.loadSceneFromString(text);
  fresh.update();
  assert.deepEqual(edited, describeTree(fresh, loaded, columns), label);
  const freshPages = fresh.getChildren(loaded).filter((b) => fresh.getType(b).endsWith('/page'));
  for (let p = 0; p < pages.length; p++) {
    const drawn = Buffer.from(await engine.exportToBuffer(pages[p], 'image/png'));
    const again = Buffer.from(await fresh.exportToBuffer(freshPages[p], 'image/png'));
    assert.ok(drawn.equals(again), `${label}, page ${p}`);
  }
}

module.exports = { subtree, describeTree, holdToFreshLoad };
