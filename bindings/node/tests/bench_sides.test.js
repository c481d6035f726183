// The memory row of bench/photo_thumbnail.js measures each contestant in a
// process of its own: the process of sharp's side runs without the engine's
// module (a VANTOR_MODULE that names no file would stop any load of it),
// and ours without sharp (a stand-in that throws when it is loaded). Once,
// the bench loaded the engine at its top, in sharp's process too, which
// counted the engine's resident size as sharp's.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { encodePng } = require('./image_files.js');

const bench = path.join(__dirname, '..', '..', '..', 'bench', 'photo_thumbnail.js');

// A folder of peers whose `sharp` is `source`.
function peers(t, source) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-bench-peers-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  fs.mkdirSync(path.join(folder, 'sharp'));
  fs.writeFileSync(path.join(folder, 'sharp', 'index.js'), source);
  return folder;
}

// A sharp whose pipeline answers a few bytes of JPEG at once.
const STAND_IN_SHARP = `
  const sharp = () => {
    const pipeline = { rotate: () => pipeline, resize: () => pipeline, jpeg: () => pipeline,
      toBuffer: async () => Buffer.from([0xff, 0xd8, 0xff, 0xd9]) };
    return pipeline;
  };
  sharp.concurrency = () => {};
  module.exports = sharp;`;

function memoryChild(t, side, env) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-bench-photo-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const photo = path.join(folder, 'photo.png');
  fs.writeFileSync(photo, encodePng(64, 48, (x, y) => [x * 4, y * 5, 128, 255]));
  const run = spawnSync(process.execPath, [bench, '--child', side, '--file', photo, '--requests', '1'],
    { env: { ...process.env, ...env }, encoding: 'utf8', timeout: 120000 });
  assert.equal(run.status, 0, `${side}: ${run.stderr}`);
  const peaks = JSON.parse(run.stdout.trim().split('\n').pop());
  for (const stage of ['rest', 'one', 'many']) assert.ok(peaks[stage] > 0, `${side}: ${stage}`);
}

test('the memory row\'s process of sharp\'s side does not load the engine', (t) => {
  memoryChild(t, 'sharp', { VANTOR_BENCH_PEERS: peers(t, STAND_IN_SHARP), VANTOR_MODULE: path.join(os.tmpdir(), 'none', 'vantor.node') });
});

test('the memory row\'s process of our side does not load sharp', (t) => {
  memoryChild(t, 'ours', { VANTOR_BENCH_PEERS: peers(t, "throw new Error('sharp was loaded');") });
});
