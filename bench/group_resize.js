// What a group's resize costs as the group grows: a page holding one group
// of N graphics (each with a shape and a colour fill, at its own place,
// size and turn), resized by setWidth (and setHeight) back and forth,
// timed per call, and per call with the update() after it. Each build named
// runs in processes of its own, in alternating rounds within one run, and
// the medians stand side by side with each build's ratio to the first one
// named: an old build against a new one.
//
//   taskset -c 3 node bench/group_resize.js [--builds old=/path/vantor.node,new=build/release/vantor.node]
//     [--sizes 1000,10000] [--rounds 5] [--resizes 20] [--json]
//
// Without --builds, the build index.js loads (VANTOR_MODULE picks another).
// Measure optimised builds. Not part of the tests.
'use strict';
const path = require('node:path');
const { execFileSync } = require('node:child_process');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const now = () => process.hrtime.bigint();
const millis = (from, to) => Number(to - from) / 1e6;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// A deterministic generator of numbers in [0, 1) (the tests' own), so that
// every build resizes the same group.
const { generator } = require('../bindings/node/tests/history_walk.js');

// The child: builds the group of `count` graphics with the build of
// VANTOR_MODULE and prints the milliseconds of each resize, alone and with
// its update(), as one JSON line.
function child(count, resizes) {
  const { createEngine } = require(path.join(__dirname, '..', 'index.js'));
  const engine = createEngine('', 'cpu');
  engine.setSettingInt('documents/maxBlocks', Math.max(100000, 4 * count + 100));
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 2000);
  engine.setHeight(page, 2000);
  const random = generator(count);
  const graphics = [];
  for (let i = 0; i < count; ++i) {
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    engine.setFill(graphic, engine.createFill('color'));
    engine.appendChild(page, graphic);
    engine.setPositionX(graphic, random() * 1900);
    engine.setPositionY(graphic, random() * 1900);
    engine.setWidth(graphic, 5 + random() * 95);
    engine.setHeight(graphic, 5 + random() * 95);
    engine.setRotation(graphic, (random() - 0.5) * 6);
    graphics.push(graphic);
  }
  const group = engine.group(graphics);
  engine.update();
  const width = engine.getWidth(group);
  const height = engine.getHeight(group);
  const calls = [];
  const withUpdates = [];
  for (let i = 0; i < resizes; ++i) {
    const factor = i % 2 === 0 ? 1.25 : 0.8;
    const started = now();
    if (i % 4 < 2) engine.setWidth(group, width * (i % 2 === 0 ? factor : 1));
    else engine.setHeight(group, height * (i % 2 === 0 ? factor : 1));
    const called = now();
    engine.update();
    const updated = now();
    calls.push(millis(started, called));
    withUpdates.push(millis(started, updated));
  }
  const check = [engine.getWidth(group), engine.getHeight(group)];
  engine.dispose();
  process.stdout.write(`${JSON.stringify({ calls, withUpdates, check })}\n`);
}

function parent() {
  const sizes = option('--sizes', '1000,10000').split(',').map(Number);
  const rounds = Number(option('--rounds', '5'));
  const resizes = Number(option('--resizes', '20'));
  const builds = option('--builds', '')
    .split(',').filter(Boolean).map((entry) => {
      const at = entry.indexOf('=');
      return { name: entry.slice(0, at), module: path.resolve(entry.slice(at + 1)) };
    });
  if (builds.length === 0) builds.push({ name: 'this', module: process.env.VANTOR_MODULE ?? '' });
  const results = {};
  for (const size of sizes) {
    for (const build of builds) results[`${build.name}/${size}`] = { calls: [], withUpdates: [], checks: [] };
    for (let round = 0; round < rounds; ++round) {
      // Alternate which build goes first, so that neither always runs on a
      // machine the other warmed or loaded.
      const order = round % 2 === 0 ? builds : [...builds].reverse();
      for (const build of order) {
        const env = { ...process.env };
        if (build.module) env.VANTOR_MODULE = build.module;
        else delete env.VANTOR_MODULE;
        const out = execFileSync(process.execPath, [__filename, '--child', String(size), String(resizes)],
          { env, encoding: 'utf8', maxBuffer: 1 << 24 });
        const line = JSON.parse(out.trim().split('\n').pop());
        const into = results[`${build.name}/${size}`];
        into.calls.push(...line.calls);
        into.withUpdates.push(...line.withUpdates);
        into.checks.push(line.check);
      }
    }
  }
  const rows = [];
  for (const size of sizes) {
    const first = results[`${builds[0].name}/${size}`];
    for (const build of builds) {
      const r = results[`${build.name}/${size}`];
      rows.push({
        size, build: build.name, callMs: median(r.calls), callWithUpdateMs: median(r.withUpdates),
        callRatio: median(r.calls) / median(first.calls),
        callWithUpdateRatio: median(r.withUpdates) / median(first.withUpdates),
        // Every build should leave the group the same size.
        size_after: r.checks[0],
      });
    }
  }
  if (process.argv.includes('--json')) {
    process.stdout.write(`${JSON.stringify(rows)}\n`);
    return;
  }
  console.log(`group resize: medians of ${rounds} rounds x ${resizes} resizes, ratio to ${builds[0].name}`);
  for (const row of rows) {
    console.log(`${String(row.size).padStart(6)} members  ${row.build.padEnd(8)} setWidth/setHeight ` +
      `${row.callMs.toFixed(3).padStart(9)} ms (x${row.callRatio.toFixed(2)})   with update() ` +
      `${row.callWithUpdateMs.toFixed(3).padStart(9)} ms (x${row.callWithUpdateRatio.toFixed(2)})   ` +
      `group after ${row.size_after.map((v) => v.toFixed(2)).join(' x ')}`);
  }
}

if (process.argv[2] === '--child') child(Number(process.argv[3]), Number(process.argv[4]));
else parent();
