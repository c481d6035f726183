// Work still running when the engine is disposed is answered all the same:
// every callback of an export or a sequence is called exactly once more,
// with the Error "Engine has been disposed", and every promise settles.
// Work that had ended (or was cancelled) hears nothing more.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { mod } = require('./support.js');
const { audioBlock, timedPage, videoPage } = require('./media_engine.js');
const { dir } = require('./media_files.js');

const DISPOSED = 'Engine has been disposed';

// A server that takes every request and never answers: what it serves stays
// loading for as long as the engine lives.
async function stalledServer(t) {
  const server = http.createServer(() => {});
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => { server.closeAllConnections(); server.close(); });
  return (name) => `http://127.0.0.1:${server.address().port}/${name}`;
}

// The calls a Node-style callback received: the message of each error, or
// 'value'.
function recorder() {
  const calls = [];
  return { calls, callback: (error) => calls.push(error ? error.message : 'value') };
}

async function pump(engine, updates) {
  for (let i = 0; i < updates; i++) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

async function waitUntil(done, limitMs = 5000) {
  for (const start = Date.now(); !done() && Date.now() - start < limitMs;) {
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// Each row starts one piece of work that is still running after a few
// updates and hands its callback over; `values` is how many results it
// may have delivered before the dispose.
const callbackRows = [
  ['exportVideoToBuffer of a long page', (engine, callback) => {
    const page = timedPage(engine, [64, 48], 60);
    engine.exportVideoToBuffer(page, 0, 60, 'video/mp4', () => {}, callback, {});
  }],
  ['exportVideoToBuffer waiting for a video that loads', (engine, callback, url) => {
    const { page } = videoPage(engine, url('loading.mp4'));
    engine.exportVideoToBuffer(page, 0, 1, 'video/mp4', () => {}, callback, {});
  }],
  ['exportAudioToBuffer of a ten-minute page', (engine, callback) => {
    const page = timedPage(engine, [32, 32], 600);
    engine.exportAudioToBuffer(page, 0, 600, 'audio/mp4', () => {}, callback, {});
  }],
  ['exportAudioToBuffer waiting for audio that loads', (engine, callback, url) => {
    const audio = audioBlock(engine, url('loading.wav'));
    engine.exportAudioToBuffer(engine.getParent(audio), 0, 10, 'audio/wav', () => {}, callback, {});
  }],
  ['generateVideoThumbnailSequence of a page', (engine, callback) => {
    const page = timedPage(engine, [32, 32], 60);
    engine.generateVideoThumbnailSequence(page, 16, 0, 60, 10000, callback);
  }],
  ['generateVideoThumbnailSequence of a video that loads', (engine, callback, url) => {
    const { fill } = videoPage(engine, url('frames.mp4'));
    engine.generateVideoThumbnailSequence(fill, 16, 0, 1, 4, callback);
  }],
  ['generateAudioThumbnailSequence of audio that loads', (engine, callback, url) => {
    engine.generateAudioThumbnailSequence(audioBlock(engine, url('wave.wav')), 10, 0, 10, 100, 1, callback);
  }],
];

for (const [label, start] of callbackRows) {
  test(`dispose answers ${label} once, with an error`, async (t) => {
    const url = await stalledServer(t);
    const engine = mod.createEngine(dir, 'cpu');
    const { calls, callback } = recorder();
    start(engine, callback, url);
    await pump(engine, 4);
    assert.ok(!calls.some((c) => c !== 'value'), `still running before the dispose: ${calls}`);
    const before = calls.length;
    engine.dispose();
    await waitUntil(() => calls.length > before);
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.deepEqual(calls.slice(before), [DISPOSED]);
  });
}

// Promise methods whose work waits for a resource that loads; each settles
// when the engine goes.
const promiseRows = [
  ['getVideoFillThumbnail', (engine, url) => engine.getVideoFillThumbnail(videoPage(engine, url('a.mp4')).fill, 16)],
  ['getVideoFillThumbnailAtlas', (engine, url) =>
    engine.getVideoFillThumbnailAtlas(videoPage(engine, url('b.mp4')).fill, 2, 2, 16)],
  ['getPageThumbnailAtlas', (engine, url) => engine.getPageThumbnailAtlas(videoPage(engine, url('c.mp4')).page, 2, 2, 16)],
  ['forceLoadAVResource', (engine, url) => engine.forceLoadAVResource(videoPage(engine, url('d.mp4')).fill)],
  ['createSceneFromVideo', (engine, url) => engine.createSceneFromVideo(url('e.mp4'))],
  ['createCaptionsFromURI', (engine, url) => {
    engine.setSettingBool('features/videoCaptionsEnabled', true);
    return engine.createCaptionsFromURI(url('f.srt'));
  }],
  ['getFontMetrics', (engine, url) => engine.getFontMetrics(url('g.ttf'))],
];

test('dispose settles the promises of work that waits for a resource', async (t) => {
  const url = await stalledServer(t);
  for (const [label, start] of promiseRows) {
    const engine = mod.createEngine(dir, 'cpu');
    let outcome = 'pending';
    start(engine, url).then(() => { outcome = 'resolved'; }, (error) => { outcome = error.message; });
    await pump(engine, 4);
    assert.equal(outcome, 'pending', `${label} still waits before the dispose`);
    engine.dispose();
    await waitUntil(() => outcome !== 'pending');
    assert.equal(outcome, DISPOSED, label);
  }
});

test('work that ended or was cancelled hears nothing more at dispose', async (t) => {
  const engine = mod.createEngine(dir, 'cpu');
  const page = timedPage(engine, [32, 32], 2);
  const finished = recorder();
  engine.generateVideoThumbnailSequence(page, 8, 0, 2, 2, finished.callback);
  const exported = recorder();
  engine.exportVideoToBuffer(page, 0, 0.1, 'video/mp4', () => {}, exported.callback, {});
  await waitUntil(() => {
    engine.update();
    return finished.calls.length === 2 && exported.calls.length === 1;
  }, 30000);
  assert.deepEqual(finished.calls, ['value', 'value']);
  assert.deepEqual(exported.calls, ['value']);
  const cancelled = recorder();
  const handle = engine.generateVideoThumbnailSequence(page, 8, 0, 2, 10000, cancelled.callback);
  assert.ok(handle > 0);
  engine.cancelVideoThumbnailSequenceGeneration(handle);
  engine.dispose();
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.deepEqual(finished.calls, ['value', 'value']);
  assert.deepEqual(exported.calls, ['value']);
  assert.deepEqual(cancelled.calls, []);
});

// Work whose result is on its way when the engine is disposed is answered
// with it: a save and a PNG export finish inside their calls, an export of
// no block is refused at once.
test('a dispose leaves the answers already on their way as they are', async () => {
  const engine = mod.createEngine(dir, 'cpu');
  const { calls, callback } = recorder();
  const page = timedPage(engine, [16, 16], 1);
  engine.saveSceneToString(engine.findByType('scene')[0]).then(() => calls.push('value'), callback);
  engine.exportToBuffer(page, 'image/png').then(() => calls.push('value'), callback);
  engine.exportAudioToBuffer(999999, 0, 1, 'audio/wav', () => {}, callback, {});
  engine.dispose();
  await waitUntil(() => calls.length === 3);
  assert.deepEqual(calls, ['value', 'value', 'Block 999999 is unknown.\n']);
});

// Work that a synchronous URI resolver disposes of from inside its call:
// the engine finishes that call (the picture or document is in a buffer)
// and answers it after the dispose, with the dispose error.
const finishedAfterTheDispose = [
  ['createSceneFromImage', (engine, uri) => engine.createSceneFromImage(uri)],
  ['addImageFileURIToSourceSet', (engine, uri) => {
    const fill = engine.createFill('image');
    return engine.addImageFileURIToSourceSet(fill, 'fill/image/sourceSet', uri);
  }],
  ['addLocalAssetSourceFromJSONURI', (engine, uri) => engine.addLocalAssetSourceFromJSONURI(uri)],
];

test('work that the engine finishes after a dispose from inside its call rejects with the dispose error', async () => {
  const png = require('./image_files.js').encodePng(2, 2, () => [255, 0, 0, 255]);
  for (const [label, start] of finishedAfterTheDispose) {
    const engine = mod.createEngine(dir, 'cpu');
    const buffer = engine.createBuffer();
    const bytes = label === 'addLocalAssetSourceFromJSONURI' ? Buffer.from('{"id":"s","assets":[]}') : png;
    engine.setBufferData(buffer, 0, new Uint8Array(bytes));
    let disposed = false;
    engine.setURIResolver((uri) => {
      if (uri !== 'files/x') return uri;
      if (!disposed) engine.dispose();
      disposed = true;
      return buffer;
    });
    let outcome = 'pending';
    start(engine, 'files/x').then(() => { outcome = 'value'; }, (error) => { outcome = error.message; });
    for (let i = 0; i < 100 && outcome === 'pending'; i++) await pump(engine, 1);
    assert.deepEqual([disposed, outcome], [true, DISPOSED], label);
  }
});
