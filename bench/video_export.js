// A 1080p page (200 shapes and 20 text blocks, animated) exported for 300
// frames at 30 fps with exportVideoToBuffer, against the same frames (raw
// RGBA from exportToBuffer at each frame time, drawn beforehand and held in
// memory) encoded by gst-launch with the same encoder and settings; only
// gst-launch is timed on its side, while ours includes drawing every frame.
// The two sides run in alternating rounds in one process, so that the load
// of the machine falls on both alike; each round gives a ratio, and the
// median is reported. The raw frames sit in one file in memory (/dev/shm)
// that gst-launch reads as its standard input, so that no writer competes
// with it for the cores. Both sides' output sizes are printed: equal
// settings give files of about the same size. A second row does the same
// with x264enc on both sides (through the encoder override, in a process of
// its own). It also checks that progress arrives at least once per 10
// frames. Run after ./scripts/run.sh, pinned to two free cores:
//   taskset -c 8,9 node bench/video_export.js [--frames 300] [--rounds 3] [--rows openh264,x264]
'use strict';
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const arg = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const frames = Number(arg('--frames', 300));
const rows = arg('--rows', 'openh264,x264').split(',');
const rounds = Number(arg('--rounds', 3));
const WIDTH = 1920, HEIGHT = 1080, FPS = 30;
// The settings the engine gives openh264enc at 1080p (8 Mbit/s) and x264enc.
const ENCODERS = {
  openh264: ['openh264enc', 'bitrate=8388608', 'complexity=1', 'enable-frame-skip=false', 'rate-control=1'],
  x264: ['x264enc', 'tune=zerolatency', 'bitrate=8388'],
};

// Only the measuring child processes load the module.
const vantor = () => require('..');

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

// One export of ours, timed from the call to the completion.
async function exportOnce(engine, page) {
  let outcome;
  const progress = [];
  const start = process.hrtime.bigint();
  engine.exportVideoToBuffer(page, 0, frames / FPS, 'video/mp4', (r) => progress.push(r),
    (error, data) => { outcome = { error, data }; }, {});
  while (outcome === undefined) {
    engine.update();
    await new Promise((resolve) => setImmediate(resolve));
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (outcome.error) throw outcome.error;
  let largestGap = 0;
  for (let i = 1; i < progress.length; i++) largestGap = Math.max(largestGap, progress[i] - progress[i - 1]);
  return { ms, bytes: outcome.data.length, largestGap };
}

// The raw frames at each frame time, written one after the other into a
// file in memory.
async function writeRawFrames(engine, page, file) {
  const out = fs.openSync(file, 'w');
  try {
    for (let k = 0; k < frames; k++) {
      engine.setPlaybackTime(page, k / FPS);
      const frame = await vantor().pump(engine, engine.exportToBuffer(page, 'application/octet-stream'), 0);
      if (frame.length !== WIDTH * HEIGHT * 4) throw new Error(`frame ${k} has ${frame.length} bytes`);
      fs.writeSync(out, frame);
    }
  } finally {
    fs.closeSync(out);
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// One row inside this process: the raw frames first, then rounds of ours
// and theirs in turn.
async function measure(row) {
  const engine = vantor().createEngine('', 'cpu');
  const page = buildPage(engine);
  await vantor().pump(engine, engine.exportToBuffer(page, 'application/octet-stream'));
  const dir = fs.mkdtempSync(path.join(fs.existsSync('/dev/shm') ? '/dev/shm' : os.tmpdir(), 'video-bench-'));
  const raw = path.join(dir, 'frames.rgba');
  const encoded = path.join(dir, 'out.mp4');
  try {
    await writeRawFrames(engine, page, raw);
    const results = [];
    for (let round = 0; round < rounds; round++) {
      const ours = await exportOnce(engine, page);
      const theirs = await gstEncode(row, raw, encoded);
      results.push({ ours: ours.ms, theirs, ratio: ours.ms / theirs, bytes: ours.bytes, theirBytes: fs.statSync(encoded).size,
        largestGap: ours.largestGap });
    }
    return { row, results, ratio: median(results.map((r) => r.ratio)) };
  } finally {
    engine.dispose();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function gstEncode(row, raw, encoded) {
  return new Promise((resolve, reject) => {
    const args = ['-q', 'fdsrc', 'fd=0', 'blocksize=' + WIDTH * HEIGHT * 4, '!', 'rawvideoparse', 'format=rgba',
      `width=${WIDTH}`, `height=${HEIGHT}`, `framerate=${FPS}/1`, '!', 'videoconvert', '!',
      'video/x-raw,format=I420', '!', ...ENCODERS[row], '!', 'h264parse', '!', 'mp4mux', '!', 'filesink',
      `location=${encoded}`];
    const input = fs.openSync(raw, 'r');
    const start = process.hrtime.bigint();
    const child = spawn('gst-launch-1.0', args, { stdio: [input, 'ignore', 'inherit'] });
    fs.closeSync(input);
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve(Number(process.hrtime.bigint() - start) / 1e6)
      : reject(new Error(`gst-launch exited with ${code}`))));
  });
}

if (process.argv.includes('--child')) {
  measure(arg('--child-row', 'openh264')).then((r) => process.stdout.write(JSON.stringify(r)));
} else {
  for (const row of rows) {
    const env = { ...process.env };
    if (row === 'x264') env.QOR_AV_OVERRIDE_H264_ENCODER = 'x264enc';
    const child = spawnSync(process.execPath,
      [__filename, '--child', '--child-row', row, '--frames', String(frames), '--rounds', String(rounds)],
      { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'], maxBuffer: 1 << 20 });
    if (child.status !== 0) { console.log(`${row}: failed`); continue; }
    const r = JSON.parse(child.stdout);
    r.results.forEach((x, i) => console.log(`${row} round ${i + 1}: exportVideoToBuffer ${x.ours.toFixed(0)} ms ` +
      `(${x.bytes} bytes), gst-launch ${x.theirs.toFixed(0)} ms (${x.theirBytes} bytes), ratio ${x.ratio.toFixed(2)}, ` +
      `progress at most ${x.largestGap} frames apart`));
    console.log(`${row}: median ratio ${r.ratio.toFixed(2)} over ${r.results.length} rounds of ${frames} frames`);
  }
}
