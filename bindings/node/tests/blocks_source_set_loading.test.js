// Adding image and video files to a fill's source set from JavaScript: a
// promise that settles once the file has been measured and stored.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { mod, cpuEngine } = require('./support.js');
const { pngChunk } = require('./image_files.js');

// An opaque grey 8-bit RGB PNG of the given size.
function png(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  const rows = Buffer.alloc((width * 3 + 1) * height, 0x80);
  for (let y = 0; y < height; ++y) rows[y * (width * 3 + 1)] = 0; // filter: none
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    pngChunk('IHDR', header), pngChunk('IDAT', zlib.deflateSync(rows)), pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

// Files in a temporary folder, removed when the test ends, and an engine
// allowed to read that folder; returns the engine and the file URIs by name.
function engineWithFiles(t, contents) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-sources-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const uris = {};
  for (const [name, bytes] of Object.entries(contents)) {
    fs.writeFileSync(path.join(folder, name), bytes);
    uris[name] = `file://${path.join(folder, name)}`;
  }
  const engine = mod.createEngine(folder, 'cpu');
  t.after(() => engine.dispose());
  return { engine, uris };
}

// Keeps the engine updating until the promise settles.
async function settle(engine, promise) {
  let outcome;
  promise.then((value) => { outcome = { value }; }, (error) => { outcome = { error }; });
  for (let i = 0; i < 400 && !outcome; ++i) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  return promise;
}

test('an image file is measured and added; one of the same width replaces it', async (t) => {
  const { engine, uris } = engineWithFiles(t, { 'wide.png': png(48, 20), 'narrow.png': png(12, 30), 'again.png': png(48, 5) });
  const fill = engine.createFill('image');
  const key = 'fill/image/sourceSet';

  const pending = engine.addImageFileURIToSourceSet(fill, key, uris['wide.png']);
  assert.ok(pending instanceof Promise);
  assert.equal(await settle(engine, pending), undefined);
  await settle(engine, engine.addImageFileURIToSourceSet(fill, key, uris['narrow.png']));
  assert.deepEqual(engine.getSourceSet(fill, key), [
    { uri: uris['wide.png'], width: 48, height: 20 },
    { uri: uris['narrow.png'], width: 12, height: 30 },
  ]);
  await settle(engine, engine.addImageFileURIToSourceSet(fill, key, uris['again.png']));
  assert.deepEqual(engine.getSourceSet(fill, key).map((s) => [s.uri, s.height]),
    [[uris['again.png'], 5], [uris['narrow.png'], 30]]);
});

test('every refusal rejects the promise with the engine text and leaves the set alone', async (t) => {
  const { engine, uris } = engineWithFiles(t, { 'kept.png': png(10, 10), 'broken.png': Buffer.from('not a png at all') });
  const fill = engine.createFill('image');
  await settle(engine, engine.addImageFileURIToSourceSet(fill, 'fill/image/sourceSet', uris['kept.png']));
  const video = engine.createFill('video');
  const dead = engine.createFill('image');
  engine.destroy(dead);

  const cases = [
    ['an image that does not decode', 'addImageFileURIToSourceSet', fill, 'fill/image/sourceSet', uris['broken.png'],
      `[Unknown image format (${uris['broken.png']})] Failed to load image.`],
    ['a missing file', 'addImageFileURIToSourceSet', fill, 'fill/image/sourceSet', `${uris['kept.png']}.gone`,
      `[No such file or directory (${uris['kept.png']}.gone)] Failed to load image.`],
    ['a key of another kind', 'addImageFileURIToSourceSet', fill, 'fill/image/imageFileURI', uris['kept.png'],
      'Incorrect function used, expected getString.'],
    ['a dead block', 'addImageFileURIToSourceSet', dead, 'fill/image/sourceSet', uris['kept.png'],
      null], // as getSourceSet answers for that block
    ['an image for a video fill', 'addImageFileURIToSourceSet', video, 'fill/video/sourceSet', uris['kept.png'],
      'The block does not have an image fill property.'],
    ['an image as a video', 'addVideoFileURIToSourceSet', video, 'fill/video/sourceSet', uris['kept.png'],
      'Failed to load video.'],
  ];
  for (const [what, method, block, key, uri, given] of cases) {
    let message = given;
    if (message === null) {
      assert.throws(() => engine.getSourceSet(block, key), (error) => { message = error.message.slice(0, -1); return true; });
    }
    let pending;
    assert.doesNotThrow(() => { pending = engine[method](block, key, uri); }, what);
    await assert.rejects(settle(engine, pending),
      (error) => error instanceof Error && error.message === `${message}\n`, what);
  }
  assert.deepEqual(engine.getSourceSet(fill, 'fill/image/sourceSet'), [{ uri: uris['kept.png'], width: 10, height: 10 }]);
  assert.equal(engine.getSourceSet(video, 'fill/video/sourceSet').length, 0);
});

test('an unknown key rejects with the message getSourceSet throws', async (t) => {
  const engine = cpuEngine(t);
  const fill = engine.createFill('image');
  let thrown;
  try { engine.getSourceSet(fill, 'fill/image/sources'); } catch (error) { thrown = error.message; }
  assert.equal(typeof thrown, 'string');
  await assert.rejects(engine.addImageFileURIToSourceSet(fill, 'fill/image/sources', 'file:///x.png'),
    (error) => error.message === thrown);
});
