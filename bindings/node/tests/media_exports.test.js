// The files of media exports and what an export says on standard error:
// the M4A and MP4 layouts of the engine's MP4 writer, MP4 exports of the same page
// that are the same bytes, no encoder error line on a good export, and a
// video the default decoder cannot read that names its profile and the
// decoder element.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine, fileURI, runMediaExport, timedPage } = require('./media_engine.js');
const { dir } = require('./media_files.js');
const { exportVideo } = require('./video_export_support.js');
const { wavFile, beep } = require('./sound_files.js');
const { runTool } = require('./run_tool.js');

const beepWav = wavFile('layout-beep.wav', 2, beep(0.5));

function addAudio(engine, page, file) {
  const audio = engine.create('audio');
  engine.setString(audio, 'audio/fileURI', fileURI(file));
  engine.appendChild(page, audio);
  return audio;
}

// The top-level boxes of an MP4 file: [type, offset, size].
function topLevelBoxes(bytes) {
  const boxes = [];
  for (let at = 0; at + 8 <= bytes.length;) {
    let size = bytes.readUInt32BE(at);
    if (size === 1) size = Number(bytes.readBigUInt64BE(at + 8));
    boxes.push([bytes.toString('latin1', at + 4, at + 8), at, size]);
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

// What ffprobe reads of a file's type box: its major and compatible brands.
function brands(bytes, name) {
  const file = path.join(dir, `layout-${name}.${name.toLowerCase()}`);
  fs.writeFileSync(file, bytes);
  const tags = JSON.parse(runTool('ffprobe', ['-v', 'error', '-show_entries', 'format_tags=major_brand,compatible_brands',
    '-of', 'json', file], { encoding: 'utf8' })).format.tags;
  return [tags.major_brand, tags.compatible_brands];
}

// A movie's file type box names "mp42"; sound alone names "M4A ", the brand
// players take for an audio file (read as "mp42", a video, an M4A export
// passed for a movie without pictures).
test('M4A and MP4 exports start with the file type box of their kind, then the placeholder and the samples', async (t) => {
  const engine = cpuEngine(t);
  const page = timedPage(engine, [32, 32], 2);
  addAudio(engine, page, beepWav);
  const m4a = await runMediaExport(engine, (progress, result) =>
    engine.exportAudioToBuffer(page, 0, 2, 'audio/mp4', progress, result, {}));
  const mp4 = await exportVideo(engine, page, { duration: 1 });
  const cases = [
    ['M4A', m4a, ['M4A ', 'M4A mp42isom'], 28],
    ['MP4', mp4, ['mp42', 'mp42isom'], 24],
  ];
  for (const [name, { error, data }, [major, compatible], typeBox] of cases) {
    assert.equal(error, null);
    const bytes = Buffer.from(data);
    assert.deepEqual(bytes.subarray(0, typeBox), Buffer.from([0, 0, 0, typeBox, ...Buffer.from(`ftyp${major}`),
      0, 0, 0, 0, ...Buffer.from(compatible)]), `${name} file type box`);
    assert.deepEqual(brands(bytes, name), [major, compatible], `${name}: the brands ffprobe reads`);
    const boxes = topLevelBoxes(bytes);
    assert.deepEqual(boxes.map(([type]) => type), ['ftyp', 'free', 'mdat', 'moov'], name);
    assert.deepEqual(boxes[1].slice(1), [typeBox, 8], `${name}: the placeholder after the type box`);
    assert.equal(boxes[2][1], typeBox + 8, `${name}: the media data box, its samples 8 bytes on`);
    assert.equal(boxes[3][1] + boxes[3][2], bytes.length, `${name}: the index at the end`);
  }
});

test('MP4 exports of the same page are the same bytes', async (t) => {
  const engine = cpuEngine(t);
  // Frames large enough that the two encoders' timing varies.
  const page = timedPage(engine, [640, 360], 2);
  const square = engine.create('graphic');
  engine.setShape(square, engine.createShape('rect'));
  engine.setFill(square, engine.createFill('color'));
  engine.setWidth(square, 320);
  engine.setHeight(square, 180);
  engine.appendChild(page, square);
  engine.setDuration(square, 2);
  const fade = engine.createAnimation('fade');
  engine.setInAnimation(square, fade);
  engine.setDuration(fade, 1);
  const tone = addAudio(engine, page, wavFile('layout-tone.wav', 2, (time) => 0.3 * Math.sin(2 * Math.PI * 330 * time)));
  engine.setDuration(tone, 2);
  // Three exports: the encoders deliver at different moments each time.
  const files = [];
  for (let i = 0; i < 3; i++) {
    const { error, data } = await exportVideo(engine, page, { duration: 2 });
    assert.equal(error, null);
    files.push(Buffer.from(data));
  }
  for (const other of files.slice(1)) {
    let differing = 0;
    for (let i = 0; i < Math.min(files[0].length, other.length); i++) differing += files[0][i] !== other[i];
    assert.equal(other.length, files[0].length);
    assert.equal(differing, 0, `${differing} bytes differ`);
  }
});

// Runs `body` (with `engine`, `page` and `exportVideo(page, seconds)` in
// scope) in a child process and hands back its standard error.
function stderrOf(body) {
  const script = `
    const mod = require(${JSON.stringify(require.resolve('../../../index.js'))});
    const engine = mod.createEngine(${JSON.stringify(dir)}, 'cpu');
    const scene = engine.createVideoScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 64);
    engine.setHeight(page, 48);
    engine.setDuration(page, 1);
    function exportVideo(seconds) {
      return new Promise((resolve) => {
        let result;
        engine.exportVideoToBuffer(page, 0, seconds, 'video/mp4', () => {}, (error, data) => { result = { error, data }; }, {});
        const step = () => { engine.update(); if (result) resolve(result); else setImmediate(step); };
        step();
      });
    }
    (async () => { ${body} engine.dispose(); })();
  `;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 120000 });
  assert.equal(run.status, 0, run.stderr);
  return run;
}

