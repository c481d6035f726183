// A video fill read by byte ranges over HTTP plays while it streams: its
// first frame shows once the index and the first frames' bytes are in, a
// jump fetches the bytes around its time first, an export waits only for
// its frame's bytes, its audio is copied and a scene archive holds its bytes
// while it still arrives; and a stream whose answers go bad fails the fill,
// its exports and its thumbnails after a bounded number of requests.
//
// Test seconds: 15
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const { cpuEngine, nextFrame, outcomeOf, runMediaExport, videoPage } = require('./media_engine.js');
const { pixelView } = require('./image_files.js');
const { readZipEntries } = require('./zip_files.js');
const { secondsVideo, secondShown, frameBytes, streamServer, fps } = require('./media_stream_files.js');

const [width, height] = [192, 108];

// The second the exported page shows (the video fills it).
function shownSecond(raw) {
  const view = pixelView(width, height, raw);
  let left = 0, right = 0, n = 0;
  for (let y = 20; y < 88; y++) {
    for (let x = 20; x < 76; x++, n++) {
      left += view.at(x, y)[0];
      right += view.at(x + 96, y)[0];
    }
  }
  return secondShown(left / n, right / n);
}

async function streamedPage(t, options) {
  const server = await streamServer(secondsVideo(), options);
  t.after(() => server.close());
  const engine = cpuEngine(t);
  return { server, engine, ...videoPage(engine, server.url, [width, height]) };
}

// The export of the page at `time`: { outcome, second, sent } with the share
// of the file the server had sent when it settled.
async function exportAt(engine, server, page, time, limitMs = 30000) {
  engine.setPlaybackTime(page, time);
  let raw;
  const promise = engine.exportToBuffer(page, 'application/octet-stream');
  promise.then((bytes) => { raw = bytes; }, () => {});
  const outcome = await outcomeOf(engine, promise, limitMs);
  await new Promise((resolve) => setImmediate(resolve));
  return { outcome, second: raw ? shownSecond(raw) : undefined, sent: server.sent() / server.size };
}

async function until(engine, done, limitMs) {
  for (const start = Date.now(); !done() && Date.now() - start < limitMs;) {
    engine.update();
    await nextFrame();
  }
  return done();
}

test('a streamed video shows its first frame, then the frame a jump asks for, long before its last bytes', { timeout: 120000 }, async (t) => {
  const { server, engine, page, fill } = await streamedPage(t, { bytesPerSecond: 8e6 });
  const first = await exportAt(engine, server, page, 0);
  assert.equal(first.outcome, 'resolved');
  assert.equal(first.second, 0);
  assert.ok(first.sent < 0.2, `first frame after ${(first.sent * 100).toFixed(1)} % of the bytes`);
  assert.ok(engine.unstable_isAVResourceLoaded(fill));
  near(engine.getAVResourceTotalDuration(fill), 60.03, 0.05);
  for (const entry of server.log) assert.ok(!entry.whole, 'no whole download');

  // The jump to 30.5 s asks for the bytes of the frames from the keyframe at
  // 30 s before anything else, and shows that frame.
  const bytes = fs.readFileSync(secondsVideo());
  const [keyframe] = frameBytes(bytes, 30 * fps);
  const [, wanted] = frameBytes(bytes, 30.5 * fps);
  const before = server.log.length;
  const jump = await exportAt(engine, server, page, 30.5);
  assert.equal(jump.outcome, 'resolved');
  assert.equal(jump.second, 30);
  // Reads that were on their way when the jump came may still be logged
  // first: the running download's next piece (it goes on where an earlier
  // read ended) and the bytes the decoder asked for while it still played
  // from 0 s (they lie wholly before the jump's window). Neither is asked for
  // by the jump.
  const ends = new Set(server.log.slice(0, before).map((entry) => entry.last + 1));
  const next = server.log.slice(before).find((entry) => {
    if (!ends.has(entry.first) && entry.last >= keyframe - (1 << 20)) return true;
    ends.add(entry.last + 1);
    return false;
  });
  assert.ok(next, 'a request after the jump');
  assert.ok(next.first <= keyframe && keyframe - next.first < 1 << 20 && next.last >= wanted - 1,
    `first request after the jump: ${next.first}-${next.last}, frames ${keyframe}-${wanted}`);
  assert.ok(jump.sent < 0.5, `frame at 30.5 s after ${(jump.sent * 100).toFixed(1)} % of the bytes`);

  // Backwards to a frame whose bytes are there already.
  const back = await exportAt(engine, server, page, 0.2);
  assert.deepEqual([back.outcome, back.second], ['resolved', 0]);
});

