// The direct copy of a block's audio: a video fill's AAC track copied into
// an M4A file over the block's window without mixing, and an audio block's
// buffer of raw float samples wrapped into a WAV file.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine, fileURI, runMediaExport, settle, videoPage } = require('./media_engine.js');
const { twoTrackVideo, discover } = require('./media_blocks_files.js');
const { dir } = require('./media_files.js');
const { wavSamples } = require('./sound_files.js');

async function exportAudio(engine, block, mimeType, options = {}) {
  return runMediaExport(engine, (progress, result) =>
    engine.exportAudioToBuffer(block, 0, 0, mimeType, progress, result, options));
}

test('a loaded video fill exported as M4A is its track copied over the block window', async (t) => {
  const engine = cpuEngine(t);
  const { fill, graphic } = videoPage(engine, fileURI(twoTrackVideo()));
  await settle(engine, engine.forceLoadAVResource(fill));
  engine.setDuration(graphic, 0.5);
  const { error, data, progress } = await exportAudio(engine, graphic, 'audio/mp4');
  assert.equal(error, null);
  assert.deepEqual(progress, [[1, 1, 1]], 'copied, not mixed');
  const file = path.join(dir, 'copied-track.m4a');
  fs.writeFileSync(file, data);
  const { text, seconds } = discover(file);
  // Whole packets of 1024 samples at 44100 Hz cover the half second.
  assert.ok(seconds >= 0.5 && seconds < 0.5 + 2 * 1024 / 44100, `${seconds} s`);
  assert.match(text, /Channels: 2/);
  assert.match(text, /Sample rate: 44100/);
  // An audio block made from the video's second track: copied too, with
  // that track's single channel.
  const audio = engine.createAudioFromVideo(fill, 1);
  engine.appendChild(engine.getParent(graphic), audio);
  await settle(engine, engine.forceLoadAVResource(audio));
  const copy = await exportAudio(engine, audio, 'audio/mp4');
  assert.equal(copy.error, null);
  assert.deepEqual(copy.progress, [[1, 1, 1]]);
  fs.writeFileSync(file, copy.data);
  assert.match(discover(file).text, /Channels: 1/);
  // As WAV the same block goes through the mix, 10 ms at a time.
  const wav = await exportAudio(engine, graphic, 'audio/wav');
  assert.equal(wav.error, null);
  assert.deepEqual(wav.progress.at(-1), [50, 50, 50]);
});

test('raw samples in a buffer become a WAV file cut to the block duration', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createVideoScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setDuration(page, 2);
  const uri = engine.createBuffer();
  const samples = new Float32Array(48000);  // 0.5 s of stereo frames
  for (let i = 0; i < samples.length; i++) samples[i] = ((i % 200) - 100) / 400;
  engine.setBufferData(uri, 0, new Uint8Array(samples.buffer));
  const audio = engine.create('audio');
  engine.setString(audio, 'audio/fileURI', uri);
  engine.appendChild(page, audio);
  engine.setDuration(audio, 0.25);
  const { error, data, progress } = await exportAudio(engine, audio, 'audio/wav', { skipEncoding: true });
  assert.equal(error, null);
  assert.deepEqual(progress, [[0, 0, 12000], [12000, 12000, 12000]]);
  assert.deepEqual(Array.from(wavSamples(data)), Array.from(samples.subarray(0, 24000)));
});
