// Thumbnail sequences, waveforms, video fill thumbnails and page atlases:
// sizes, frame counts and values, refusals through the callback, a video
// whose decoding fails part way, the request queue moving on after an
// error, cancellation, and requests that end when their fill goes away or
// changes its video.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine, fileURI, settle, timedPage, videoPage } = require('./media_engine.js');
const { dir, greyVideo, greyLevel, profileChangingVideo, animatedGif, animatedPng, lottie, write } = require('./media_files.js');
const { pageOfSize, addGraphic, colorFill } = require('./blocks_support.js');
const { jpegSize } = require('./image_files.js');

// Runs update() until `done()` holds (or the limit passes).
async function pumpUntil(engine, done, limitMs = 30000) {
  for (const start = Date.now(); !done() && Date.now() - start < limitMs;) {
    engine.update();
    await new Promise((resolve) => setImmediate(resolve));
  }
}

// Every call of a sequence callback, as { error } or the value.
function collector() {
  const calls = [];
  const callback = (error, value) => calls.push(error ? { error: error.message } : value);
  return { calls, callback };
}

// A stereo 16-bit WAV at 8000 Hz: one second of silence, then one second
// of a square wave at half scale on the left and a quarter on the right.
function stepWav() {
  const file = path.join(dir, 'step.wav');
  const rate = 8000, frames = 2 * rate;
  const b = Buffer.alloc(44 + frames * 4);
  b.write('RIFF', 0); b.writeUInt32LE(36 + frames * 4, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(2, 22); b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 4, 28); b.writeUInt16LE(4, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36); b.writeUInt32LE(frames * 4, 40);
  for (let i = rate; i < frames; i++) {
    const sign = (i % 2) ? 1 : -1;
    b.writeInt16LE(sign * 16384, 44 + i * 4); b.writeInt16LE(sign * 8192, 46 + i * 4);
  }
  fs.writeFileSync(file, b);
  return file;
}

const level = (x) => (20 * Math.log10(x) + 50) / 50;

function audioBlock(engine, file, page = timedPage(engine, [100, 100], 2)) {
  const audio = engine.create('audio');
  engine.setString(audio, 'audio/fileURI', fileURI(file));
  engine.appendChild(page, audio);
  return audio;
}

test('a video fill gives the requested frames at the height asked, evenly spaced', async (t) => {
  const engine = cpuEngine(t);
  const { fill } = videoPage(engine, fileURI(greyVideo()));
  const { calls, callback } = collector();
  const handle = engine.generateVideoThumbnailSequence(fill, 32, 0, 29 / 30, 3, callback);
  assert.ok(handle > 0);
  await pumpUntil(engine, () => calls.length >= 3);
  assert.deepEqual(calls.map((c) => [c.frameIndex, c.width, c.height, c.data.length]),
    [[0, 32, 32, 4096], [1, 32, 32, 4096], [2, 32, 32, 4096]]);
  // Frames 0, 14.5 and 29 of the grey ramp: each brighter than the last.
  const centre = calls.map((c) => c.data[(16 * 32 + 16) * 4]);
  assert.ok(Math.abs(centre[0] - greyLevel(0)) <= 6 && Math.abs(centre[2] - greyLevel(29)) <= 6, `${centre}`);
  assert.ok(centre[0] < centre[1] && centre[1] < centre[2], `${centre}`);
  assert.equal(calls[0].data[(16 * 32 + 16) * 4 + 3], 255);
});

