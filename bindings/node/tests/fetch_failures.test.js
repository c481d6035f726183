// What a failed fetch leaves behind. An HTTP video or audio file whose first
// answer fails is asked for four times in all (again after 100, 200 and
// 400 ms), then stays failed until a forced load asks again, and every
// export, thumbnail and video export of its page rejects with the block's
// error. And every failed fetch says why it failed.
//
// Test seconds: 22
'use strict';
// The fetch time-outs of this process are a fifth of the engine's, so that a
// stalled answer fails after 3 s (the engine's 15 s). A shorter one let a
// try of a loaded two-core run time out while this process was busy, which
// made that try one request short.
process.env.QOR_TEST_FETCH_TIME_DIVISOR = '5';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { mod } = require('./support.js');
const { addGraphic, pageOfSize } = require('./blocks_support.js');
const { mediaPage, outcomeOf, runMediaExport } = require('./media_engine.js');

function engineFor(t, basePath = '') {
  const engine = mod.createEngine(basePath, 'cpu');
  t.after(() => engine.dispose());
  return engine;
}

// A local HTTP server that answers every request with `answer(request,
// response)` and logs each request's path and Range header.
async function failingServer(t, answer) {
  const log = [];
  const server = http.createServer((request, response) => {
    log.push({ path: request.url, range: request.headers.range });
    answer(request, response);
  });
  const timers = new Set();
  server.later = (ms, work) => {
    const timer = setTimeout(() => {
      timers.delete(timer);
      work();
    }, ms);
    timers.add(timer);
  };
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    for (const timer of timers) clearTimeout(timer);
    server.closeAllConnections();
    server.close();
  });
  return { url: (route) => `http://127.0.0.1:${server.address().port}${route}`, log, server };
}

// A 206 answer to the first bytes of a file of 1,000 bytes whose headers
// promise 64 bytes.
function rangeHead(response) {
  response.writeHead(206, { 'Content-Range': 'bytes 0-63/1000', 'Content-Length': '64', 'Content-Type': 'video/mp4' });
  response.flushHeaders();
}

// First answers that fail: what the server does, how many requests one try
// makes (the 416 of the first bytes is followed by a download of the whole
// file), and the reason the block's error gives.
const firstAnswers = [
  ['404', (request, response) => response.writeHead(404).end('missing'), 1, 'HTTP status 404'],
  ['416', (request, response) => response.writeHead(416, { 'Content-Range': 'bytes */0' }).end(), 2,
    'Failed to download full file: HTTP status 416'],
  ['500', (request, response) => response.writeHead(500).end(), 1, 'HTTP status 500'],
  ['a reset', (request) => request.socket.resetAndDestroy(), 1, 'the connection was reset'],
  ['a body cut short', (request, response) => {
    rangeHead(response);
    response.write(Buffer.alloc(10));
    setImmediate(() => response.socket.destroy());
  }, 1, 'the answer broke off after 10 of its 64 bytes'],
  ['a stall after the headers', (request, response) => rangeHead(response), 1,
    'timed out: under 1024 bytes a second for 3 s'],
  ['a byte a second', (request, response, server) => {
    rangeHead(response);
    const drip = () => {
      if (response.destroyed) return;
      response.write(Buffer.alloc(1));
      server.later(1000, drip);
    };
    drip();
  }, 1, 'timed out: under 1024 bytes a second for 3 s'],
];

async function idle(engine, ms) {
  await outcomeOf(engine, new Promise(() => {}), ms);
}

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

async function failsAfterFourTries(t, [name, answer, perTry, reason], kind = 'video') {
  const { url, log, server } = await failingServer(t, (request, response) => answer(request, response, server));
  const engine = engineFor(t);
  const uri = url(`/${kind}.mp4`);
  const { page, block } = mediaPage(engine, uri, kind);
  const blockError = new RegExp(`having an error: FILE_FETCH_FAILED: ${escape(reason)} \\(${escape(uri)}\\)\\n$`);
  const first = await outcomeOf(engine, engine.exportToBuffer(page, 'image/png'), 40000);
  assert.match(first, blockError, name);
  assert.deepEqual(engine.getState(block), { type: 'Error', errorType: 'FileFetch' }, name);
  assert.equal(log.length, 4 * perTry, `${name}: four tries`);
  // Nothing is asked for while frames go on, nor by the page's exports,
  // which all reject with the block's error.
  await idle(engine, 600);
  assert.match(await outcomeOf(engine, engine.exportToBuffer(page, 'image/jpeg'), 5000), blockError, name);
  if (kind === 'video') {
    const thumbnail = await outcomeOf(engine, engine.getVideoFillThumbnail(block, 16), 5000);
    assert.notEqual(thumbnail, 'resolved', name);
    assert.notEqual(thumbnail, 'pending', name);
  }
  const video = await runMediaExport(engine, (progress, result) =>
    engine.exportVideoToBuffer(page, 0, 1, 'video/mp4', progress, result, {}), 5000);
  assert.match(video.error?.message ?? 'no error', blockError, name);
  assert.equal(log.length, 4 * perTry, `${name}: no requests after the failure`);
  assert.deepEqual(engine.getState(block), { type: 'Error', errorType: 'FileFetch' }, name);
  return { engine, block, log, uri };
}

