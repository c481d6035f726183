// The media export scripts of examples/ run as a user runs them and write
// the files they promise: an MP4 of two seconds with a video and an audio
// track, and a WAV of the mixed tones of a three-second page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { discover } = require('./media_blocks_files.js');

const examples = path.join(__dirname, '..', '..', '..', 'examples');

// Runs examples/<name>.js writing `file` in a fresh folder (or in its
// folder `below`, made first), with the environment's variables and
// `env`; its path.
function runExample(t, name, file, { below = '', env = {} } = {}) {
  const folder = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-example-')), below);
  fs.mkdirSync(folder, { recursive: true });
  t.after(() => fs.rmSync(below ? path.dirname(folder) : folder, { recursive: true, force: true }));
  const output = path.join(folder, file);
  const run = spawnSync(process.execPath, [path.join(examples, `${name}.js`), output],
    { encoding: 'utf8', timeout: 240000, env: { ...process.env, ...env } });
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stdout, new RegExp(`(Wrote|to) ${output.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}`));
  return output;
}

test('examples/export_video.js writes a two-second MP4 with video and audio', (t) => {
  const output = runExample(t, 'export_video', 'clip.mp4');
  const bytes = fs.readFileSync(output);
  assert.equal(bytes.toString('latin1', 4, 8), 'ftyp');
  const { text, seconds } = discover(output);
  assert.ok(Math.abs(seconds - 2) < 0.1, `duration ${seconds}`);
  assert.match(text, /video(\s*#\d+)?: H\.264/i);
  assert.match(text, /audio(\s*#\d+)?: MPEG-4 AAC/i);
  assert.match(text, /Width: 320/);
  assert.match(text, /Height: 180/);
});

test('examples/export_audio.js writes the mixed page as a float WAV at 48000 Hz in stereo', (t) => {
  const output = runExample(t, 'export_audio', 'mix.wav');
  const b = fs.readFileSync(output);
  assert.equal(b.toString('latin1', 0, 4), 'RIFF');
  assert.equal(b.toString('latin1', 8, 12), 'WAVE');
  const data = b.indexOf('data', 12, 'latin1');
  const format = b.indexOf('fmt ', 12, 'latin1');
  assert.equal(b.readUInt16LE(format + 8), 3, 'IEEE float samples');
  assert.equal(b.readUInt16LE(format + 10), 2, 'two channels');
  assert.equal(b.readUInt32LE(format + 12), 48000, 'sample rate');
  const frames = b.readUInt32LE(data + 4) / 8;
  assert.equal(frames, 3 * 48000, 'three seconds');
  // Loudness of each second: the A, the A with the E, silence.
  const rms = (from, to) => {
    let sum = 0;
    for (let i = from; i < to; i++) sum += b.readFloatLE(data + 8 + i * 8) ** 2;
    return Math.sqrt(sum / (to - from));
  };
  const seconds = [0, 1, 2].map((s) => rms(s * 48000 + 2400, (s + 1) * 48000 - 2400));
  assert.ok(seconds[0] > 0.1, `the first second sounds (${seconds[0]})`);
  assert.ok(seconds[1] > seconds[0] * 1.05, `the E adds to the second second (${seconds})`);
  assert.ok(seconds[2] < 1e-4, `the last second is silent (${seconds[2]})`);
});

// Folders named with what a URI writes otherwise than as itself, or not at
// all: the scene's files go into such a folder, and the audio script reads
// its tones from one made in the temporary folder the environment names
// (the script once wrote "file://" before the tones' paths, which named
// no file, or one elsewhere, past a "#", "?" or "%").
const FOLDERS = ['a b', 'grüße ü', '#1', '100%', 'what?', 'semi;colon', 'it\'s "quoted"', 'x'.repeat(200)];

test('the examples write into folders of any name and read their media from one', (t) => {
  for (const name of FOLDERS) {
    const scene = runExample(t, 'save_scene', 'sample.scene', { below: name });
    for (const file of ['sample.scene', 'sample.png', 'sample.pdf']) {
      assert.ok(fs.statSync(path.join(path.dirname(scene), file)).size > 100, `${name}: ${file}`);
    }
    const temporary = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-example-'));
    t.after(() => fs.rmSync(temporary, { recursive: true, force: true }));
    const tones = path.join(temporary, name);
    fs.mkdirSync(tones);
    const mix = runExample(t, 'export_audio', 'mix.wav', { below: name, env: { TMPDIR: tones } });
    assert.equal(fs.readFileSync(mix).toString('latin1', 8, 12), 'WAVE', `${name}: the mix`);
  }
});