test('a frame sequence whose later frames cannot be decoded ends with the error and fails the fill and the file', async (t) => {
  const engine = cpuEngine(t);
  // The fill is on no block, so only the sequence decodes it.
  const uri = fileURI(profileChangingVideo());
  const fill = engine.createFill('video');
  engine.setString(fill, 'fill/video/fileURI', uri);
  const { calls, callback } = collector();
  assert.ok(engine.generateVideoThumbnailSequence(fill, 16, 0, 29 / 30, 2, callback) > 0);
  await pumpUntil(engine, () => calls.length >= 2);
  assert.equal(calls.length, 2);
  assert.equal(calls[0].frameIndex, 0);
  assert.ok(Math.abs(calls[0].data[(8 * 16 + 8) * 4] - greyLevel(0)) <= 6);
  assert.match(calls[1].error, /Internal data stream error/);
  assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'VideoDecoding' });
  await assert.rejects(settle(engine, engine.getResourceData(uri)), { message: `Resource not found: ${uri}\n` });
});

test('GIF, animated PNG and Lottie fills give their frames at the times asked', async (t) => {
  const engine = cpuEngine(t);
  const [red, green, blue] = [[255, 0, 0], [0, 255, 0], [0, 0, 255]];
  const cases = [
    ['frames.gif', animatedGif(8, 8, [0, 1, 2], [red, green, blue, [0, 0, 0]]), 0.2, [red, green, blue]],
    ['frames.png', animatedPng(8, 8, [[...red, 255], [...green, 255], [...blue, 255]]), 0.2, [red, green, blue]],
    ['frames.json', lottie(8), 2.5, [red, blue]],
  ];
  for (const [name, bytes, end, colours] of cases) {
    const { fill } = videoPage(engine, fileURI(write(name, bytes)), [8, 8]);
    const { calls, callback } = collector();
    engine.generateVideoThumbnailSequence(fill, 8, name.endsWith('json') ? 0.5 : 0, end, colours.length, callback);
    await pumpUntil(engine, () => calls.length >= colours.length);
    assert.deepEqual(calls.map((c) => [c.frameIndex, c.width, c.height]), colours.map((_, i) => [i, 8, 8]), name);
    const centres = calls.map((c) => [...c.data.subarray((4 * 8 + 4) * 4, (4 * 8 + 4) * 4 + 3)]);
    centres.forEach((got, i) => assert.ok(got.every((v, k) => Math.abs(v - colours[i][k]) <= 8), `${name} ${i}: ${got}`));
    assert.deepEqual(jpegSize(await settle(engine, engine.getVideoFillThumbnail(fill, 8))), { width: 8, height: 8 });
  }
});

test('a video fill sequence does not hold up the sequences queued behind it', async (t) => {
  const engine = cpuEngine(t);
  const { page, fill } = videoPage(engine, fileURI(greyVideo()));
  const square = addGraphic(engine, page, 'rect', [0, 0, 10, 10], colorFill(engine, [1, 0, 0, 1]));
  await settle(engine, engine.forceLoadAVResource(fill));
  const order = [];
  engine.generateVideoThumbnailSequence(fill, 8, 0, 1, 24, (error) => order.push(error ? 'error' : 'fill'));
  engine.generateVideoThumbnailSequence(square, 8, 0, 1, 1, (error) => order.push(error ? 'error' : 'square'));
  await pumpUntil(engine, () => order.length >= 25);
  assert.equal(order.length, 25);
  assert.ok(order.indexOf('square') < order.lastIndexOf('fill'), order.join(' '));
});

test('a block without a video is drawn at the middle of each slice of the range', async (t) => {
  const engine = cpuEngine(t);
  const page = timedPage(engine, [200, 100], 4);
  const red = addGraphic(engine, page, 'rect', [0, 0, 100, 100], colorFill(engine, [1, 0, 0, 1]));
  // Shown from 2 s on only: the first thumbnail (t = 1) lacks it.
  engine.setTimeOffset(red, 2);
  engine.setDuration(red, 2);
  const { calls, callback } = collector();
  engine.generateVideoThumbnailSequence(page, 20, 0, 4, 2, callback);
  await pumpUntil(engine, () => calls.length >= 2);
  assert.deepEqual(calls.map((c) => [c.frameIndex, c.width, c.height, c.data.length]),
    [[0, 40, 20, 3200], [1, 40, 20, 3200]]);
  // The page is white: the red square shows as a missing green channel.
  const greenAt = (c) => c.data[(10 * 40 + 5) * 4 + 1];
  assert.ok(greenAt(calls[0]) > 200 && greenAt(calls[1]) < 40, `${greenAt(calls[0])} ${greenAt(calls[1])}`);
});

