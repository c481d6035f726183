// MP4 files whose sample tables cannot describe them fail as they load, and
// a frame that the decoder never delivers fails its requests instead of
// keeping them waiting.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine, fileURI, outcomeOf, videoPage } = require('./media_engine.js');
const { dir, greyVideo } = require('./media_files.js');
const { twoTrackVideo, topLevelBoxes } = require('./media_blocks_files.js');

// Where the sample-to-chunk and chunk-offset tables of the first track (the
// video) begin: the offsets of their entry counts.
function firstTables(bytes) {
  return { stsc: bytes.indexOf('stsc') + 8, stco: bytes.indexOf('stco') + 8 };
}

// twoTrackVideo with `change(bytes, tables)` applied, written as `name`.
function corrupted(name, change) {
  const bytes = Buffer.from(fs.readFileSync(twoTrackVideo()));
  const tables = firstTables(bytes);
  assert.ok(bytes.readUInt32BE(tables.stsc) >= 2 && bytes.readUInt32BE(tables.stco) >= 3, 'an interleaved video track');
  change(bytes, tables);
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

test('sample tables that cannot describe the file fail the video as it loads', { timeout: 120000 }, async (t) => {
  // Entry k of the sample-to-chunk table: first chunk, samples per chunk,
  // description index, 12 bytes each after the count.
  const run = (tables, k, field) => tables.stsc + 4 + 12 * k + 4 * field;
  const cases = {
    'samples per chunk 0xFFFFFFFF': (b, s) => b.writeUInt32BE(0xFFFFFFFF, run(s, 0, 1)),
    'samples per chunk beyond the 30 samples': (b, s) => b.writeUInt32BE(31, run(s, 0, 1)),
    'no samples per chunk': (b, s) => b.writeUInt32BE(0, run(s, 1, 1)),
    'a run starting past the last chunk': (b, s) => b.writeUInt32BE(99, run(s, 1, 0)),
    'a chunk past the end of the file': (b, s) => b.writeUInt32BE(b.length + 10, s.stco + 8),
    'a chunk whose samples run into the next': (b, s) => b.writeUInt32BE(b.readUInt32BE(s.stco + 4) + 1, s.stco + 8),
  };
  for (const [name, change] of Object.entries(cases)) {
    const engine = cpuEngine(t);
    const { page, fill } = videoPage(engine, fileURI(corrupted(`${name.replaceAll(' ', '-')}.mp4`, change)));
    for (const time of [0, 0.5]) {
      engine.setPlaybackTime(page, time);
      const outcome = await outcomeOf(engine, engine.exportToBuffer(page, 'application/octet-stream'), 20000);
      assert.match(outcome, /cancelled due to block \d+ having an error: VIDEO_DECODING_UNSUPPORTED/, `${name} at ${time} s`);
    }
    assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'VideoDecoding' }, name);
  }
});

test('frames the decoder never delivers fail the export and the thumbnails instead of waiting', { timeout: 120000 }, async (t) => {
  // greyVideo with the bytes of its second and third groups of pictures
  // (samples 10 to 29) replaced by noise: the index is sound and the first
  // frames decode, the later ones never come.
  const bytes = Buffer.from(fs.readFileSync(greyVideo()));
  const mdat = topLevelBoxes(bytes).find((box) => box.type === 'mdat');
  const stsz = bytes.indexOf('stsz');
  let from = mdat.start + mdat.header;
  for (let i = 0; i < 10; i++) from += bytes.readUInt32BE(stsz + 16 + 4 * i);
  let seed = 7;
  for (let i = from; i < mdat.start + mdat.size; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    bytes[i] = seed >>> 24;
  }
  const file = path.join(dir, 'grey-noise.mp4');
  fs.writeFileSync(file, bytes);

  const engine = cpuEngine(t);
  const { page, fill } = videoPage(engine, fileURI(file));
  engine.setPlaybackTime(page, 0.8);
  const outcome = await outcomeOf(engine, engine.exportToBuffer(page, 'application/octet-stream'), 30000);
  assert.match(outcome, /cancelled due to block \d+ having an error: VIDEO_DECODING_UNSUPPORTED/);
  assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'VideoDecoding' });

  const other = cpuEngine(t);
  const lone = other.createFill('video');
  other.setString(lone, 'fill/video/fileURI', fileURI(file));
  const calls = [];
  other.generateVideoThumbnailSequence(lone, 16, 0.5, 0.9, 2, (error, frame) => calls.push(error ? error.message : frame));
  for (const start = Date.now(); calls.length === 0 && Date.now() - start < 30000;) {
    other.update();
    await new Promise((resolve) => setImmediate(resolve));
  }
  assert.equal(calls.length, 1, 'the sequence ends with its error');
  assert.match(calls[0], /Fatal video decoding error: the stream ended without the frame at 0.\d+ s/);
});