test('a good video export writes no encoder error to standard error', () => {
  const { stderr, stdout } = stderrOf(`
    const square = engine.create('graphic');
    engine.setShape(square, engine.createShape('rect'));
    engine.setFill(square, engine.createFill('color'));
    engine.setWidth(square, 16);
    engine.setHeight(square, 16);
    engine.appendChild(page, square);
    const { error, data } = await exportVideo(1);
    process.stdout.write(String(error === null && data.length > 0));
  `);
  assert.equal(stdout, 'true');
  assert.doesNotMatch(stderr, /OpenH264|cmInitParaError|Error/);
  // The notice on the open-source codecs stays.
  assert.match(stderr, /IMPORTANT: Open Source Codec Usage Warning/);
});

test('a video the default decoder cannot read logs its profile and the decoder element', () => {
  // x264's choice for videotestsrc's 4:4:4 frames: High 4:4:4 Predictive.
  const file = path.join(dir, 'high444.mp4');
  runTool('gst-launch-1.0', ['-q', 'videotestsrc', 'num-buffers=15', '!', 'video/x-raw,width=64,height=48', '!',
    'x264enc', '!', 'mp4mux', '!', 'filesink', `location=${file}`], { stdio: ['ignore', 'ignore', 'inherit'] });
  const { stderr, stdout } = stderrOf(`
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    const fill = engine.createFill('video');
    engine.setString(fill, 'fill/video/fileURI', ${JSON.stringify(fileURI(file))});
    engine.setFill(graphic, fill);
    engine.appendChild(page, graphic);
    const { error } = await exportVideo(0.5);
    process.stdout.write(JSON.stringify([error && error.message, engine.getState(fill)]));
  `);
  const [message, state] = JSON.parse(stdout);
  assert.ok(message.endsWith(`having an error: VIDEO_DECODING_UNSUPPORTED: Internal data stream error (${fileURI(file)})\n`),
    message);
  assert.deepEqual(state, { type: 'Error', errorType: 'VideoDecoding' });
  assert.match(stderr,
    /The H\.264 decoder element openh264dec does not read profile high-4:4:4 \(QOR_AV_OVERRIDE_H264_DECODER names another\)\./);
});
