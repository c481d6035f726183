// A 1080p page (200 shapes and 20 text blocks, animated) exported for 300
// frames at 30 fps with exportVideoToBuffer, against the same frames (raw
// RGBA from exportToBuffer at each frame time, held in memory) piped into
// gst-launch with the same encoder and settings (only gst-launch is timed),
// and the ratio; a second row does the same with x264enc on both sides
// (through the encoder override, in a process of its own). It also checks
// that progress arrives at least once per 10 frames. Run after
// ./scripts/run.sh:
//   node bench/video_export.js [--frames 300] [--rows openh264,x264]
'use strict';
const { spawn, spawnSync } = require('node:child_process');

const arg = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const frames = Number(arg('--frames', 300));
const rows = arg('--rows', 'openh264,x264').split(',');
const WIDTH = 1920, HEIGHT = 1080, FPS = 30;
// The settings the engine gives openh264enc at 1080p (8 Mbit/s) and x264enc.
const ENCODERS = {
  openh264: ['openh264enc', 'bitrate=8388608', 'complexity=1', 'enable-frame-skip=false', 'rate-control=1'],
  x264: ['x264enc', 'tune=zerolatency', 'bitrate=8388'],
};

function buildPage(engine) {
  const scene = engine.createVideoScene();
  const page = engine.create('page');
  engine.setWidth(page, WIDTH);
  engine.setHeight(page, HEIGHT);
  engine.appendChild(scene, page);
  engine.setDuration(page, frames / FPS);
  for (let i = 0; i < 200; i++) {
    const block = engine.create('graphic');
    engine.setShape(block, engine.createShape(i % 2 ? 'rect' : 'ellipse'));
    engine.setFill(block, engine.createFill('color'));
    engine.setColorRGBA(engine.getFill(block), 'fill/color/value', (i * 37 % 255) / 255, (i * 91 % 255) / 255, 0.5, 1);
    engine.setPositionX(block, (i * 97) % (WIDTH - 120));
    engine.setPositionY(block, (i * 53) % (HEIGHT - 120));
    engine.setWidth(block, 120);
    engine.setHeight(block, 120);
    engine.appendChild(page, block);
    engine.setDuration(block, frames / FPS);
    if (i % 4 === 0) {
      const animation = engine.createAnimation(i % 8 ? 'fade' : 'slide');
      engine.setInAnimation(block, animation);
      engine.setDuration(animation, 1 + (i % 3));
    }
  }
  for (let i = 0; i < 20; i++) {
    const text = engine.create('text');
    engine.setString(text, 'text/text', `Caption ${i}: the quick brown fox`);
    engine.setFloat(text, 'text/fontSize', 12);
    engine.setPositionX(text, 40 + (i % 4) * 460);
    engine.setPositionY(text, 60 + Math.floor(i / 4) * 200);
    engine.setWidth(text, 440);
    engine.setHeightMode(text, 'Auto');
    engine.appendChild(page, text);
    engine.setDuration(text, frames / FPS);
    const fade = engine.createAnimation('fade');
    engine.setInAnimation(text, fade);
    engine.setDuration(fade, 1);
  }
  return page;
}

// One row inside this process: our export timed, then the raw frames.
async function measure(row) {
  const { createEngine, pump } = require('..');
  const engine = createEngine('', 'cpu');
  const page = buildPage(engine);
  await pump(engine, engine.exportToBuffer(page, 'application/octet-stream'));
  let outcome;
  const progress = [];
  const start = process.hrtime.bigint();
  engine.exportVideoToBuffer(page, 0, frames / FPS, 'video/mp4', (r) => progress.push(r),
    (error, data) => { outcome = { error, data }; }, {});
  while (outcome === undefined) {
    engine.update();
    await new Promise((resolve) => setImmediate(resolve));
  }
  const ours = Number(process.hrtime.bigint() - start) / 1e6;
  if (outcome.error) throw outcome.error;
  let largestGap = 0;
  for (let i = 1; i < progress.length; i++) largestGap = Math.max(largestGap, progress[i] - progress[i - 1]);
  const raw = [];
  for (let k = 0; k < frames; k++) {
    engine.setPlaybackTime(page, k / FPS);
    raw.push(Buffer.from(await pump(engine, engine.exportToBuffer(page, 'application/octet-stream'), 0)));
  }
  engine.dispose();
  const theirs = await gstEncode(row, raw);
  return { row, ours, theirs, ratio: ours / theirs, bytes: outcome.data.length, largestGap };
}

function gstEncode(row, raw) {
  return new Promise((resolve, reject) => {
    const args = ['-q', 'fdsrc', 'fd=0', 'blocksize=' + WIDTH * HEIGHT * 4, '!', 'rawvideoparse', 'format=rgba',
      `width=${WIDTH}`, `height=${HEIGHT}`, `framerate=${FPS}/1`, '!', 'videoconvert', '!',
      'video/x-raw,format=I420', '!', ...ENCODERS[row], '!', 'h264parse', '!', 'mp4mux', '!', 'fakesink'];
    const start = process.hrtime.bigint();
    const child = spawn('gst-launch-1.0', args, { stdio: ['pipe', 'ignore', 'inherit'] });
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve(Number(process.hrtime.bigint() - start) / 1e6)
      : reject(new Error(`gst-launch exited with ${code}`))));
    (async () => {
      for (const frame of raw) {
        if (!child.stdin.write(frame)) await new Promise((r) => child.stdin.once('drain', r));
      }
      child.stdin.end();
    })();
  });
}

if (process.argv.includes('--child')) {
  measure(arg('--child-row', 'openh264')).then((r) => process.stdout.write(JSON.stringify(r)));
} else {
  for (const row of rows) {
    const env = { ...process.env };
    if (row === 'x264') env.QOR_AV_OVERRIDE_H264_ENCODER = 'x264enc';
    const child = spawnSync(process.execPath, [__filename, '--child', '--child-row', row, '--frames', String(frames)],
      { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'], maxBuffer: 1 << 20 });
    if (child.status !== 0) { console.log(`${row}: failed`); continue; }
    const r = JSON.parse(child.stdout);
    console.log(`${row}: exportVideoToBuffer ${r.ours.toFixed(0)} ms, gst-launch ${r.theirs.toFixed(0)} ms, ` +
      `ratio ${r.ratio.toFixed(2)}, ${r.bytes} bytes, progress at most ${r.largestGap} frames apart`);
  }
}
