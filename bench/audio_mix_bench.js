// An offline mix of a 60-s page with 8 sounds (three WAV, three MP3, two
// M4A files; two of them at speed 1.5) exported to WAV, against gst-launch
// mixing the same files decoded (decodebin, audioconvert, audioresample,
// audiomixer, wavenc), as times real time. Run after ./scripts/run.sh:
//   node bench/audio_mix_bench.js
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { createEngine } = require('..');

const seconds = 90;  // enough media for 60 s at speed 1.5
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-audio-bench-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
const kinds = [
  ['wav', 'wavenc'], ['wav', 'wavenc'], ['wav', 'wavenc'],
  ['mp3', 'lamemp3enc'], ['mp3', 'lamemp3enc'], ['mp3', 'lamemp3enc'],
  ['m4a', 'avenc_aac ! mp4mux'], ['m4a', 'avenc_aac ! mp4mux'],
];
const files = kinds.map(([ext, encoder], i) => {
  const file = path.join(dir, `sound${i}.${ext}`);
  const rate = i % 2 === 0 ? 44100 : 48000;
  execFileSync('sh', ['-c', `gst-launch-1.0 -q audiotestsrc wave=sine freq=${220 + 110 * i} volume=0.1 ` +
    `num-buffers=${seconds * 10} samplesperbuffer=${rate / 10} ! audio/x-raw,rate=${rate},channels=2 ! ` +
    `${encoder} ! filesink location=${file}`]);
  return file;
});

function gstMix() {
  const inputs = files.flatMap((file) => ['filesrc', `location=${file}`, '!', 'decodebin', '!', 'audioconvert', '!',
    'audioresample', '!', 'audio/x-raw,format=F32LE,rate=48000,channels=2', '!', 'mix.']);
  const start = process.hrtime.bigint();
  execFileSync('gst-launch-1.0', ['-q', 'audiomixer', 'name=mix', '!', 'wavenc', '!', 'filesink',
    `location=${path.join(dir, 'gst.wav')}`, ...inputs]);
  return Number(process.hrtime.bigint() - start) / 1e9;
}

async function engineMix() {
  const engine = createEngine(dir, 'cpu');
  const scene = engine.createVideoScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setDuration(page, 60);
  files.forEach((file, i) => {
    const audio = engine.create('audio');
    engine.setString(audio, 'audio/fileURI', `file://${file}`);
    engine.appendChild(page, audio);
    engine.setDuration(audio, 60);
    if (i === 2 || i === 5) engine.setFloat(audio, 'playback/speed', 1.5);
  });
  let outcome;
  const start = process.hrtime.bigint();
  engine.exportAudioToBuffer(page, 0, 0, 'audio/wav', () => {}, (error, data) => { outcome = { error, data }; }, {});
  while (outcome === undefined) {
    engine.update();
    await new Promise((resolve) => setImmediate(resolve));
  }
  const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  engine.dispose();
  if (outcome.error) throw outcome.error;
  return elapsed;
}

(async () => {
  const ours = await engineMix();
  const theirs = gstMix();
  console.log(`engine: 60 s of 8 sounds in ${ours.toFixed(2)} s, ${(60 / ours).toFixed(1)}x real time`);
  console.log(`gst-launch audiomixer: ${seconds} s of 8 sounds in ${theirs.toFixed(2)} s, ` +
    `${(seconds / theirs).toFixed(1)}x real time`);
})();
