// Video fills: the frame of the playback time from an H.264 MP4 (decoded
// by GStreamer), a GIF, an animated PNG and a Lottie animation; the video's
// size and duration; trim and speed; files that lie about themselves,
// which fail to load without taking the process down; and a video whose
// decoding fails part way, which fails its fill and its file.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { encodePng, pixelView } = require('./image_files.js');
const { cpuEngine, fileURI, loadTiming, settle, videoPage } = require('./media_engine.js');
const { dir, greyLevel, greyVideo, profileChangingVideo, referenceLevels, animatedPng, animatedGif, lottie, write } = require('./media_files.js');

async function loaded(engine, fill) {
  await settle(engine, engine.forceLoadAVResource(fill));
}

// The centre pixel of the page exported at playback time `t`.
async function pixelAt(engine, page, t, [w, h] = [64, 64]) {
  engine.setPlaybackTime(page, t);
  const raw = await settle(engine, engine.exportToBuffer(page, 'application/octet-stream'));
  return pixelView(w, h, raw).at(w / 2, h / 2);
}

test('an MP4 fill shows frame k at k / 30 seconds, forwards and backwards', async (t) => {
  const engine = cpuEngine(t);
  const { page, fill } = videoPage(engine, fileURI(greyVideo()));
  await loaded(engine, fill);
  assert.equal(engine.getVideoWidth(fill), 64);
  assert.equal(engine.getVideoHeight(fill), 64);
  assert.ok(Math.abs(engine.getAVResourceTotalDuration(fill) - 1.0) < 1e-6);
  assert.equal(engine.getAudioTrackCountFromVideo(fill), 0);
  const reference = referenceLevels(greyVideo());
  assert.equal(reference.length, 30);
  reference.forEach((level, k) => assert.ok(Math.abs(level - greyLevel(k)) <= 4, `reference frame ${k}: ${level}`));
  for (const k of [0, 1, 2, 3, 7, 12, 29, 5, 0, 18]) {
    const [r, g, b, a] = await pixelAt(engine, page, k / 30);
    assert.equal(a, 255, `frame ${k}: opaque`);
    for (const channel of [r, g, b]) {
      assert.ok(Math.abs(channel - reference[k]) <= 2, `frame ${k}: ${channel} against ${reference[k]}`);
    }
  }
});

test('frame sequences show the frame of the playback time', async (t) => {
  const engine = cpuEngine(t);
  const cases = [
    ['gif', animatedGif(8, 8, [0, 1, 2], [[255, 0, 0], [0, 255, 0], [0, 0, 255], [0, 0, 0]]), [8, 8],
      [[0.05, [255, 0, 0]], [0.15, [0, 255, 0]], [0.25, [0, 0, 255]]]],
    ['png', animatedPng(8, 8, [[255, 0, 0, 255], [0, 255, 0, 255], [0, 0, 255, 255]]), [8, 8],
      [[0.05, [255, 0, 0]], [0.15, [0, 255, 0]], [0.25, [0, 0, 255]]]],
    ['json', lottie(32), [32, 32], [[0.5, [255, 0, 0]], [2.0, [0, 0, 255]]]],
  ];
  for (const [extension, bytes, size, frames] of cases) {
    const { page, fill } = videoPage(engine, fileURI(write(`sequence.${extension}`, bytes)), size);
    await loaded(engine, fill);
    for (const [time, rgb] of frames) {
      const [r, g, b] = await pixelAt(engine, page, time, size);
      assert.deepEqual([r, g, b].map((v) => Math.round(v / 32)), rgb.map((v) => Math.round(v / 32)),
        `${extension} at ${time}: ${[r, g, b]}`);
    }
  }
  const { fill } = videoPage(engine, fileURI(write('three.json', lottie(32))), [32, 32]);
  await loaded(engine, fill);
  assert.equal(engine.getAVResourceTotalDuration(fill), 3.0);
});