test('a block with a video draws the cached frame nearest to each time', async (t) => {
  const engine = cpuEngine(t);
  const { page, graphic, fill } = videoPage(engine, fileURI(greyVideo()));
  await settle(engine, engine.forceLoadAVResource(fill));
  const centre = (c) => c.data[(8 * 16 + 8) * 4];
  const { calls, callback } = collector();
  engine.generateVideoThumbnailSequence(graphic, 16, 0, 1, 4, callback);
  await pumpUntil(engine, () => calls.length >= 4);
  // The fill's own frame at a time, decoded for it.
  const frameAt = async (time) => {
    const one = collector();
    engine.generateVideoThumbnailSequence(fill, 16, time, time, 1, one.callback);
    await pumpUntil(engine, () => one.calls.length >= 1);
    return centre(one.calls[0]);
  };
  // 16 frames are cached, at the middles of sixteenths of the second; each
  // of these times is a frame away from the cached frame nearest to it.
  const times = [0.125, 0.375, 0.625, 0.875];
  const cached = [];
  const exact = [];
  for (const time of times) {
    cached.push(await frameAt((Math.trunc(time * 15 + 0.5) + 0.5) / 16));
    exact.push(await frameAt(time));
  }
  const drawn = calls.map(centre);
  assert.ok(drawn.every((v, i) => Math.abs(v - cached[i]) <= 2 && Math.abs(v - exact[i]) >= 4),
    `${drawn} against cached ${cached}, exact ${exact}`);
  assert.deepEqual(jpegSize(await settle(engine, engine.getPageThumbnailAtlas(page, 2, 1, 16))), { width: 32, height: 16 });
});

test('refused sequences return 0 and report through the callback', async (t) => {
  const engine = cpuEngine(t);
  const { page } = pageOfSize(engine, [100, 100]);
  const cases = [
    [[page, 0, 0, 1, 2], 'The height of the thumbnail must be greater than 0.'],
    [[page, 10, 0, 1, 0], 'The number of frames must be greater than 0.'],
    [[page, 10, 0.5, 0.4, 2], 'A negative time range is not allowed.'],
    [[123456, 10, 0, 1, 2], 'The block with ID 123456 is not valid. It may have been deleted, e.g., when a new scene was loaded.'],
  ];
  for (const [args, message] of cases) {
    const { calls, callback } = collector();
    assert.equal(engine.generateVideoThumbnailSequence(...args, callback), 0);
    await pumpUntil(engine, () => calls.length > 0);
    assert.deepEqual(calls, [{ error: `${message}\n` }]);
  }
  const audio = [
    [[page, 4, 0, 1, 10, 2], 'This operation is only supported for audio blocks and video fills.'],
    [[page, 0, 0, 1, 10, 2], "Can't generate thumbnail sequence with samplesPerChunk <= 0."],
  ];
  for (const [args, message] of audio) {
    const { calls, callback } = collector();
    assert.equal(engine.generateAudioThumbnailSequence(...args, callback), 0);
    await pumpUntil(engine, () => calls.length > 0);
    assert.deepEqual(calls, [{ error: `${message}\n` }]);
  }
});

