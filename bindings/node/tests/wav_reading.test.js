// WAV files as audio blocks read them, held to sox: a file whose data chunk
// claims more than the file holds (a download or copy that stopped) is
// refused saying so, where it loaded as Ready and played silence; a whole
// file, or one written without knowing its length, plays what sox reads.
// And the messages of sound files that fail say what the file is.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine, fileURI, mediaPage, outcomeOf, runMediaExport } = require('./media_engine.js');
const { dir } = require('./media_files.js');
const { generator } = require('./history_walk.js');
const { encodePng } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { spawnToolSync } = require('./tool_runner.js');
const { toolEnvironment } = require('./tool_environment.js');

// The generator's seed; another one (VANTOR_WAV_SEED) makes other files.
const SEED = Number(process.env.VANTOR_WAV_SEED ?? 105);

const chunk = (id, body) => {
  const header = Buffer.alloc(8);
  header.write(id, 0, 'latin1');
  header.writeUInt32LE(body.length, 4);
  return Buffer.concat([header, body, Buffer.alloc(body.length % 2)]);
};

// A WAV file of `frames` frames of `channels` channels of `kind` samples
// ('u8', 's16', 's24', 's32', 'f32') at `rate`, optionally with a LIST
// chunk before its data; its data chunk claims `claimed` bytes (by default
// those it holds). The samples are a noise from `random`.
function wavBytes(random, { kind, channels, rate, frames, list = false, claimed }) {
  const bits = Number(kind.slice(1));
  const float = kind === 'f32';
  const frameBytes = channels * bits / 8;
  const format = Buffer.alloc(float ? 18 : 16);
  format.writeUInt16LE(float ? 3 : 1, 0);
  format.writeUInt16LE(channels, 2);
  format.writeUInt32LE(rate, 4);
  format.writeUInt32LE(rate * frameBytes, 8);
  format.writeUInt16LE(frameBytes, 12);
  format.writeUInt16LE(bits, 14);
  const samples = Buffer.alloc(frames * frameBytes);
  for (let i = 0; i < samples.length; i += 1) samples[i] = Math.floor(random() * 256);
  if (float) for (let i = 0; i < samples.length; i += 4) samples.writeFloatLE(random() - 0.5, i);
  const fact = Buffer.alloc(4);
  fact.writeUInt32LE(frames);
  const data = chunk('data', samples);
  if (claimed !== undefined) data.writeUInt32LE(claimed, 4);
  const body = Buffer.concat([Buffer.from('WAVE'), chunk('fmt ', format), ...(float ? [chunk('fact', fact)] : []),
    ...(list ? [chunk('LIST', Buffer.from('INFOISFT\u0006\u0000\u0000\u0000seeded', 'latin1'))] : []), data]);
  return Buffer.concat([Buffer.from('RIFF'), Buffer.from(Uint32Array.of(body.length).buffer), body]);
}

// What sox reads of a file: the samples of every channel, and whether it
// warned that the file ended before its data did.
function soxReading(file) {
  const run = spawnToolSync('sox', [file, '-n', 'stat'], { encoding: 'utf8', env: toolEnvironment() });
  assert.equal(run.status, 0, `sox ${file}: ${run.stderr}`);
  return { samples: Number(/Samples read:\s+(\d+)/.exec(run.stderr)[1]), cut: /Premature EOF/.test(run.stderr) };
}

// The outcome of loading `file` into an audio block: its duration, or the
// refusal of the load and the block's error as an export reports it.
async function engineReading(engine, file) {
  const { page, block } = mediaPage(engine, fileURI(file), 'audio');
  const loaded = await outcomeOf(engine, engine.forceLoadAVResource(block), 20000);
  const reading = loaded === 'resolved' ? { duration: engine.getAVResourceTotalDuration(block) } : { refusal: loaded };
  const { error } = await runMediaExport(engine, (progress, result) =>
    engine.exportAudioToBuffer(page, 0, 0, 'audio/wav', progress, result, {}));
  reading.exported = error?.message.replace(`block ${block}`, 'block N') ?? null;
  engine.destroy(engine.getParent(page));
  return reading;
}

// The length of a file not known as it was written (ffmpeg writes this
// size to a pipe): the samples run to the end of the file.
const UNKNOWN = 0xffffffff;