test('trim, speed and offsets of a loaded video fill', async (t) => {
  const engine = cpuEngine(t);
  const { fill, graphic } = videoPage(engine, fileURI(greyVideo()));
  await loaded(engine, fill);
  engine.setTrimOffset(fill, 0.25);
  assert.ok(Math.abs(engine.getTrimOffset(fill) - 0.25) < 1e-9);
  engine.setTrimLength(fill, 0.5);
  assert.ok(Math.abs(engine.getTrimLength(fill) - 0.5) < 1e-9);
  assert.ok(Math.abs(engine.getDuration(graphic) - 0.5) < 1e-9, 'the graphic follows the trim');
  engine.setPlaybackSpeed(fill, 2);
  assert.ok(Math.abs(engine.getDuration(graphic) - 0.25) < 1e-6, 'and the speed');
  assert.throws(() => engine.setPlaybackSpeed(fill, 0.2), /Must be at least 0.25/);
  for (const [call, key] of [[() => engine.setTrimOffset(fill, NaN), 'playback/trimOffset'],
    [() => engine.setTrimLength(fill, NaN), 'playback/trimLength'], [() => engine.setTimeOffset(graphic, NaN), 'playback/timeOffset']]) {
    assert.throws(call, { message: `The value nan of ${key} is out of range: it must be a finite number.\n` });
  }
});

test('files that lie fail with the load error and the process stays small', async (t) => {
  const engine = cpuEngine(t);
  const mp4 = require('node:fs').readFileSync(greyVideo());
  const truncated = mp4.subarray(0, Math.floor(mp4.length * 0.6));
  // A box size past the end of the file, and a sample count of 2^31.
  const liar = Buffer.from(mp4);
  const moov = liar.indexOf('moov') - 4;
  liar.writeUInt32BE(0x7FFFFFF0, moov);
  const counted = Buffer.from(mp4);
  const stsz = counted.indexOf('stsz');
  counted.writeUInt32BE(0x80000000, stsz + 12);
  const wav = Buffer.alloc(64);
  wav.write('RIFF', 0); wav.writeUInt32BE(0xFFFFFFFF, 4); wav.write('WAVEfmt ', 8);
  wav.writeUInt32LE(16, 16); wav.writeUInt16LE(3, 20); wav.writeUInt16LE(2, 22); wav.writeUInt32LE(48000, 24);
  wav.writeUInt16LE(16, 34); wav.write('data', 36); wav.writeUInt32LE(0xFFFFFFF0, 40);
  const cases = [
    ['truncated.mp4', truncated], ['liar.mp4', liar], ['counted.mp4', counted],
    ['huge.gif', animatedGif(1, 1, [0], [[1, 2, 3], [0, 0, 0], [0, 0, 0], [0, 0, 0]], [65535, 65535])],
    ['lying.wav', wav],
  ];
  for (const [name, bytes] of cases) {
    const { fill } = videoPage(engine, fileURI(write(name, bytes)));
    await assert.rejects(settle(engine, engine.forceLoadAVResource(fill)), /Failed to load resource/, name);
  }
  assert.ok(process.memoryUsage().rss < 2 * 1024 ** 3);
});

test('Lottie animations the animation library cannot draw put their fill in error; the engine goes on', async (t) => {
  const engine = cpuEngine(t);
  const animation = (layers, header = {}) => Buffer.from(JSON.stringify({ v: '5.5.0', fr: 30, ip: 0, op: 30, w: 32, h: 32, ...header, layers }));
  const still = (k) => ({ a: 0, k });
  const ks = { o: still(100), p: still([0, 0]), a: still([0, 0]), s: still([100, 100]), r: still(0) };
  const rect = { ty: 'rc', d: 1, p: still([16, 16]), s: still([20, 20]), r: still(0) };
  const shapes = (...items) => [{ ty: 4, ind: 1, ip: 0, op: 30, st: 0, ks, shapes: [{ ty: 'gr', it: items }] }];
  const cases = [
    ['negative-dash.json', animation(shapes(rect, { ty: 'st', c: still([0, 0, 1, 1]), o: still(100), w: still(2),
      d: [{ n: 'd', v: still(-1) }, { n: 'g', v: still(1) }] }))],
    ['copies.json', animation(shapes(rect, { ty: 'fl', c: still([1, 0, 0, 1]), o: still(100) },
      { ty: 'rp', c: still(1e9), o: still(0), m: 1, tr: { ...ks, so: still(100), eo: still(100) } }))],
    ['backwards.json', animation(shapes(rect), { ip: 30, op: 0 })],
    ['no-rate.json', animation(shapes(rect), { fr: 0 })],
  ];
  for (const [name, bytes] of cases) {
    const { fill } = videoPage(engine, fileURI(write(name, bytes)), [32, 32]);
    await assert.rejects(settle(engine, engine.forceLoadAVResource(fill)),
      /Failed to load resource '[^']+': .*Lottie animation/, name);
    assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'VideoDecoding' }, name);
  }
  const { page, fill } = videoPage(engine, fileURI(write('after.json', lottie(32))), [32, 32]);
  await loaded(engine, fill);
  const [r, g, b] = await pixelAt(engine, page, 0.5, [32, 32]);
  assert.deepEqual([r, g, b].map((v) => Math.round(v / 32)), [8, 0, 0]);
});

