// A block's failure belongs to the URI it was for: a video fill (MP4 or
// Lottie), an image fill or an audio block whose file was missing, of
// another kind or answered 404, given a good file's URI, loads that one
// and its page exports; and a load still running for the old URI when the
// URI changes leaves the block alone.
//
// Test seconds: 13
'use strict';
// The fetch time-outs of this process are a fifteenth of the engine's.
process.env.QOR_TEST_FETCH_TIME_DIVISOR = '15';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const path = require('node:path');
const { mod } = require('./support.js');
const { addGraphic } = require('./blocks_support.js');
const { encodePng, pixelView } = require('./image_files.js');
const { fileURI, outcomeOf, timedPage } = require('./media_engine.js');
const { dir, greyVideo, lottie, write } = require('./media_files.js');
const { wavFile } = require('./sound_files.js');

const SIZE = 32;

function engineFor(t) {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  return engine;
}

// A local HTTP server: `/late-<ms>.<ext>` answers 404 after that many
// milliseconds, every other path at once.
async function missingServer(t) {
  const timers = new Set();
  const server = http.createServer((request, response) => {
    const late = /^\/late-(\d+)\./.exec(request.url);
    const answer = () => response.writeHead(404).end('missing');
    if (!late) return answer();
    const timer = setTimeout(() => {
      timers.delete(timer);
      answer();
    }, Number(late[1]));
    timers.add(timer);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    for (const timer of timers) clearTimeout(timer);
    server.closeAllConnections();
    server.close();
  });
  return (route) => `http://127.0.0.1:${server.address().port}${route}`;
}

// What each kind of block is, the property holding its URI, a good file and
// the colour its page shows at time 0 (none for a sound).
const kinds = [
  { name: 'an MP4 video fill', fill: 'video', key: 'fill/video/fileURI', ext: 'mp4',
    good: () => fileURI(greyVideo()), colour: [20, 20, 20] },
  { name: 'a Lottie video fill', fill: 'video', key: 'fill/video/fileURI', ext: 'json',
    good: () => fileURI(write('good.json', lottie(SIZE))), colour: [255, 0, 0] },
  { name: 'an image fill', fill: 'image', key: 'fill/image/imageFileURI', ext: 'png',
    good: () => fileURI(write('good.png', encodePng(SIZE, SIZE, () => [0, 200, 0, 255]))), colour: [0, 200, 0] },
  { name: 'an audio block', key: 'audio/fileURI', ext: 'wav',
    good: () => fileURI(wavFile('good.wav', 1, (t) => 0.5 * Math.sin(2 * Math.PI * 440 * t))), colour: null },
];

// A page of a video scene with the block of `kind` showing `uri`.
function pageWith(engine, kind, uri) {
  const page = timedPage(engine, [SIZE, SIZE], 1);
  if (!kind.fill) {
    const audio = engine.create('audio');
    engine.setString(audio, kind.key, uri);
    engine.appendChild(page, audio);
    return { page, block: audio };
  }
  const fill = engine.createFill(kind.fill);
  engine.setString(fill, kind.key, uri);
  addGraphic(engine, page, 'rect', [0, 0, SIZE, SIZE], fill);
  return { page, block: fill };
}

async function centreOf(engine, page) {
  let raw;
  const outcome = await outcomeOf(engine, engine.exportToBuffer(page, 'application/octet-stream').then((data) => {
    raw = data;
  }), 20000);
  assert.equal(outcome, 'resolved');
  return pixelView(SIZE, SIZE, raw).at(SIZE / 2, SIZE / 2);
}

const near = (a, b, tolerance) => a.every((value, i) => Math.abs(value - b[i]) <= tolerance);

test('a block given a good URI after a missing, a foreign and a 404 one exports the good file',
  { timeout: 120000 }, async (t) => {
    const url = await missingServer(t);
    const bads = [
      ['a missing file', (ext) => fileURI(path.join(dir, `missing.${ext}`))],
      ['a file of another kind', (ext) => fileURI(write(`words.${ext}`, Buffer.from('these are words, not media')))],
      ['an HTTP 404', (ext) => url(`/gone.${ext}`)],
    ];
    for (const kind of kinds) {
      for (const [badName, badURI] of bads) {
        const name = `${kind.name} after ${badName}`;
        const engine = engineFor(t);
        const bad = badURI(kind.ext);
        const { page, block } = pageWith(engine, kind, bad);
        const first = await outcomeOf(engine, engine.exportToBuffer(page, 'image/png'), 20000);
        assert.match(first, /^The export was cancelled due to block \d+ having an error: /, name);
        assert.ok(first.includes(`(${bad})`), `${name}: ${first}`);
        // The export asked for right after the change waits for the new file.
        engine.setString(block, kind.key, kind.good());
        if (kind.colour) {
          const pixel = await centreOf(engine, page);
          assert.ok(near(pixel, [...kind.colour, 255], 6), `${name}: ${pixel}`);
        } else {
          assert.equal(await outcomeOf(engine, engine.exportToBuffer(page, 'image/png'), 20000), 'resolved', name);
        }
        assert.notEqual(engine.getState(block).type, 'Error', name);
      }
    }
  });

// A small seeded generator, so that a failing run can be repeated.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

// A Lottie document large enough to be read on a thread of its own, which
// fails there: its frame rate is 0.
function largeBrokenLottie() {
  const document = JSON.parse(lottie(SIZE).toString());
  return Buffer.from(JSON.stringify({ ...document, fr: 0, nm: 'x'.repeat(300 << 10) }));
}

test('a load of the old URI still running when the URI changes writes nothing onto the block',
  { timeout: 120000 }, async (t) => {
    const url = await missingServer(t);
    const lottieKind = kinds[1];
    const good = lottieKind.good();
    const large = fileURI(write('large-broken.json', largeBrokenLottie()));
    const next = random(83);
    for (let run = 0; run < 16; run += 1) {
      const delay = Math.floor(next() * 40);
      const updates = Math.floor(next() * 4);
      const bad = run % 2 === 0 ? large : url(`/late-${delay}.json`);
      const name = `run ${run}: ${bad}, URI changed after ${updates} updates`;
      const engine = engineFor(t);
      const { page, block } = pageWith(engine, lottieKind, bad);
      // Both forced loads wait for the old URI's outcome.
      const forced = engine.forceLoadAVResource(block).then(() => 'resolved', (error) => error.message);
      const resources = engine.forceLoadResources([page]).then(() => 'resolved', (error) => error.message);
      for (let i = 0; i < updates; i += 1) {
        engine.update();
        await new Promise((resolve) => setTimeout(resolve, 2));
      }
      engine.setString(block, lottieKind.key, good);
      // The forced loads end with the old URI's failure; the block, looked
      // at before any further update, keeps to the new one.
      await outcomeOf(engine, Promise.all([forced, resources]), 20000);
      assert.match(await forced, new RegExp(`^(\\[[^\\]]*\\] )?Failed to load resource '?${bad.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`), name);
      assert.notEqual(engine.getState(block).type, 'Error', name);
      const pixel = await centreOf(engine, page);
      assert.ok(near(pixel, [...lottieKind.colour, 255], 6), `${name}: ${pixel}`);
    }
  });