test('an export at a time waits only for the bytes of its frame', { timeout: 120000 }, async (t) => {
  const { server, engine, page, fill } = await streamedPage(t, { bytesPerSecond: 8e6 });
  // Once the index is in, the page is as long as the video.
  assert.ok(await until(engine, () => engine.unstable_isAVResourceLoaded(fill), 30000));
  const shown = await exportAt(engine, server, page, 45.2);
  assert.deepEqual([shown.outcome, shown.second], ['resolved', 45]);
  assert.ok(shown.sent < 0.3, `frame at 45.2 s after ${(shown.sent * 100).toFixed(1)} % of the bytes`);
  // Nothing between the first frames and the keyframe at 44 s was asked for.
  const bytes = fs.readFileSync(secondsVideo());
  const [, early] = frameBytes(bytes, 2 * fps);
  const [late] = frameBytes(bytes, 44 * fps);
  const between = server.log.filter((entry) => entry.first > early + (2 << 20) && entry.last < late - (1 << 20));
  assert.deepEqual(between, [], 'no request for the bytes in between');
});

test('the audio of a streaming video is copied and a scene archive holds its bytes', { timeout: 120000 }, async (t) => {
  const { server, engine, scene, page, fill } = await streamedPage(t, { bytesPerSecond: 16e6 });
  assert.equal((await exportAt(engine, server, page, 0)).outcome, 'resolved');
  assert.ok(server.sent() < server.size / 2, 'still streaming');

  const audio = engine.createAudioFromVideo(fill, 0);
  near(engine.getDuration(audio), 60.03, 0.05);
  const archived = engine.saveSceneToArchive(scene);
  let archive;
  archived.then((bytes) => { archive = bytes; }, () => {});
  assert.equal(await outcomeOf(engine, archived, 60000), 'resolved');
  await new Promise((resolve) => setImmediate(resolve));
  const file = fs.readFileSync(secondsVideo());
  const entries = readZipEntries(archive).filter((entry) => entry.name.endsWith('.mp4'));
  assert.equal(entries.length, 1, 'the video has its entry');
  assert.ok(entries[0].data.equals(file), 'the entry holds the video\'s bytes');

  const uri = engine.getString(audio, 'audio/fileURI');
  assert.ok(await until(engine, () => engine.getBufferLength(uri) > 0, 30000), 'the audio file arrives');
  const m4a = Buffer.from(engine.getBufferData(uri, 0, engine.getBufferLength(uri)));
  assert.equal(m4a.toString('latin1', 4, 8), 'ftyp');
  // 60 s of AAC at 128 kbit/s.
  assert.ok(m4a.length > 900000 && m4a.length < 1100000, `${m4a.length} bytes`);
  assert.ok(await until(engine, () => engine.unstable_isAVResourceLoaded(audio), 10000));
  near(engine.getAVResourceTotalDuration(audio), 60.03, 0.05);
});