// The length is (op - ip) / fr as the file gives them, where whole frames
// made 29.97 frames a second to 59.94 last 59 frames and half a frame
// within one frame none; a negative side is no size, said signed.
test('a Lottie animation lasts from its in point to its out point as it gives them; a negative side is no size', async (t) => {
  const engine = cpuEngine(t);
  const still = (k) => ({ a: 0, k });
  const solid = { ty: 1, ind: 1, ip: 0, op: 100, st: 0, sw: 8, sh: 8, sc: '#ff0000',
    ks: { o: still(100), p: still([4, 4, 0]), a: still([4, 4, 0]), s: still([100, 100, 100]), r: still(0) } };
  const animation = (header) => Buffer.from(JSON.stringify({ v: '5.5.0', fr: 30, ip: 0, op: 30, w: 32, h: 32, ...header,
    layers: [solid] }));
  for (const [name, header, seconds] of [['drop-frame.json', { fr: 29.97, op: 59.94 }, 2],
    ['half-frame.json', { ip: 10.25, op: 10.75 }, 0.5 / 30]]) {
    const { fill } = videoPage(engine, fileURI(write(name, animation(header))), [32, 32]);
    await settle(engine, engine.forceLoadAVResource(fill));
    assert.ok(Math.abs(engine.getAVResourceTotalDuration(fill) - seconds) < 1e-9, name);
  }
  const { fill } = videoPage(engine, fileURI(write('negative.json', animation({ w: -12, h: 40 }))), [32, 32]);
  await assert.rejects(settle(engine, engine.forceLoadAVResource(fill)),
    /Failed to load resource '[^']+': Lottie animation has no size \(-12 x 40 pixels\)\./);
});

// A 32 x 32 animation of one closed path of `vertices` points round a
// circle, filled red and repeated `copies` times.
function repeatedPath(vertices, copies) {
  const still = (k) => ({ a: 0, k });
  const ks = { o: still(100), p: still([0, 0]), a: still([0, 0]), s: still([100, 100]), r: still(0) };
  const v = Array.from({ length: vertices }, (_, i) => {
    const angle = 2 * Math.PI * i / vertices;
    return [16 + 10 * Math.cos(angle), 16 + 10 * Math.sin(angle)];
  });
  const zeros = v.map(() => [0, 0]);
  const path = { ty: 'sh', ks: still({ i: zeros, o: zeros, v, c: true }) };
  const fill = { ty: 'fl', c: still([1, 0, 0, 1]), o: still(100) };
  const repeater = { ty: 'rp', c: still(copies), o: still(0), m: 1, tr: { ...ks, so: still(100), eo: still(100) } };
  return Buffer.from(JSON.stringify({ v: '5.5.0', fr: 30, ip: 0, op: 30, w: 32, h: 32,
    layers: [{ ty: 4, ind: 1, ip: 0, op: 30, st: 0, ks, shapes: [{ ty: 'gr', it: [path, fill, repeater, { ty: 'tr', ...ks }] }] }] }));
}

test('a Lottie animation whose frame builds more points of outlines than imageDecoding/maxLottiePoints is refused', async (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.getSettingInt('imageDecoding/maxLottiePoints'), 1000000);
  // [vertices, copies, the setting (the default when undefined), refused]:
  // a path counts once as an outline and once for the fill that paints it,
  // in every copy; 0 sets no limit.
  const cases = [
    [1000, 1000, undefined, true],
    [1000, 400, undefined, false],
    [100, 10, 1999, true],
    [100, 10, 2000, false],
    [100, 10, 0, false],
  ];
  for (const [vertices, copies, limit, refused] of cases) {
    const name = `points-${vertices}x${copies}-${limit}.json`;
    if (limit !== undefined) engine.setSettingInt('imageDecoding/maxLottiePoints', limit);
    const { fill } = videoPage(engine, fileURI(write(name, repeatedPath(vertices, copies))), [32, 32]);
    if (!refused) {
      await loaded(engine, fill);
      assert.deepEqual(engine.getState(fill), { type: 'Ready' }, name);
      continue;
    }
    await assert.rejects(settle(engine, engine.forceLoadAVResource(fill)), (error) => {
      assert.match(error.message, new RegExp(`draws more than ${limit ?? 1000000} points of outlines in a frame`), name);
      assert.match(error.message, /the setting imageDecoding\/maxLottiePoints/, name);
      return true;
    });
    assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'VideoDecoding' }, name);
  }
});

