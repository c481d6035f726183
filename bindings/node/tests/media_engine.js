// What the media tests share: an engine allowed to read the media folder,
// frames kept running while a promise of the engine settles, and a page
// filled by a graphic with a video fill.
'use strict';
const assert = require('node:assert/strict');
const { mod } = require('./support.js');
const { pageOfSize, addGraphic } = require('./blocks_support.js');
const { dir } = require('./media_files.js');
const { waitingClock } = require('./waiting_clock.js');

// A CPU engine allowed to read the media folder, disposed when the test ends.
function cpuEngine(t) {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  return engine;
}

const fileURI = (file) => `file://${file}`;

// The turn of the event loop between two frames of the loops below: 5 ms
// of a timer, then an immediate. Turning at setImmediate alone, a loop
// called update() as often as the process could while the engine waited for
// a decode thread, a server or a retry's back-off, and each such call ran a
// frame's systems (and the waiting export's own pass, while it waited on a
// video's frames): most of a test's CPU, taken from the very threads it
// waited for. The frame runs in an immediate after the timer, not in the
// timer: timers of one length that come due while the others run (several
// engines' loops whose frames take longer than the timer) would keep the
// event loop in its timers phase, and no server in the process would be
// answered.
const nextFrame = () => new Promise((resolve) => setTimeout(setImmediate, 5, resolve));

// The engine's promises settle during update(): keeps frames running until
// `promise` settles and hands it back, or rejects once the limit passes (a
// promise left pending with no frame running would hold its test forever),
// not counting the time the process's threads waited for a core.
async function settle(engine, promise, limitMs = 30000) {
  let done = false;
  promise.then(() => { done = true; }, () => { done = true; });
  for (const clock = waitingClock(); !done && clock.elapsed() < limitMs;) {
    engine.update();
    await nextFrame();
  }
  if (!done) throw new Error(`the engine's promise did not settle within ${limitMs} ms of update() calls`);
  return promise;
}

// Starts a media export with `start(progress, result)` and keeps frames
// running until its result arrives; hands back the result with every
// progress call's counts.
async function runMediaExport(engine, start, limitMs = 60000) {
  let outcome;
  const progress = [];
  start((...counts) => progress.push(counts), (error, data) => { outcome = { error, data }; });
  for (const clock = waitingClock(); outcome === undefined && clock.elapsed() < limitMs;) {
    engine.update();
    await nextFrame();
  }
  assert.ok(outcome, 'the export delivers a result');
  return { ...outcome, progress };
}

// A page of a video scene, so that its blocks keep to their time spans.
function timedPage(engine, [width, height], duration) {
  const scene = engine.createVideoScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, width);
  engine.setHeight(page, height);
  engine.setDuration(page, duration);
  return page;
}

// An audio block of 10 s playing `uri`, on a 32 x 32 page of 10 s.
function audioBlock(engine, uri) {
  const page = timedPage(engine, [32, 32], 10);
  const audio = engine.create('audio');
  engine.setString(audio, 'audio/fileURI', uri);
  engine.appendChild(page, audio);
  engine.setDuration(audio, 10);
  return audio;
}

// A page of a video scene with a graphic whose video fill shows `uri`, or
// with an audio block playing it.
function mediaPage(engine, uri, kind) {
  const page = timedPage(engine, [32, 32], 1);
  if (kind === 'audio') {
    const audio = engine.create('audio');
    engine.setString(audio, 'audio/fileURI', uri);
    engine.appendChild(page, audio);
    return { page, block: audio };
  }
  const fill = engine.createFill('video');
  engine.setString(fill, 'fill/video/fileURI', uri);
  addGraphic(engine, page, 'rect', [0, 0, 32, 32], fill);
  return { page, block: fill };
}

// A page of `size` filled by a graphic whose video fill shows `uri`.
function videoPage(engine, uri, size = [64, 64]) {
  const { scene, page } = pageOfSize(engine, size);
  const fill = engine.createFill('video');
  engine.setString(fill, 'fill/video/fileURI', uri);
  const graphic = addGraphic(engine, page, 'rect', [0, 0, ...size], fill);
  return { scene, page, fill, graphic };
}

// Keeps frames running until the promise settles or `limitMs` passes:
// 'resolved', the rejection's message or 'pending'.
async function outcomeOf(engine, promise, limitMs) {
  let outcome = 'pending';
  promise.then(() => { outcome = 'resolved'; }, (error) => { outcome = error.message; });
  for (const start = Date.now(); outcome === 'pending' && Date.now() - start < limitMs;) {
    engine.update();
    await nextFrame();
  }
  return outcome;
}

// Starts a load or an export with `start()` (which gives its promise) and
// runs update() until it settles: the outcome ('loaded' or the error's
// message), the value, the longest step on the way (the call that starts it
// or one update()), the update() calls and the whole time.
async function loadTiming(engine, start) {
  let outcome;
  let value;
  let longest = 0;
  const timed = (step) => {
    const before = process.hrtime.bigint();
    const result = step();
    longest = Math.max(longest, Number(process.hrtime.bigint() - before) / 1e6);
    return result;
  };
  const begin = Date.now();
  timed(start).then((settled) => { outcome = 'loaded'; value = settled; }, (error) => { outcome = error.message; });
  let updates = 0;
  while (outcome === undefined && Date.now() - begin < 60000) {
    timed(() => engine.update());
    updates += 1;
    await nextFrame();
  }
  return { outcome, value, longest, updates, total: Date.now() - begin };
}

module.exports = {
  audioBlock, cpuEngine, fileURI, loadTiming, mediaPage, nextFrame, outcomeOf, runMediaExport, settle, timedPage, videoPage,
};
