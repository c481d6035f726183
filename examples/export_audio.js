// Mixes the sound of a page and exports it: a page of three seconds with
// two audio blocks playing tones written here as WAV files, an A of two
// seconds and an E from the second second on at half the volume, mixed
// offline into a WAV file of 32-bit float samples at 48000 Hz in two
// channels. The export
// reports its progress through one callback and delivers the file through
// another; the script keeps the frame loop going until the file has
// arrived.
// Usage: node examples/export_audio.js [output file]
// (default: build/example.wav in the checkout; ".m4a" exports AAC instead).
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { createEngine } = require('..');

// A 16-bit mono WAV file of a sine tone.
function toneWav(file, hz, seconds, rate = 44100) {
  const frames = Math.round(rate * seconds);
  const bytes = Buffer.alloc(44 + frames * 2);
  bytes.write('RIFF', 0);
  bytes.writeUInt32LE(36 + frames * 2, 4);
  bytes.write('WAVEfmt ', 8);
  bytes.writeUInt32LE(16, 16);
  bytes.writeUInt16LE(1, 20); // PCM
  bytes.writeUInt16LE(1, 22); // one channel
  bytes.writeUInt32LE(rate, 24);
  bytes.writeUInt32LE(rate * 2, 28);
  bytes.writeUInt16LE(2, 32);
  bytes.writeUInt16LE(16, 34);
  bytes.write('data', 36);
  bytes.writeUInt32LE(frames * 2, 40);
  for (let i = 0; i < frames; i++) bytes.writeInt16LE(Math.round(8000 * Math.sin(2 * Math.PI * hz * i / rate)), 44 + i * 2);
  fs.writeFileSync(file, bytes);
  return file;
}

async function main() {
  const output = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'example.wav'));
  const mimeType = output.endsWith('.m4a') ? 'audio/mp4' : 'audio/wav';
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-audio-'));
  // Local files are read below the base path.
  const engine = createEngine(folder, 'cpu');
  try {
    const scene = engine.createVideoScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setDuration(page, 3);
    // [frequency, start, length, volume]
    for (const [hz, offset, seconds, volume] of [[440, 0, 2, 1], [660, 1, 1, 0.5]]) {
      const audio = engine.create('audio');
      const tone = toneWav(path.join(folder, `tone${hz}.wav`), hz, seconds);
      // The file's URI, whatever the folder's name holds.
      engine.setString(audio, 'audio/fileURI', pathToFileURL(tone).href);
      engine.appendChild(page, audio);
      engine.setTimeOffset(audio, offset);
      engine.setDuration(audio, seconds);
      engine.setVolume(audio, volume);
    }

    let result;
    engine.exportAudioToBuffer(page, 0, 0, mimeType,
      (rendered, encoded, total) => process.stdout.write(`\r${rendered} of ${total} mixed, ${encoded} written`),
      (error, data) => { result = { error, data }; },
      {});
    while (result === undefined) {
      engine.update();
      await new Promise((resolve) => setImmediate(resolve));
    }
    process.stdout.write('\n');
    if (result.error) throw result.error;
    fs.mkdirSync(path.dirname(output), { recursive: true });
    fs.writeFileSync(output, result.data);
    console.log(`Wrote ${output} (${result.data.length} bytes)`);
  } finally {
    engine.dispose();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
