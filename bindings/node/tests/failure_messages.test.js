// Every message the host reads about a media file that failed gives the
// reason and the URI, and nothing of the engine's insides: no C++
// signature, source file or line.
'use strict';
// The fetch time-outs of this process are a fifteenth of the engine's.
process.env.QOR_TEST_FETCH_TIME_DIVISOR = '15';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { mod } = require('./support.js');
const { mediaPage, outcomeOf, videoPage } = require('./media_engine.js');
const { dir } = require('./media_files.js');
const { secondsVideo, streamServer } = require('./media_stream_files.js');

function engineFor(t) {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  return engine;
}

// Keeps frames running until `done()` holds or `limitMs` passes.
async function until(engine, done, limitMs) {
  for (const start = Date.now(); !done() && Date.now() - start < limitMs;) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
}

// The first error a thumbnail sequence of the fill hands its callback.
async function sequenceError(engine, fill, from, to) {
  const errors = [];
  engine.generateVideoThumbnailSequence(fill, 16, from, to, 2, (error) => { if (error) errors.push(error.message); });
  await until(engine, () => errors.length > 0, 20000);
  return errors[0] ?? 'no error';
}

// A server that answers /cut-<name> with the start of a whole answer and
// then drops the connection, and everything else with 404.
async function failingServer(t) {
  const server = http.createServer((request, response) => {
    if (request.url.startsWith('/cut-')) {
      response.writeHead(200, { 'Content-Length': '1000' });
      response.write(Buffer.alloc(10));
      setImmediate(() => response.socket.destroy());
      return;
    }
    response.writeHead(404).end('missing');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  return (route) => `http://127.0.0.1:${server.address().port}${route}`;
}

// The messages of every way the host meets a failed file: [what, message].
async function messagesOf(engine, uri, kind) {
  const { page, block } = mediaPage(engine, uri, kind);
  const messages = [];
  const add = async (what, promise) => messages.push([what, await outcomeOf(engine, promise, 20000)]);
  await add('forced load', engine.forceLoadAVResource(block));
  await add('export', engine.exportToBuffer(page, 'image/png'));
  if (kind === 'video') {
    await add('thumbnail', engine.getVideoFillThumbnail(block, 16));
    await add('atlas', engine.getVideoFillThumbnailAtlas(block, 1, 2, 16));
  }
  return messages;
}

function assertPlain(name, message, reason, uri) {
  assert.notEqual(message, 'resolved', name);
  assert.notEqual(message, 'pending', name);
  assert.ok(message.includes(reason), `${name}: the reason "${reason}" in ${JSON.stringify(message)}`);
  assert.ok(message.includes(uri), `${name}: the URI in ${JSON.stringify(message)}`);
  for (const inside of ['Function:', 'File:', 'Line:', 'qor::', '.cpp']) {
    assert.ok(!message.includes(inside), `${name}: "${inside}" in ${JSON.stringify(message)}`);
  }
}

test('the messages of a failed file give the reason and the URI and nothing of the engine\'s insides',
  { timeout: 120000 }, async (t) => {
    const url = await failingServer(t);
    const cases = [
      ['an HTTP 404 video', url('/a.mp4'), 'video', 'HTTP status 404'],
      ['an HTTP 404 sound', url('/a.m4a'), 'audio', 'HTTP status 404'],
      ['a video whose first answer is cut short', url('/cut-a.mp4'), 'video', 'the answer broke off'],
      ['a sound whose first answer is cut short', url('/cut-a.m4a'), 'audio', 'the answer broke off'],
      ['a video outside the base path', 'file:///etc/hostname', 'video', 'outside the folders the engine may read'],
      ['a sound outside the base path', 'file:///etc/hostname', 'audio', 'outside the folders the engine may read'],
    ];
    for (const [name, uri, kind, reason] of cases) {
      const engine = engineFor(t);
      for (const [what, message] of await messagesOf(engine, uri, kind)) {
        assertPlain(`${name}, ${what}`, message, reason, uri);
      }
    }
  });

test('a stream whose later ranges fail says so with the URI in its thumbnails and exports', { timeout: 120000 },
  async (t) => {
    let honest = true;
    const server = await streamServer(secondsVideo(), {
      answer: (index, first, last, response, bytes) => {
        if (honest) return false;
        response.writeHead(416, { 'Content-Range': `bytes */${bytes.length}` });
        response.end();
        return true;
      },
    });
    t.after(() => server.close());
    const engine = engineFor(t);
    const { page, fill } = videoPage(engine, server.url, [192, 108]);
    assert.equal(await outcomeOf(engine, engine.exportToBuffer(page, 'image/png'), 30000), 'resolved');
    honest = false;
    const reason = 'Failed to fetch range after max retries: HTTP status 416';
    assertPlain('the thumbnails', await sequenceError(engine, fill, 20, 40), reason, server.url);
    engine.setPlaybackTime(page, 20);
    const later = await outcomeOf(engine, engine.exportToBuffer(page, 'image/png'), 20000);
    assertPlain('the export', later, reason, server.url);
    assertPlain('a thumbnail', await outcomeOf(engine, engine.getVideoFillThumbnail(fill, 16), 20000), reason,
      server.url);
  });
