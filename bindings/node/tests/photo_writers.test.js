// Photos as the common tools write them, beyond single still files:
// animated PNGs that ffmpeg writes, each frame disposed and blended in
// seeded ways, against the frames composed from libpng's decode of each;
// files cut short at seeded points, which fail as undecodable or draw and
// never take the process down; and thumbnails of photos of seeded sizes,
// samplings and orientations drawn from a reduced decode against those of
// the full decode.
//
// Test seconds: 11
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pngChunk } = require('./image_files.js');
const { runTool } = require('./run_tool.js');
const { generator } = require('./history_walk.js');
const { mod } = require('./support.js');
const { settle } = require('./media_engine.js');
const { pageOfSize, addGraphic } = require('./blocks_support.js');
const { scratchFolder, libDecode } = require('./photo_checks.js');
const { missingTools, pngChunks } = require('./photo_fixtures.js');

test('photos cut short at seeded points fail as undecodable or draw, whole or reduced, and the process lives on', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  const source = path.join(dir, 'source.ppm');
  // Light and shade, which an arithmetic decoder reading zeros past the end
  // of its data would take for a picture.
  runTool('convert', ['-size', '160x120', 'gradient:orange-navy', '-swirl', '90', source]);
  const files = [];
  for (const [label, args] of [['baseline', []], ['progressive', ['-progressive']], ['restarts', ['-restart', '1']],
    ['arithmetic', ['-arithmetic']], ['grey', ['-grayscale']], ['411', ['-sample', '4x1']]]) {
    files.push([`${label}.jpg`, runTool('cjpeg', ['-quality', '90', ...args, source])]);
  }
  for (const [label, args] of [['ycck.jpg', ['-colorspace', 'CMYK']], ['plain.png', []], ['adam7.png', ['-interlace', 'PNG']],
    ['palette.png', ['-colors', '40']], ['grey16.png', ['-colorspace', 'Gray', '-depth', '16']]]) {
    const file = path.join(dir, label);
    runTool('convert', [source, ...args, file]);
    files.push([label, fs.readFileSync(file)]);
  }
  const random = generator(23);
  const outcomes = new Map();
  for (const [name, bytes] of files) {
    const engine = mod.createEngine(dir, 'cpu');
    t.after(() => engine.dispose());
    // Past the header; the data's last bytes (a JPEG's end marker, a PNG's
    // IEND chunk) among the points.
    const points = [bytes.length - 1, ...Array.from({ length: 6 }, () => 200 + Math.floor(random() * (bytes.length - 200)))];
    for (const [i, cut] of points.entries()) {
      const what = `${name} cut at ${cut} of ${bytes.length}`;
      const file = path.join(dir, `cut-${i}-${name}`);
      fs.writeFileSync(file, bytes.subarray(0, cut));
      const { scene, page } = pageOfSize(engine, [160, 120]);
      const fill = engine.createFill('image');
      engine.setString(fill, 'fill/image/imageFileURI', `file://${file}`);
      const graphic = addGraphic(engine, page, 'rect', [0, 0, 160, 120], fill);
      // Every other one drawn small, from a reduced decode.
      const options = i % 2 === 1 ? { useTargetSize: true, targetWidth: 20, targetHeight: 15 } : {};
      let outcome;
      try {
        await settle(engine, engine.exportToBuffer(page, 'image/png', options));
        assert.deepEqual(engine.getState(graphic), { type: 'Ready' }, what);
        outcome = 'drawn';
      } catch (error) {
        assert.match(error.message, /^The export was cancelled due to block \d+ having an error/, what);
        assert.deepEqual(engine.getState(graphic), { type: 'Error', errorType: 'ImageDecoding' }, what);
        outcome = 'refused';
      }
      engine.destroy(scene);
      const key = `${name} ${outcome}`;
      outcomes.set(key, (outcomes.get(key) ?? 0) + 1);
    }
  }
  // Most cuts take pixels away: each file fails most of them.
  for (const [name] of files) {
    assert.ok((outcomes.get(`${name} refused`) ?? 0) >= 4, `${name}: ${JSON.stringify([...outcomes])}`);
  }
});