test('a WAV block gives the requested waveform samples in chunks', async (t) => {
  const engine = cpuEngine(t);
  const audio = audioBlock(engine, stepWav());
  const stereo = collector();
  const mono = collector();
  const first = engine.generateAudioThumbnailSequence(audio, 4, 0, 2, 10, 2, stereo.callback);
  const second = engine.generateAudioThumbnailSequence(audio, 10, 0, 2, 10, 1, mono.callback);
  assert.equal(second, first + 1);
  await pumpUntil(engine, () => mono.calls.length >= 1);
  assert.deepEqual(stereo.calls.map((c) => [c.chunkIndex, c.samples.length]), [[0, 8], [1, 8], [2, 4]]);
  const values = stereo.calls.flatMap((c) => c.samples);
  for (let i = 0; i < 10; i++) {
    const [left, right] = i < 5 ? [0, 0] : [level(0.5), level(0.25)];
    assert.ok(Math.abs(values[2 * i] - left) < 1e-3 && Math.abs(values[2 * i + 1] - right) < 1e-3,
      `sample ${i}: ${values[2 * i]} ${values[2 * i + 1]}`);
  }
  assert.equal(mono.calls.length, 1);
  assert.ok(Math.abs(mono.calls[0].samples[9] - (level(0.5) + level(0.25)) / 2) < 1e-3);
});

test('a waveform of a video without sound fails and the queue moves on', async (t) => {
  const engine = cpuEngine(t);
  const { page, fill } = videoPage(engine, fileURI(greyVideo()));
  const silent = collector();
  const after = collector();
  engine.generateAudioThumbnailSequence(fill, 4, 0, 1, 4, 1, silent.callback);
  engine.generateAudioThumbnailSequence(audioBlock(engine, stepWav(), page), 4, 0, 1, 4, 1, after.callback);
  await pumpUntil(engine, () => after.calls.length >= 1);
  assert.deepEqual(silent.calls, [{ error: 'The video does not contain any audio tracks.\n' }]);
  assert.deepEqual(after.calls.map((c) => c.samples.length), [4]);
});

test('a waveform whose block is given another file meanwhile ends with an error', async (t) => {
  const engine = cpuEngine(t);
  const file = stepWav();
  const audio = audioBlock(engine, file);
  const { calls, callback } = collector();
  // Windows of 1000 frames: the first pass reads 10240 frames, 10 chunks.
  engine.generateAudioThumbnailSequence(audio, 1, 0, 2, 16, 1, callback);
  await pumpUntil(engine, () => calls.length >= 1);
  engine.setString(audio, 'audio/fileURI', fileURI(write('other.wav', fs.readFileSync(file))));
  await pumpUntil(engine, () => calls.some((c) => c.error) || calls.length >= 16);
  assert.ok(calls.length > 1 && calls.length < 17, `${calls.length}`);
  assert.deepEqual(calls.at(-1), { error: 'Failed to fetch audio.\n' });
});

test('a cancelled request of either kind never calls back again', async (t) => {
  const engine = cpuEngine(t);
  const page = timedPage(engine, [100, 100], 2);
  const audio = audioBlock(engine, stepWav(), page);
  const video = collector();
  const sound = collector();
  const last = collector();
  // The audio cancel method cancels a video request, and the reverse.
  engine.cancelAudioThumbnailSequenceGeneration(engine.generateVideoThumbnailSequence(page, 10, 0, 1, 4, video.callback));
  engine.cancelVideoThumbnailSequenceGeneration(engine.generateAudioThumbnailSequence(audio, 4, 0, 1, 4, 1, sound.callback));
  engine.cancelVideoThumbnailSequenceGeneration(987654);
  engine.generateVideoThumbnailSequence(page, 10, 0, 1, 1, last.callback);
  await pumpUntil(engine, () => last.calls.length >= 1);
  for (let i = 0; i < 3; i++) engine.update();
  assert.deepEqual([video.calls, sound.calls], [[], []]);
  assert.equal(last.calls[0].width, 10);
});