// Each case [name, the animation's bytes, the setting's value, the refusal
// or null]: a refused animation puts its fill in the decoding error state,
// another draws red in the middle.
async function assertLottieBudget(engine, setting, cases) {
  for (const [name, bytes, limit, refusal] of cases) {
    engine.setSettingInt(setting, limit);
    const { page, fill } = videoPage(engine, fileURI(write(name, bytes)), [32, 32]);
    if (!refusal) {
      await loaded(engine, fill);
      const [r, g, b] = await pixelAt(engine, page, 0.5, [32, 32]);
      assert.deepEqual([r, g, b].map((v) => Math.round(v / 32)), [8, 0, 0], name);
      continue;
    }
    await assert.rejects(settle(engine, engine.forceLoadAVResource(fill)), (error) => {
      assert.match(error.message, refusal, name);
      assert.match(error.message, new RegExp(`the setting ${setting}`), name);
      return true;
    });
    assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'VideoDecoding' }, name);
  }
}

test('a Lottie animation whose frame rasterises more pixels of outlines than imageDecoding/maxLottieOutlineLength is refused', async (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.getSettingInt('imageDecoding/maxLottieOutlineLength'), 100000000);
  // [the setting, refused]: a circle of 10 pixels' radius, filled once,
  // rasterises about 63 pixels of outline; 0 sets no limit.
  const circle = repeatedPath(100, 1);
  await assertLottieBudget(engine, 'imageDecoding/maxLottieOutlineLength', [
    ['outline-10.json', circle, 10, /rasterises more than 10 pixels of outlines in a frame/],
    ['outline-1000.json', circle, 1000, null],
    ['outline-0.json', circle, 0, null],
  ]);
});

test('a Lottie animation of more layers than imageDecoding/maxLottieLayers is refused before it is parsed', async (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.getSettingInt('imageDecoding/maxLottieLayers'), 10000);
  const red = (ind) => ({ ty: 1, ind, ip: 0, op: 30, st: 0, sw: 32, sh: 32, sc: '#ff0000',
    ks: { o: { a: 0, k: 100 }, p: { a: 0, k: [16, 16] }, a: { a: 0, k: [16, 16] }, s: { a: 0, k: [100, 100] }, r: { a: 0, k: 0 } } });
  const animation = (count) => Buffer.from(JSON.stringify({ v: '5.5.0', fr: 30, ip: 0, op: 30, w: 32, h: 32,
    layers: Array.from({ length: count }, (_, i) => red(i + 1)) }));
  // A text cut short after its layers is refused for them, not as JSON that
  // does not parse; 0 sets no limit.
  const refusal = /Lottie animation has more than 3 layers/;
  await assertLottieBudget(engine, 'imageDecoding/maxLottieLayers', [
    ['layers-3.json', animation(3), 3, null],
    ['layers-4.json', animation(4), 3, refusal],
    ['layers-4-cut.json', animation(4).subarray(0, -30), 3, refusal],
    ['layers-4-unlimited.json', animation(4), 0, null],
  ]);
});

