// New pages of a free-layout scene take their places at their first update,
// right of the selected page (or of the page nearest to the camera), past
// every page they would overlap: seeded scenes of pages at whole places and
// sizes, some with margins, several new pages at once, each held to the
// rules worked out here from what the engine read before the update.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { generator } = require('./history_walk.js');

const GAP = 40;

// The margin a page keeps around it, for placement.
function outsetOf(page) {
  return page.marginEnabled ? Math.max(...page.margins) : 0;
}

// Where a new page goes among `others` (the placed pages, in the scene's
// order), right of `anchor` (a page of `others`, or null).
function expectedPlace(page, others, anchor) {
  const rects = others.map((o) => {
    const oo = outsetOf(o);
    return { x: o.x - oo, y: o.y - oo, w: o.width + 2 * oo, h: o.height + 2 * oo };
  });
  let outset = outsetOf(page);
  if (outset === 0 && anchor) outset = outsetOf(anchor);
  const [width, height] = [page.width + 2 * outset, page.height + 2 * outset];
  let [x, y] = [0, 0];
  if (anchor) [x, y] = [anchor.x + anchor.width + outsetOf(anchor) + GAP + outset, anchor.y];
  for (let moved = rects.length > 0; moved;) {
    moved = false;
    for (const r of rects) {
      const [left, top] = [x - outset, y - outset];
      if (left < r.x + r.w && r.x < left + width && r.y + r.h > top && top + height > r.y) {
        const next = r.x + r.w + GAP + outset;
        if (next > x) [x, moved] = [next, true];
      }
    }
  }
  return [x, y];
}

// The placed page nearest to the camera (by its margin box's centre; the
// first on ties).
function nearestTo(others, [cx, cy]) {
  let best = null;
  let bestDistance = Infinity;
  for (const o of others) {
    const oo = outsetOf(o);
    const [mx, my] = [o.x - oo + (o.width + 2 * oo) / 2, o.y - oo + (o.height + 2 * oo) / 2];
    const distance = (mx - cx) ** 2 + (my - cy) ** 2;
    if (distance < bestDistance) [best, bestDistance] = [o, distance];
  }
  return best;
}

test('new pages placed together take the places the rules give, one after the other', (t) => {
  const engine = cpuEngine(t);
  for (let seed = 1; seed <= 60; ++seed) {
    const random = generator(seed);
    const int = (n) => Math.floor(random() * n);
    const scene = engine.createScene();
    const camera = engine.getChildren(scene).find((c) => engine.getType(c) === '//velmar.qor/camera');
    const sizes = [[100, 100], [200, 80], [60, 140]];
    const make = (record) => {
      const block = engine.create('page');
      engine.appendChild(scene, block);
      engine.setWidth(block, record.width);
      engine.setHeight(block, record.height);
      if (record.marginEnabled) {
        engine.setBool(block, 'page/marginEnabled', true);
        ['x', 'y', 'z', 'w'].forEach((side, i) => engine.setFloat(block, `page/margin/${side}`, record.margins[i]));
      }
      return { ...record, block };
    };
    const pageRecord = () => {
      const [width, height] = sizes[int(random() < 0.6 ? 1 : 3)];
      const marginEnabled = random() < 0.25;
      return { width, height, marginEnabled, margins: [int(20), int(20), int(20), int(20)] };
    };
    const placed = [];
    for (let i = int(6); i > 0; --i) {
      const page = make({ ...pageRecord(), x: (int(30) - 5) * 50, y: int(3) * 150 });
      engine.setPositionX(page.block, page.x);
      engine.setPositionY(page.block, page.y);
      placed.push(page);
    }
    const selected = placed.length > 0 && random() < 0.4 ? placed[int(placed.length)] : null;
    if (selected) engine.select(selected.block);
    engine.update();
    const cameraPlace = [engine.getPositionX(camera), engine.getPositionY(camera)];
    const fresh = [];
    for (let i = 1 + int(6); i > 0; --i) fresh.push(make(pageRecord()));
    engine.update();
    const others = [...placed];
    for (const page of fresh) {
      const anchor = selected ?? (others.length > 0 ? nearestTo(others, cameraPlace) : null);
      const [x, y] = expectedPlace(page, others, anchor);
      assert.deepEqual([engine.getPositionX(page.block), engine.getPositionY(page.block)], [x, y],
        `seed ${seed}, new page ${fresh.indexOf(page)}`);
      others.push({ ...page, x, y });
    }
  }
});