test('WAV files cut short are refused and whole ones play as long as sox reads them, over seeded files', async (t) => {
  if (!hasTool('sox')) return t.skip('sox is not installed (scripts/setup.sh installs it)');
  const engine = cpuEngine(t);
  const random = generator(SEED);
  const pick = (list) => list[Math.floor(random() * list.length)];
  for (let i = 0; i < 24; i += 1) {
    const shape = { kind: pick(['u8', 's16', 's24', 's32', 'f32']), channels: 1 + Math.floor(random() * (i % 4 ? 2 : 6)),
      rate: pick([8000, 22050, 44100, 48000]), frames: 1 + Math.floor(random() * 2000), list: random() < 0.3 };
    const ending = ['whole', 'cut', 'header only', 'length unknown'][i % 4];
    let bytes = wavBytes(random, { ...shape, claimed: ending === 'length unknown' ? UNKNOWN : undefined });
    const dataAt = bytes.indexOf('data', 12, 'latin1') + 8;
    if (ending === 'cut') bytes = bytes.subarray(0, dataAt + Math.floor(random() * (bytes.length - dataAt)));
    if (ending === 'header only') bytes = bytes.subarray(0, dataAt);
    const label = `seed ${SEED}, case ${i}: ${JSON.stringify(shape)}, ${ending}`;
    const file = path.join(dir, `seeded-${i}.wav`);
    fs.writeFileSync(file, bytes);
    const sox = soxReading(file);
    const reading = await engineReading(engine, file);
    if (sox.cut && ending !== 'length unknown') {
      const claimed = bytes.readUInt32LE(dataAt - 4);
      const reason = `WAV file truncated: its data chunk claims ${claimed} bytes, the file holds ${bytes.length - dataAt}`;
      assert.equal(reading.refusal, `Failed to load resource '${fileURI(file)}': ${reason}.\n`, label);
      assert.equal(reading.exported, `The export was cancelled due to block N having an error: AUDIO_DECODING_UNSUPPORTED: ${reason} (${fileURI(file)})\n`, label);
    } else {
      const seconds = sox.samples / shape.channels / shape.rate;
      assert.ok(Math.abs(reading.duration - seconds) < 1e-9, `${label}: ${reading.duration} s, sox reads ${seconds} s`);
      assert.equal(reading.exported, null, label);
    }
  }
});

test('a sound file that fails says what the file is', async (t) => {
  const engine = cpuEngine(t);
  const random = generator(SEED + 1);
  const threeSeconds = wavBytes(random, { kind: 's16', channels: 2, rate: 48000, frames: 144000 });
  const dataAt = 44;
  // ffmpeg's header: a LIST chunk after the format chunk, cut at 44 bytes.
  const listed = wavBytes(random, { kind: 's16', channels: 2, rate: 48000, frames: 10, list: true }).subarray(0, 44);
  const png = encodePng(4, 4, () => [255, 0, 0, 255]);
  const cases = [
    ['3 s claimed, 0.15 s held', 'cut.wav', threeSeconds.subarray(0, dataAt + 28800),
      'WAV file truncated: its data chunk claims 576000 bytes, the file holds 28800'],
    ['only the 44-byte header', 'header.wav', threeSeconds.subarray(0, dataAt),
      'WAV file truncated: its data chunk claims 576000 bytes, the file holds 0'],
    ['a header cut inside its LIST chunk', 'listed.wav', listed,
      '[its "LIST" chunk claims 18 bytes, the file holds 0] WAV file truncated: not enough data to skip unknown chunk'],
    ['text named .wav', 'text.wav', Buffer.from('plain text where a WAV file should be'),
      '[no WAV file: it does not begin with "RIFF"] WAV file truncated: not enough data to skip unknown chunk'],
    // Its sound is refused when it is made, and named no file.
    ['65 channels', 'wide.wav', wavBytes(random, { kind: 's16', channels: 65, rate: 48000, frames: 10 }),
      'The number of channels 65 is above the limit of 64 set by "audioDecoding/maxChannels"'],
    ...['png.wav', 'png.m4a', 'picture.png'].map((name) => [`PNG bytes named ${name}`, name, png,
      'the file is image/png, which the engine does not read as sound or video']),
  ];
  for (const [what, name, bytes, reason] of cases) {
    const file = path.join(dir, `failing-${name}`);
    fs.writeFileSync(file, bytes);
    const { exported } = await engineReading(engine, file);
    assert.equal(exported, `The export was cancelled due to block N having an error: AUDIO_DECODING_UNSUPPORTED: ${reason} (${fileURI(file)})\n`, what);
  }
});