test('the sound of a streaming video is mixed from the ranges it needs', { timeout: 120000 }, async (t) => {
  const { server, engine, page, fill } = await streamedPage(t, { bytesPerSecond: 16e6 });
  assert.ok(await until(engine, () => engine.unstable_isAVResourceLoaded(fill), 30000));
  const { error, data } = await runMediaExport(engine, (progress, done) =>
    engine.exportAudioToBuffer(page, 20, 1, 'audio/wav', progress, done, {}));
  assert.equal(error, null);
  assert.ok(server.sent() < 0.75 * server.size, `${(100 * server.sent() / server.size).toFixed(1)} % sent`);
  // The 440 Hz tone of the video's track (a sine of amplitude 0.8).
  const wav = Buffer.from(data);
  const at = wav.indexOf('data') + 8;
  let sum = 0;
  const samples = (wav.length - at) / 4;
  for (let i = 0; i < samples; i++) sum += wav.readFloatLE(at + 4 * i) ** 2;
  const rms = Math.sqrt(sum / samples);
  assert.ok(rms > 0.4 && rms < 0.7, `level ${rms}`);
});

function near(actual, expected, tolerance) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${actual} against ${expected}`);
}

test('a stream whose later answers go bad fails the fill, its exports and its thumbnails, after few requests', { timeout: 240000 }, async (t) => {
  const range = (response, first, last, size, body) => {
    response.writeHead(206, { 'Content-Range': `bytes ${first}-${last}/${size}`, 'Content-Length': body.length });
    response.end(body);
  };
  const badAnswers = {
    'a Content-Range naming other bytes': (response, first, last, bytes) => {
      response.writeHead(206, { 'Content-Range': `bytes ${first + 10}-${last + 10}/${bytes.length}`,
        'Content-Length': last - first + 1 });
      response.end(bytes.subarray(first + 10, last + 11));
    },
    'a body shorter than its Content-Range': (response, first, last, bytes) => {
      response.writeHead(206, { 'Content-Range': `bytes ${first}-${last}/${bytes.length}`,
        'Content-Length': (last - first + 1) >> 1 });
      response.end(bytes.subarray(first, first + ((last - first + 1) >> 1)));
    },
    '416 for bytes inside the file': (response, first, last, bytes) => {
      response.writeHead(416, { 'Content-Range': `bytes */${bytes.length}` });
      response.end();
    },
    'noise under honest headers': (response, first, last, bytes) =>
      range(response, first, last, bytes.length, crypto.randomBytes(last - first + 1)),
    'bytes from elsewhere under honest headers': (response, first, last, bytes) =>
      range(response, first, last, bytes.length, bytes.subarray(first + 4096, last + 4097)),
    'a stall, then the connection drops': (response) => { setTimeout(() => response.destroy(), 300); },
  };
  for (const [name, bad] of Object.entries(badAnswers)) {
    let honest = true;
    const { server, engine, page, fill } = await streamedPage(t, {
      answer: (index, first, last, response, bytes) => {
        if (honest) return false;
        bad(response, first, last, bytes);
        return true;
      },
    });
    assert.deepEqual((await exportAt(engine, server, page, 0)).outcome === 'resolved', true, name);
    honest = false;
    const before = server.log.length;
    const calls = [];
    engine.generateVideoThumbnailSequence(fill, 16, 20, 40, 2, (error, frame) => calls.push(error ? 'error' : frame));
    const later = await exportAt(engine, server, page, 20, 20000);
    assert.match(later.outcome, /cancelled due to block \d+ having an error: (FILE_FETCH_FAILED|VIDEO_DECODING_UNSUPPORTED)/, name);
    assert.equal(engine.getState(fill).type, 'Error', name);
    assert.ok(await until(engine, () => calls.includes('error'), 10000), `${name}: the thumbnails end with an error`);
    // The failing ranges were asked for four times each at most, and
    // nothing is asked for any more.
    const asked = server.log.length - before;
    assert.ok(asked <= 16, `${name}: ${asked} requests`);
    await until(engine, () => false, 600);
    assert.equal(server.log.length - before, asked, `${name}: no requests after the failure`);
  }
});