test('video fill thumbnails and atlases are JPEGs of the asked size', async (t) => {
  const engine = cpuEngine(t);
  const { fill, graphic } = videoPage(engine, fileURI(greyVideo()));
  const single = await settle(engine, engine.getVideoFillThumbnail(fill, 40));
  assert.deepEqual([single[0], single[1]], [0xff, 0xd8]);
  assert.deepEqual(jpegSize(single), { width: 40, height: 40 });
  const atlas = await settle(engine, engine.getVideoFillThumbnailAtlas(fill, 3, 2, 16));
  assert.deepEqual(jpegSize(atlas), { width: 48, height: 32 });
  const refusals = [
    [() => engine.getVideoFillThumbnail(graphic, 40), 'Block is not a video fill.'],
    [() => engine.getVideoFillThumbnailAtlas(fill, 0, 2, 16), 'Rows and columns must be greater than 0.'],
    // Rows × columns beyond 32 bits is no grid either.
    [() => engine.getVideoFillThumbnailAtlas(fill, 65536, 65536, 16), 'Rows and columns must be greater than 0.'],
    [() => engine.getPageThumbnailAtlas(fill, 2, 2, 16), 'Block is not a page.'],
  ];
  for (const [call, message] of refusals) {
    await assert.rejects(settle(engine, call()), { message: `${message}\n` });
  }
});

test('fill thumbnails wait for a frame request already on the fill', async (t) => {
  const engine = cpuEngine(t);
  const { fill } = videoPage(engine, fileURI(greyVideo()));
  await settle(engine, engine.forceLoadAVResource(fill));
  const order = [];
  engine.generateVideoThumbnailSequence(fill, 8, 0, 1, 12, (error, frame) => order.push(error ? 'error' : `frame ${frame.frameIndex}`));
  await pumpUntil(engine, () => order.length >= 1);
  const single = engine.getVideoFillThumbnail(fill, 8).then(() => order.push('thumbnail'));
  const atlas = engine.getVideoFillThumbnailAtlas(fill, 2, 1, 8).then(() => order.push('atlas'));
  await settle(engine, Promise.all([single, atlas]));
  assert.deepEqual(order.slice(-3), ['frame 11', 'thumbnail', 'atlas']);
});

test('a fill whose video cannot be decoded fails with the whole decoder error and is in error', async (t) => {
  const engine = cpuEngine(t);
  // A file without a video track: no decoder can be made for it. The fill
  // is on no block, so only its thumbnail request decodes it.
  const fill = engine.createFill('video');
  engine.setString(fill, 'fill/video/fileURI', fileURI(stepWav()));
  const decoderError = (error) => error.message ===
    `[${fileURI(stepWav())}] Could not create video decoder: Couldn't find video track in AVContainer.\n`;
  await assert.rejects(settle(engine, engine.getVideoFillThumbnail(fill, 16)), decoderError);
  assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'VideoDecoding' });
  await assert.rejects(settle(engine, engine.getVideoFillThumbnailAtlas(fill, 2, 1, 16)), decoderError);
});

test('a page atlas shows the page at evenly spaced times', async (t) => {
  const engine = cpuEngine(t);
  const page = timedPage(engine, [200, 100], 3);
  const red = addGraphic(engine, page, 'rect', [0, 0, 200, 100], colorFill(engine, [1, 0, 0, 1]));
  engine.setTimeOffset(red, 1);
  engine.setDuration(red, 1);
  const atlas = await settle(engine, engine.getPageThumbnailAtlas(page, 3, 1, 20));
  assert.deepEqual(jpegSize(atlas), { width: 120, height: 20 });
  // Without a cell limit, a grid too large for a thumbnail is refused by its size.
  engine.setSettingInt('thumbnails/maxFrames', 0);
  for (const [args, message] of [[[page, 2, 2, 0], 'The height of the thumbnail must be greater than 0.'],
    [[page, 40000, 40000, 10], 'Rows and columns must be greater than 0.']]) {
    await assert.rejects(settle(engine, engine.getPageThumbnailAtlas(...args)), { message: `${message}\n` });
  }
});