// The frames of an animated PNG as a viewer composes them on its canvas
// (unpremultiplied RGBA), each frame's own pixels as libpng decodes them:
// before a frame the previous one's disposal (none, cleared to transparent
// black, or the canvas before it back), then the frame put in its place as
// it is or over the canvas.
function composedFrames(dir, apng) {
  const chunks = pngChunks(apng);
  const header = chunks[0].data;
  const [width, height] = [header.readUInt32BE(0), header.readUInt32BE(4)];
  const frames = [];
  for (const { type, data } of chunks) {
    if (type === 'fcTL') {
      const [w, h, x, y] = [4, 8, 12, 16].map((at) => data.readUInt32BE(at));
      frames.push({ w, h, x, y, dispose: data[24], blend: data[25], data: [] });
    } else if (type === 'IDAT' && frames.length > 0) {
      frames.at(-1).data.push(data);
    } else if (type === 'fdAT') {
      frames.at(-1).data.push(data.subarray(4));
    }
  }
  let canvas = new Float64Array(width * height * 4);
  const out = [];
  frames.forEach((frame, i) => {
    const own = Buffer.from(header);
    own.writeUInt32BE(frame.w, 0);
    own.writeUInt32BE(frame.h, 4);
    const file = path.join(dir, `frame-${i}.png`);
    fs.writeFileSync(file, Buffer.concat([apng.subarray(0, 8), pngChunk('IHDR', own), pngChunk('IDAT', Buffer.concat(frame.data)),
      pngChunk('IEND', Buffer.alloc(0))]));
    const pixels = libDecode(file).rgba;
    const before = Float64Array.from(canvas);
    for (let y = 0; y < frame.h; y++) {
      for (let x = 0; x < frame.w; x++) {
        const at = ((frame.y + y) * width + frame.x + x) * 4;
        const src = [...pixels.subarray((y * frame.w + x) * 4, (y * frame.w + x) * 4 + 4)].map((v) => v / 255);
        if (frame.blend === 0) {
          canvas.set(src, at);
          continue;
        }
        const dst = canvas.subarray(at, at + 4);
        const alpha = src[3] + dst[3] * (1 - src[3]);
        const colour = [0, 1, 2].map((c) => (alpha === 0 ? 0 : (src[c] * src[3] + dst[c] * dst[3] * (1 - src[3])) / alpha));
        canvas.set([...colour, alpha], at);
      }
    }
    out.push(Float64Array.from(canvas));
    if (frame.dispose === 2) canvas = before;
    if (frame.dispose === 1) {
      for (let y = frame.y; y < frame.y + frame.h; y++) canvas.fill(0, (y * width + frame.x) * 4, (y * width + frame.x + frame.w) * 4);
    }
  });
  return { width, height, frames: out };
}

test('animated PNGs that ffmpeg writes, their frames disposed and blended in every way, give the frames a viewer composes', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  // Six frames over a translucent blue: a square moving down the right, a
  // red one translucent in the same place; ffmpeg keeps of each frame after
  // the first the rectangle that changed.
  const count = 6;
  for (let i = 0; i < count; i++) {
    runTool('convert', ['-size', '48x32', 'xc:rgba(0,0,255,0.5)', '-fill', `rgb(${i * 40},200,40)`,
      '-draw', `rectangle ${i * 6},${i * 3} ${i * 6 + 12},${i * 3 + 10}`, '-fill', 'rgba(255,0,0,0.8)', '-draw', 'rectangle 30,20 40,28',
      path.join(dir, `source-${i}.png`)]);
  }
  const written = path.join(dir, 'written.png');
  runTool('ffmpeg', ['-v', 'error', '-framerate', '10', '-i', path.join(dir, 'source-%d.png'), '-plays', '0', '-f', 'apng', written]);
  const apng = fs.readFileSync(written);
  const controls = pngChunks(apng).filter((c) => c.type === 'fcTL');
  assert.equal(controls.length, count, 'a frame control for each frame');
  assert.ok(controls.slice(1).some((c) => c.data.readUInt32BE(4) < 48), 'frames of the changed rectangle');
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const random = generator(17);
  for (let round = 0; round < 6; round++) {
    // The disposal and blending of each frame, drawn.
    const ops = controls.map(() => [Math.floor(random() * 3), Math.floor(random() * 2)]);
    let k = 0;
    const chunks = pngChunks(apng).map(({ type, data }) => {
      if (type !== 'fcTL') return pngChunk(type, data);
      const control = Buffer.from(data);
      [control[24], control[25]] = ops[k++];
      return pngChunk(type, control);
    });
    const name = `ops-${ops.map((o) => o.join('')).join('-')}.png`;
    const file = path.join(dir, name);
    fs.writeFileSync(file, Buffer.concat([apng.subarray(0, 8), ...chunks]));
    const expected = composedFrames(dir, fs.readFileSync(file));
    const { scene, page } = pageOfSize(engine, [48, 32]);
    const fill = engine.createFill('video');
    engine.setString(fill, 'fill/video/fileURI', `file://${file}`);
    addGraphic(engine, page, 'rect', [0, 0, 48, 32], fill);
    const calls = [];
    engine.generateVideoThumbnailSequence(fill, 32, 0, count / 10, count, (error, frame) => calls.push(error ?? frame));
    for (const start = Date.now(); calls.length < count && Date.now() - start < 20000;) {
      engine.update();
      await new Promise((resolve) => setImmediate(resolve));
    }
    assert.equal(calls.length, count, `${name}: every frame`);
    calls.forEach((frame, i) => {
      assert.ok(!(frame instanceof Error), `${name}: ${frame.message}`);
      assert.equal(frame.frameIndex, i);
      let worst = { difference: 0 };
      for (let p = 0; p < 48 * 32; p++) {
        const want = expected.frames[i].subarray(p * 4, p * 4 + 4);
        const got = frame.data.subarray(p * 4, p * 4 + 4);
        // Colour counts as far as it shows: premultiplied.
        for (let c = 0; c < 4; c++) {
          const a = c === 3 ? got[3] : (got[c] * got[3]) / 255;
          const b = c === 3 ? want[3] * 255 : want[c] * want[3] * 255;
          if (Math.abs(a - b) > worst.difference) worst = { difference: Math.abs(a - b), x: p % 48, y: Math.floor(p / 48), c, got: [...got] };
        }
      }
      assert.ok(worst.difference <= 2, `${name}, frame ${i}: ${JSON.stringify(worst)}`);
    });
    engine.destroy(scene);
  }
});