test('a Lottie frame is drawn on a thread of its own: no call of an export holds the JavaScript thread', async (t) => {
  const engine = cpuEngine(t);
  // 2048 x 2048: 30 copies of a half-transparent red disc over the frame.
  const still = (k) => ({ a: 0, k });
  const ks = { o: still(100), p: still([0, 0]), a: still([0, 0]), s: still([100, 100]), r: still(0) };
  const disc = { ty: 'el', d: 1, p: still([1024, 1024]), s: still([2048, 2048]) };
  const fill = { ty: 'fl', c: still([1, 0, 0, 1]), o: still(50) };
  const repeater = { ty: 'rp', c: still(30), o: still(0), m: 1, tr: { ...ks, so: still(100), eo: still(100) } };
  const discs = Buffer.from(JSON.stringify({ v: '5.5.0', fr: 30, ip: 0, op: 30, w: 2048, h: 2048,
    layers: [{ ty: 4, ind: 1, ip: 0, op: 30, st: 0, ks, shapes: [{ ty: 'gr', it: [disc, fill, repeater, { ty: 'tr', ...ks }] }] }] }));
  const { page, fill: videoFill } = videoPage(engine, fileURI(write('discs.json', discs)), [64, 64]);
  await loaded(engine, videoFill);
  // The calls are timed by the clock, which other processes on the machine
  // stretch: a call the scheduler pauses looks long. A frame drawn on the
  // JavaScript thread makes the call of every frame long, so one of three
  // frames within the bound shows that the drawing is not there.
  for (const first of [0, 0.5]) {
    const attempts = [];
    // (Frames apart, as the next frames may be drawn ahead.)
    for (const time of [first, first + 0.2, first + 0.35]) {
      engine.setPlaybackTime(page, time);
      const { outcome, value, longest, updates, total } =
        await loadTiming(engine, () => engine.exportToBuffer(page, 'application/octet-stream'));
      assert.equal(outcome, 'loaded');
      assert.deepEqual(pixelView(64, 64, value).at(32, 32).map((v) => Math.round(v / 16)), [16, 0, 0, 16]);
      assert.ok(updates > 1, `${updates} updates at ${time} s`);
      attempts.push({ time, longest, total });
      if (longest < total / 3) break;
    }
    const last = attempts.at(-1);
    assert.ok(last.longest < last.total / 3, attempts.map(({ time, longest, total }) =>
      `at ${time.toFixed(3)} s the longest call took ${longest.toFixed(1)} ms of ${total} ms`).join('; '));
  }
});

test('a truncated MP4 on a page puts its fill in error and the export settles', { timeout: 60000 }, async (t) => {
  const engine = cpuEngine(t);
  const mp4 = require('node:fs').readFileSync(greyVideo());
  const { page, fill } = videoPage(engine, fileURI(write('cut.mp4', mp4.subarray(0, mp4.length >> 1))));
  const settled = await settle(engine, engine.exportToBuffer(page, 'image/png'), 50000)
    .then(() => 'resolved', () => 'rejected');
  assert.ok(['resolved', 'rejected'].includes(settled));
  assert.equal(engine.getState(fill).type, 'Error');
});

test('a video whose decoding fails after its first frames puts its fill in error and fails the file', async (t) => {
  const engine = cpuEngine(t);
  const uri = fileURI(profileChangingVideo());
  const { page, fill } = videoPage(engine, uri);
  await loaded(engine, fill);
  // The decoder is made and shows the first frame; the file's bytes are
  // there for whoever asks.
  const [first] = await pixelAt(engine, page, 0);
  assert.ok(Math.abs(first - greyLevel(0)) <= 6, `first frame: ${first}`);
  assert.deepEqual(engine.getState(fill), { type: 'Ready' });
  const bytes = await settle(engine, engine.getResourceData(uri));
  assert.equal(bytes.length, require('node:fs').statSync(profileChangingVideo()).size);
  // From the last keyframe on the frames cannot be decoded.
  await pixelAt(engine, page, 25 / 30).catch(() => {});
  assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'VideoDecoding' });
  // The file has failed: the error stays when the fill is drawn again, and
  // the file is no longer handed out.
  for (const time of [0, 25 / 30]) {
    await pixelAt(engine, page, time).catch(() => {});
    assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'VideoDecoding' }, `at ${time}`);
  }
  await assert.rejects(settle(engine, engine.getResourceData(uri)), { message: `Resource not found: ${uri}\n` });
});

test('a video added to a source set is measured', async (t) => {
  const engine = cpuEngine(t);
  const { fill } = videoPage(engine, fileURI(greyVideo()));
  await settle(engine, engine.addVideoFileURIToSourceSet(fill, 'fill/video/sourceSet', fileURI(greyVideo())));
  assert.deepEqual(engine.getSourceSet(fill, 'fill/video/sourceSet').map(({ width, height }) => [width, height]),
    [[64, 64]]);
});

test('a new scene around a video has its size and duration', async (t) => {
  const engine = cpuEngine(t);
  const scene = await settle(engine, engine.createSceneFromVideo(fileURI(greyVideo())));
  const [page] = engine.findByType('page');
  assert.equal(engine.getParent(page), scene);
  assert.equal(engine.getWidth(page), 64);
  assert.ok(Math.abs(engine.getDuration(page) - 1.0) < 1e-6);
  await assert.rejects(settle(engine, engine.createSceneFromVideo('file:///nowhere.mp4')), /Could not load video/);
});