// A thumbnail shows the page as it stands: a block in an error state (a
// picture whose file is missing, a sound block without a file) is drawn as
// it is, where an export of the page is refused.
test('thumbnails of a page holding a failed block draw the page as it stands', async (t) => {
  const failedBlocks = {
    'an image whose file is missing': (engine, page) => {
      const fill = engine.createFill('image');
      engine.setString(fill, 'fill/image/imageFileURI', fileURI(path.join(dir, 'no-such-picture.png')));
      return addGraphic(engine, page, 'rect', [100, 0, 100, 100], fill);
    },
    'an audio block without a file': (engine, page) => {
      const audio = engine.create('audio');
      engine.appendChild(page, audio);
      return audio;
    },
  };
  for (const [what, add] of Object.entries(failedBlocks)) {
    const engine = cpuEngine(t);
    const page = timedPage(engine, [200, 100], 2);
    addGraphic(engine, page, 'rect', [0, 0, 100, 100], colorFill(engine, [1, 0, 0, 1]));
    const failed = add(engine, page);
    await assert.rejects(settle(engine, engine.exportToBuffer(page, 'image/png')),
      { message: /^The export was cancelled due to block \d+ having an error/ }, what);
    assert.equal(engine.getState(failed).type, 'Error', what);

    const { calls, callback } = collector();
    engine.generateVideoThumbnailSequence(page, 20, 0, 2, 2, callback);
    await pumpUntil(engine, () => calls.length >= 2 || calls.some((c) => c.error), 10000);
    assert.deepEqual(calls.map((c) => c.error ?? [c.frameIndex, c.width, c.height]), [[0, 40, 20], [1, 40, 20]], what);
    // The red square on the left half: no green there, white beside it.
    const greenAt = (c, x) => c.data[(10 * 40 + x) * 4 + 1];
    assert.ok(calls.every((c) => greenAt(c, 5) < 40 && greenAt(c, 30) > 200), what);
    const atlas = await settle(engine, engine.getPageThumbnailAtlas(page, 2, 1, 20), 10000);
    assert.deepEqual(jpegSize(atlas), { width: 80, height: 20 }, what);
  }
});

test('a request whose fill goes away or changes its video still ends, with an error', async (t) => {
  const engine = cpuEngine(t);
  const { fill } = videoPage(engine, fileURI(greyVideo()));
  await settle(engine, engine.forceLoadAVResource(fill));
  const changed = engine.getVideoFillThumbnailAtlas(fill, 4, 4, 8);
  const other = fileURI(path.join(dir, 'other.mp4'));
  engine.setString(fill, 'fill/video/fileURI', other);
  await assert.rejects(settle(engine, changed), { message: `[No such file or directory (${other})] Failed to fetch video.\n` });
  const second = videoPage(engine, fileURI(greyVideo()));
  await settle(engine, engine.forceLoadAVResource(second.fill));
  const { calls, callback } = collector();
  engine.generateVideoThumbnailSequence(second.fill, 8, 0, 1, 30, callback);
  await pumpUntil(engine, () => calls.length >= 1);
  const gone = engine.getVideoFillThumbnail(second.fill, 8);
  engine.destroy(second.fill);
  await assert.rejects(settle(engine, gone), { message: 'Block is not a video fill.\n' });
  await pumpUntil(engine, () => calls.some((c) => c.error));
  assert.deepEqual(calls.at(-1), { error: 'Block is not valid.\n' });
});

test('a finished sequence no longer keeps the event loop alive', () => {
  // The engine is never disposed: once both sequences have ended, nothing
  // of theirs may hold the process open.
  const script = `
    const { createEngine } = require(${JSON.stringify(path.resolve(__dirname, '../../../index.js'))});
    const engine = createEngine('', 'cpu');
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.setWidth(page, 20);
    engine.setHeight(page, 20);
    engine.appendChild(scene, page);
    let calls = 0;
    engine.generateVideoThumbnailSequence(page, 8, 0, 1, 2, () => { calls++; });
    engine.generateVideoThumbnailSequence(page, 0, 0, 1, 2, () => { calls++; });
    (function loop() {
      engine.update();
      if (calls < 3) setImmediate(loop); else console.log('ended');
    })();`;
  const { execFileSync } = require('node:child_process');
  const out = execFileSync(process.execPath, ['-e', script], { timeout: 20000, encoding: 'utf8' });
  assert.equal(out.trim(), 'ended');
});