// Light and colour over a width x height picture, a PPM file, changing
// slowly enough that a thumbnail of a tenth of its size or more shows each
// pixel's own colour, not the filter it is drawn with.
function shadedPpm(width, height) {
  const body = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [u, v] = [x / width, y / height];
      body.set([128 + 110 * Math.sin(2 * Math.PI * (u * 0.5 + v * 0.2)), 40 + 180 * v * v + 20 * u,
        128 + 100 * Math.cos(2 * Math.PI * (v * 0.6 - u * 0.4))].map(Math.round), (y * width + x) * 3);
    }
  }
  return Buffer.concat([Buffer.from(`P6 ${width} ${height} 255\n`, 'latin1'), body]);
}

test('thumbnails of photos of seeded sizes, samplings and orientations drawn from a reduced decode are those of the full decode', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  // The generator's seed (another one, VANTOR_PHOTO_SEED, runs other
  // photos): 1 drew a 4:1:1 photo whose thumbnail was 3.4 levels off.
  const random = generator(Number(process.env.VANTOR_PHOTO_SEED ?? 1));
  const variants = [['420', ['-sample', '2x2']], ['422', ['-sample', '2x1']], ['440', ['-sample', '1x2']], ['411', ['-sample', '4x1']],
    ['444', ['-sample', '1x1']], ['progressive', ['-progressive']], ['grey', ['-grayscale']], ['restarts', ['-restart', '2B']],
    ['arithmetic', ['-arithmetic']], ['png', null], ['adam7', null]];
  // A page the photo covers, upright, and its export at a width x height.
  const thumbnailer = (file, [width, height]) => {
    const engine = mod.createEngine(dir, 'cpu');
    t.after(() => engine.dispose());
    const { page } = pageOfSize(engine, [width, height]);
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', `file://${file}`);
    addGraphic(engine, page, 'rect', [0, 0, width, height], fill);
    return (w, h) => settle(engine, engine.exportToBuffer(page, 'application/octet-stream',
      { useTargetSize: true, targetWidth: w, targetHeight: h }));
  };
  // The photos first, then their orientations, all in one run of exiftool
  // (a run for each took 0.14 s of processor time, user and system, most of
  // it exiftool's start), then their thumbnails.
  const photos = [];
  for (let n = 0; n < 2 * variants.length; n++) {
    const [label, args] = variants[n % variants.length];
    const [width, height] = [40 + Math.floor(random() * 860), 40 + Math.floor(random() * 860)];
    const orientation = 1 + Math.floor(random() * 8);
    const source = path.join(dir, `shaded-${n}.ppm`);
    fs.writeFileSync(source, shadedPpm(width, height));
    const file = path.join(dir, `thumbnailed-${n}-${label}.${args ? 'jpg' : 'png'}`);
    if (args) fs.writeFileSync(file, runTool('cjpeg', ['-quality', '95', ...args, source]));
    else runTool('convert', [source, ...(label === 'adam7' ? ['-interlace', 'PNG'] : []), file]);
    const upright = orientation >= 5 ? [height, width] : [width, height];
    // From 8 pixels on the shorter side to half the picture.
    const shorter = Math.min(...upright);
    const scale = (8 + random() * (shorter / 2 - 8)) / shorter;
    const [w, h] = upright.map((side) => Math.max(1, Math.round(side * scale)));
    photos.push({ file, width, height, orientation, upright, w, h });
  }
  const turned = photos.filter(({ orientation }) => orientation !== 1)
    .map(({ orientation, file }) => [`-Orientation=${orientation}`, file]);
  if (turned.length > 0) {
    runTool('exiftool', [...turned.flatMap((command, i) => (i > 0 ? ['-execute', ...command] : command)),
      '-common_args', '-q', '-overwrite_original', '-n']);
  }
  for (const { file, width, height, orientation, upright, w, h } of photos) {
    // The full decode first, then the thumbnail drawn from its mipmaps; a
    // fresh engine draws the thumbnail first, from a reduced decode.
    const full = thumbnailer(file, upright);
    await full(...upright);
    const fromFull = await full(w, h);
    const fromReduced = await thumbnailer(file, upright)(w, h);
    let [sum, worst] = [0, 0];
    for (let i = 0; i < fromFull.length; i++) {
      const difference = Math.abs(fromFull[i] - fromReduced[i]);
      sum += difference;
      worst = Math.max(worst, difference);
    }
    const what = `${path.basename(file)}, ${width} x ${height}, orientation ${orientation}, at ${w} x ${h}`;
    // Turned twice, or not at all, the light runs another way: tens of
    // levels.
    assert.ok(sum / fromFull.length <= 1.5, `${what}: mean difference ${(sum / fromFull.length).toFixed(3)} (largest ${worst})`);
  }
});