test('a new scene around an image has a page of its size filled with it, and bad URIs leave the scene', async (t) => {
  const engine = cpuEngine(t);
  engine.addLocalAssetSource('velmar.image.upload', ['image/png']);
  const picture = fileURI(write('scene_picture.png', encodePng(40, 30, (x) => (x < 20 ? [255, 0, 0, 255] : [0, 0, 255, 255]))));
  const scene = await settle(engine, engine.createSceneFromImage(picture, 72));
  const [page] = engine.findByType('page');
  assert.equal(engine.getParent(page), scene);
  assert.deepEqual([engine.getWidth(page), engine.getHeight(page)], [40, 30]);
  assert.equal(engine.getFloat(scene, 'scene/dpi'), 72);
  const fill = engine.getFill(page);
  assert.equal(engine.getString(fill, 'fill/image/imageFileURI'), picture);
  const raw = await settle(engine, engine.exportToBuffer(page, 'application/octet-stream'));
  assert.deepEqual(pixelView(40, 30, raw).at(5, 15).slice(0, 3), [255, 0, 0]);
  assert.deepEqual(pixelView(40, 30, raw).at(35, 15).slice(0, 3), [0, 0, 255]);
  const uploads = await settle(engine, engine.findAssetSourceAssets('velmar.image.upload', { perPage: 10, page: 0 }));
  assert.deepEqual(uploads.assets.map((a) => [a.id, a.meta.kind, a.meta.width, a.meta.height]),
    [[picture, 'image', '40.000000', '30.000000']]);

  await assert.rejects(settle(engine, engine.createSceneFromImage('file:///nowhere.png')), /Could not load image from file:\/\/\/nowhere.png/);
  await assert.rejects(settle(engine, engine.createSceneFromImage('http://h:abc/')), /Could not load image: /);
  assert.deepEqual(engine.findByType('scene'), [scene]);
});

test('createSceneFromImage refuses the DPI and pixel scale factors the scene setters refuse, in their words and naming the numbers as passed, and values that are no numbers; what it takes saves and loads', async (t) => {
  const engine = cpuEngine(t);
  const picture = fileURI(write('dpi_picture.png', encodePng(4, 3, () => [0, 128, 255, 255])));
  const scene = engine.createScene();
  const refusal = (key, value) => {
    try {
      engine.setFloat(scene, key, value);
    } catch (error) {
      return error.message;
    }
    assert.fail(`${key} ${value} is taken by the setter`);
  };
  for (const [dpi, factor, key, value] of [
    [NaN, 1, 'scene/dpi', NaN], [Infinity, 1, 'scene/dpi', Infinity], [0, 1, 'scene/dpi', 0],
    [-72, 1, 'scene/dpi', -72], [300, NaN, 'scene/pixelScaleFactor', NaN],
    [300, -Infinity, 'scene/pixelScaleFactor', -Infinity],
    // A pixel scale factor of 0 or less, which no export can measure a page
    // by; numbers that become 0 as floats are named as they were passed.
    [300, 0, 'scene/pixelScaleFactor', 0], [300, -2, 'scene/pixelScaleFactor', -2],
    [300, 5e-324, 'scene/pixelScaleFactor', 5e-324], [5e-324, 1, 'scene/dpi', 5e-324], [1e-46, 1, 'scene/dpi', 1e-46],
  ]) {
    // Refused as it is called (a number no float holds) or by its promise.
    let message = null;
    try {
      await settle(engine, engine.createSceneFromImage(picture, dpi, factor));
    } catch (error) {
      message = error.message;
    }
    assert.equal(message, refusal(key, value), `${dpi} ${factor}`);
  }
  assert.deepEqual(engine.findByType('scene'), [scene]);
  // Values of other types throw the method's TypeError, as setFloat's do,
  // where they were taken for the defaults; undefined is the default.
  for (const args of [['300'], [null], [300, '300'], [300, null], [new Number(72)]]) {
    assert.throws(() => engine.createSceneFromImage(picture, ...args),
      { name: 'TypeError', message: 'URI string, then DPI and pixel scale factor numbers expected' }, String(args));
  }
  assert.deepEqual(engine.findByType('scene'), [scene]);
  const defaults = await settle(engine, engine.createSceneFromImage(picture, undefined, 2));
  assert.deepEqual([engine.getFloat(defaults, 'scene/dpi'), engine.getFloat(defaults, 'scene/pixelScaleFactor')], [300, 2]);
  for (const [dpi, factor] of [[0.5, 1], [300, 0.25], [1e6, 3]]) {
    const made = await settle(engine, engine.createSceneFromImage(picture, dpi, factor));
    const saved = await settle(engine, engine.saveSceneToString(made));
    const loaded = await settle(engine, engine.loadSceneFromString(saved));
    assert.deepEqual([engine.getFloat(loaded, 'scene/dpi'), engine.getFloat(loaded, 'scene/pixelScaleFactor')],
      [dpi, factor]);
  }
});