test('an HTTP video whose first answer fails is asked for four times, then its exports reject with its error',
  { timeout: 120000 }, async (t) => {
    await Promise.all(firstAnswers.map((row) => failsAfterFourTries(t, row)));
  });

test('an HTTP audio file whose first answer fails is asked for four times as well', { timeout: 60000 }, async (t) => {
  await failsAfterFourTries(t, firstAnswers[2], 'audio');
});

test('a forced load asks a failed HTTP video again, four times', { timeout: 60000 }, async (t) => {
  const { engine, block, log, uri } = await failsAfterFourTries(t, firstAnswers[0]);
  const forced = await outcomeOf(engine, engine.forceLoadAVResource(block), 20000);
  assert.equal(forced, `[HTTP status 404] Failed to load resource ${uri}.\n`);
  assert.equal(log.length, 8);
  await idle(engine, 600);
  assert.equal(log.length, 8, 'no requests after the second failure');
  assert.deepEqual(engine.getState(block), { type: 'Error', errorType: 'FileFetch' });
});

test('a failed fetch says why: the HTTP status, the time-out and its length, a refused connection, a missing file, a file outside the allowed folders',
  { timeout: 60000 }, async (t) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fetch-failures-'));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    const { url } = await failingServer(t, (request, response) => {
      if (request.url === '/silent.png') return;  // never answers
      response.writeHead(request.url === '/gone.png' ? 410 : 404).end();
    });
    // A port nothing listens on.
    const closed = await new Promise((resolve) => {
      const probe = net.createServer().listen(0, '127.0.0.1', () => {
        const { port } = probe.address();
        probe.close(() => resolve(port));
      });
    });
    const engine = engineFor(t, dir);
    const { page } = pageOfSize(engine, [64, 16]);
    const cases = [
      [url('/missing.png'), 'HTTP status 404'],
      [url('/gone.png'), 'HTTP status 410'],
      [url('/silent.png'), 'timed out: under 1024 bytes a second for 3 s'],
      [`http://127.0.0.1:${closed}/refused.png`, 'the connection was refused'],
      [`file://${dir}/missing.png`, 'No such file or directory'],
      ['file:///etc/hostname', 'outside the folders the engine may read ("basePath" and "web/localFileDirectories")'],
      ['gopher://example.test/a.png', 'no loader reads "gopher" URIs'],
    ];
    const outcomes = await Promise.all(cases.map(async ([uri], i) => {
      const fill = engine.createFill('image');
      engine.setString(fill, 'fill/image/imageFileURI', uri);
      const graphic = addGraphic(engine, page, 'rect', [i * 8, 0, 8, 8], fill);
      return outcomeOf(engine, engine.exportToBuffer(graphic, 'image/png'), 20000);
    }));
    cases.forEach(([uri, reason], i) => {
      assert.ok(outcomes[i].endsWith(`having an error: FILE_FETCH_FAILED: ${reason} (${uri})\n`), outcomes[i]);
    });
  });

// A sound block given no file yet fails its page's exports, saying why.
test('a sound block without a file URI fails its page\'s exports saying that its URI names no file', async (t) => {
  const engine = engineFor(t);
  const { page } = pageOfSize(engine, [16, 16]);
  for (const uri of [undefined, '', ' \t']) {
    const audio = engine.create('audio');
    if (uri !== undefined) engine.setString(audio, 'audio/fileURI', uri);
    engine.appendChild(page, audio);
    for (const mime of ['image/png', 'application/pdf']) {
      const outcome = await outcomeOf(engine, engine.exportToBuffer(page, mime), 20000);
      const named = uri ? ` (${uri})` : '';
      assert.equal(outcome,
        `The export was cancelled due to block ${audio} having an error: FILE_FETCH_FAILED: the URI names no file${named}\n`,
        `${JSON.stringify(uri)} as ${mime}`);
    }
    engine.destroy(audio);
  }
});