test('waveform, sequence and atlas requests beyond their settings are refused before any work', async (t) => {
  const engine = cpuEngine(t);
  const { page, fill } = videoPage(engine, fileURI(greyVideo()));
  const audio = audioBlock(engine, stepWav(), page);
  const above = (what, value, max, setting) => `${what} ${value} is above the limit of ${max} set by "${setting}".`;
  const sequences = [
    [() => engine.generateAudioThumbnailSequence(audio, 7e7, 0, 1, 7e7, 2, sequenceCallback),
      above('The number of samples per chunk', 70000000, 1048576, 'thumbnails/maxSamplesPerChunk')],
    [() => engine.generateAudioThumbnailSequence(audio, 1e9, 0, 1, 1e9, 2, sequenceCallback),
      above('The number of samples per chunk', 1000000000, 1048576, 'thumbnails/maxSamplesPerChunk')],
    [() => engine.generateAudioThumbnailSequence(audio, 16, 0, 1, 1e9, 2, sequenceCallback),
      above('The number of samples', 1000000000, 4194304, 'thumbnails/maxWaveformSamples')],
    [() => engine.generateVideoThumbnailSequence(page, 10, 0, 1, 1e6, sequenceCallback),
      above('The number of frames', 1000000, 10000, 'thumbnails/maxFrames')],
  ];
  let calls;
  function sequenceCallback(error, value) { calls.push(error ? { error: error.message } : value); }
  for (const [request, message] of sequences) {
    calls = [];
    assert.equal(request(), 0, message);
    await pumpUntil(engine, () => calls.length > 0);
    assert.deepEqual(calls, [{ error: `${message}\n` }]);
  }
  const images = [
    [() => engine.getVideoFillThumbnailAtlas(fill, 200, 100, 16), above('The number of cells', 20000, 10000, 'thumbnails/maxFrames')],
    [() => engine.getPageThumbnailAtlas(page, 10001, 1, 16), above('The number of cells', 10001, 10000, 'thumbnails/maxFrames')],
  ];
  // A height that no whole number of pixels stands for.
  for (const height of [NaN, Infinity, -Infinity, -1, -0.5]) {
    images.push([() => engine.getVideoFillThumbnail(fill, height), 'The height of the thumbnail must be greater than 0.']);
  }
  for (const [request, message] of images) await assert.rejects(settle(engine, request()), { message: `${message}\n` });

  // Without the engine's limits a chunk still never outgrows a JavaScript
  // array: the request is withdrawn with an error instead of ending the
  // process.
  engine.setSettingInt('thumbnails/maxSamplesPerChunk', 0);
  engine.setSettingInt('thumbnails/maxWaveformSamples', 0);
  calls = [];
  assert.equal(engine.generateAudioThumbnailSequence(audio, 7e7, 0, 1, 7e7, 2, sequenceCallback), 0);
  await pumpUntil(engine, () => calls.length > 0);
  for (let i = 0; i < 3; i++) engine.update();
  assert.deepEqual(calls, [{ error: '[A chunk of 140000000 values is more than the 67108864 a JavaScript array of samples ' +
    'may hold] The result is larger than a JavaScript value holds.\n' }]);
  // Within the limits the waveform is made.
  calls = [];
  engine.generateAudioThumbnailSequence(audio, 4, 0, 2, 4, 2, sequenceCallback);
  await pumpUntil(engine, () => calls.length > 0);
  assert.deepEqual(calls.map((c) => c.samples.length), [8]);
});