// A 32 × 32 Lottie animation of one image layer showing the image asset
// described by `asset` (besides its id and size).
function lottieShowing(asset) {
  const transform = { o: { a: 0, k: 100 }, p: { a: 0, k: [0, 0, 0] }, a: { a: 0, k: [0, 0, 0] },
    s: { a: 0, k: [100, 100, 100] }, r: { a: 0, k: 0 } };
  return Buffer.from(JSON.stringify({ v: '5.5.2', fr: 30, ip: 0, op: 30, w: 32, h: 32,
    assets: [{ id: 'picture', w: 32, h: 32, ...asset }],
    layers: [{ ty: 2, ind: 1, refId: 'picture', ip: 0, op: 30, st: 0, ks: transform }] }));
}

test('Lottie image assets that name files are never opened; embedded ones draw', async (t) => {
  const red = encodePng(32, 32, () => [255, 0, 0, 255]);
  const folder = fs.mkdtempSync(path.join(dir, 'lottie-assets-'));
  fs.writeFileSync(path.join(folder, 'red.png'), red);
  // The animation library opens " " followed by the path, from the working
  // folder: with a folder " " there, " /red.png" is a picture it finds.
  fs.mkdirSync(path.join(folder, ' '));
  fs.writeFileSync(path.join(folder, ' ', 'red.png'), red);
  const previous = process.cwd();
  process.chdir(folder);
  t.after(() => process.chdir(previous));
  const embedded = `data:image/png;base64,${red.toString('base64')}`;
  const cases = [
    ['a folder and a file', { u: `${folder}/`, p: 'red.png' }, false],
    ['an absolute path', { u: '', p: path.join(folder, 'red.png') }, false],
    ['a path found from the working folder', { u: '/', p: 'red.png' }, false],
    ['a data URI not marked embedded', { u: '', p: embedded, e: 0 }, false],
    ['an embedded picture', { u: '', p: embedded, e: 1 }, true],
  ];
  const engine = cpuEngine(t);
  for (const [what, asset, drawn] of cases) {
    const { page, fill } = videoPage(engine, fileURI(write(`${what.replace(/ /g, '-')}.json`, lottieShowing(asset))), [32, 32]);
    await loaded(engine, fill);
    const [r, g, b, a] = await pixelAt(engine, page, 0, [32, 32]);
    if (drawn) {
      assert.ok(r > 240 && g < 10 && b < 10 && a > 240, `${what}: ${[r, g, b, a]}`);
    } else {
      assert.deepEqual([r, g, b, a], [255, 255, 255, 255], `${what}: the white page`);
    }
  }
});

test('loading or asking after the medium of a block that is not a live design block answers "Block is not valid."', async (t) => {
  const engine = cpuEngine(t);
  const uri = fileURI(greyVideo());
  const destroyedFill = () => {
    const { fill, graphic } = videoPage(engine, uri);
    engine.destroy(graphic);
    return fill;
  };
  const destroyedAudio = () => {
    const audio = engine.create('audio');
    engine.setString(audio, 'audio/fileURI', uri);
    engine.destroy(audio);
    return audio;
  };
  const cases = [['a destroyed video fill', destroyedFill()], ['a destroyed audio block', destroyedAudio()],
    ['an id that never named a block', 987654]];
  for (const [what, block] of cases) {
    assert.equal(engine.isValid(block), false, what);
    assert.throws(() => engine.unstable_isAVResourceLoaded(block), { message: 'Block is not valid.\n' }, what);
    await assert.rejects(settle(engine, engine.forceLoadAVResource(block)), { message: 'Block is not valid.\n' }, what);
  }
});
