// Every message the host reads about a media file that failed gives the
// reason and the URI, and nothing of the engine's insides: no C++
// signature, source file or line.
'use strict';
// The fetch time-outs of this process are a fifteenth of the engine's.
process.env.QOR_TEST_FETCH_TIME_DIVISOR = '15';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const { mod } = require('./support.js');
const { addGraphic, pageOfSize } = require('./blocks_support.js');
const { encodePng } = require('./image_files.js');
const { mediaPage, outcomeOf, settle, videoPage } = require('./media_engine.js');
const { dir, scrambledVideo, write } = require('./media_files.js');
const { secondsVideo, streamServer } = require('./media_stream_files.js');
const { storedZip } = require('./zip_files.js');
const bombs = require('./fixtures/image_bombs.js');
const { heifFile, malformedAssetDocuments, mp3WithOversizedTag, noiseBytes } = require('./fixtures/hostile_files.js');

function engineFor(t) {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  return engine;
}

// Keeps frames running until `done()` holds or `limitMs` passes.
async function until(engine, done, limitMs) {
  for (const start = Date.now(); !done() && Date.now() - start < limitMs;) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
}

// The first error a thumbnail sequence of the fill hands its callback.
async function sequenceError(engine, fill, from, to) {
  const errors = [];
  engine.generateVideoThumbnailSequence(fill, 16, from, to, 2, (error) => { if (error) errors.push(error.message); });
  await until(engine, () => errors.length > 0, 20000);
  return errors[0] ?? 'no error';
}

// A server that answers /cut-<name> with the start of a whole answer and
// then drops the connection, and everything else with 404.
async function failingServer(t) {
  const server = http.createServer((request, response) => {
    if (request.url.startsWith('/cut-')) {
      response.writeHead(200, { 'Content-Length': '1000' });
      response.write(Buffer.alloc(10));
      setImmediate(() => response.socket.destroy());
      return;
    }
    response.writeHead(404).end('missing');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  return (route) => `http://127.0.0.1:${server.address().port}${route}`;
}

// The messages of every way the host meets a failed file: [what, message].
async function messagesOf(engine, uri, kind) {
  const { page, block } = mediaPage(engine, uri, kind);
  const messages = [];
  const add = async (what, promise) => messages.push([what, await outcomeOf(engine, promise, 20000)]);
  await add('forced load', engine.forceLoadAVResource(block));
  await add('export', engine.exportToBuffer(page, 'image/png'));
  if (kind === 'video') {
    await add('thumbnail', engine.getVideoFillThumbnail(block, 16));
    await add('atlas', engine.getVideoFillThumbnailAtlas(block, 1, 2, 16));
  }
  return messages;
}

function assertPlain(name, message, reason, uri) {
  assert.notEqual(message, 'resolved', name);
  assert.notEqual(message, 'pending', name);
  assert.ok(message.includes(reason), `${name}: the reason "${reason}" in ${JSON.stringify(message)}`);
  assert.ok(message.includes(uri), `${name}: the URI in ${JSON.stringify(message)}`);
  for (const inside of ['Function:', 'File:', 'Line:', 'qor::', '.cpp']) {
    assert.ok(!message.includes(inside), `${name}: "${inside}" in ${JSON.stringify(message)}`);
  }
}

test('the messages of a failed file give the reason and the URI and nothing of the engine\'s insides',
  { timeout: 120000 }, async (t) => {
    const url = await failingServer(t);
    const cases = [
      ['an HTTP 404 video', url('/a.mp4'), 'video', 'HTTP status 404'],
      ['an HTTP 404 sound', url('/a.m4a'), 'audio', 'HTTP status 404'],
      ['a video whose first answer is cut short', url('/cut-a.mp4'), 'video', 'the answer broke off'],
      ['a sound whose first answer is cut short', url('/cut-a.m4a'), 'audio', 'the answer broke off'],
      ['a video outside the base path', 'file:///etc/hostname', 'video', 'outside the folders the engine may read'],
      ['a sound outside the base path', 'file:///etc/hostname', 'audio', 'outside the folders the engine may read'],
    ];
    for (const [name, uri, kind, reason] of cases) {
      const engine = engineFor(t);
      for (const [what, message] of await messagesOf(engine, uri, kind)) {
        assertPlain(`${name}, ${what}`, message, reason, uri);
      }
    }
  });

test('a stream whose later ranges fail says so with the URI in its thumbnails and exports', { timeout: 120000 },
  async (t) => {
    let honest = true;
    const server = await streamServer(secondsVideo(), {
      answer: (index, first, last, response, bytes) => {
        if (honest) return false;
        response.writeHead(416, { 'Content-Range': `bytes */${bytes.length}` });
        response.end();
        return true;
      },
    });
    t.after(() => server.close());
    const engine = engineFor(t);
    const { page, fill } = videoPage(engine, server.url, [192, 108]);
    assert.equal(await outcomeOf(engine, engine.exportToBuffer(page, 'image/png'), 30000), 'resolved');
    honest = false;
    const reason = 'Failed to fetch range after max retries: HTTP status 416';
    assertPlain('the thumbnails', await sequenceError(engine, fill, 20, 40), reason, server.url);
    engine.setPlaybackTime(page, 20);
    const later = await outcomeOf(engine, engine.exportToBuffer(page, 'image/png'), 20000);
    assertPlain('the export', later, reason, server.url);
    assertPlain('a thumbnail', await outcomeOf(engine, engine.getVideoFillThumbnail(fill, 16), 20000), reason,
      server.url);
  });

// A tenth of a second of a tone in 32-bit samples, as sox writes them.
function soxWav() {
  const file = path.join(dir, 'sox-32-bit.wav');
  execFileSync('sox', ['-n', '-b', '32', '-r', '48000', file, 'synth', '0.1', 'sine', '440']);
  return fs.readFileSync(file);
}

// A page of a graphic whose image fill shows `uri`.
function imagePage(engine, uri) {
  const { page } = pageOfSize(engine, [16, 16]);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  addGraphic(engine, page, 'rect', [0, 0, 16, 16], fill);
  return { page, fill };
}

// Files that came but cannot be used, and the message each way of meeting
// them gives: [name, file name, bytes (or what makes them), what is asked
// of it, the reason it names, the message's fixed words (a catalogue text
// its end keeps after the context that says why), the block state the
// failure leaves]. The message names the file's URI; an asset document
// given as text has none.
const undecodableFiles = () => {
  const png = encodePng(64, 64, (x, y) => [x * 4, y * 4, (x ^ y) & 255, 255]);
  const halfJpeg = (jpeg) => jpeg.subarray(0, jpeg.length >> 1);
  const scrambled = () => fs.readFileSync(scrambledVideo());
  const assetRows = malformedAssetDocuments.map(([name, text], i) => [`an asset document with ${name}`, null, text,
    'asset document', ['the text is no JSON: parse error at line 1, column 55: syntax error while parsing value - ' +
      'invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF',
    "the text is no JSON: number overflow parsing '1e309'"][i],
    "Invalid JSON content for local asset source. Expected 'id' and 'assets' fields."]);
  return [
    ['a PNG declaring 900 million pixels, added to a source set', 'huge.png', bombs.pngHeaderBomb(), 'source set',
      'pixels to decode, more than the decoder allows', 'Failed to load image.'],
    ['random bytes, added to a source set', 'noise.png', noiseBytes(4096), 'source set', 'Unknown image format',
      'Failed to load image.'],
    ['a HEIF picture, added to a source set', 'photo.heic', heifFile(), 'source set',
      'the file is image/heic, which the engine does not read as an image', 'Failed to load image.'],
    ['a PNG cut short, exported', 'cut.png', png.subarray(0, png.length - 200), 'image export',
      'IMAGE_DECODING_UNSUPPORTED: Could not decode the PNG: The PNG ends early', '', { errorType: 'ImageDecoding' }],
    ['a JPEG cut short, exported', 'cut.jpg', halfJpeg, 'image export', 'IMAGE_DECODING_UNSUPPORTED: Could not ', '',
      { errorType: 'ImageDecoding' }],
    ['random bytes as an M4A, force-loaded', 'noise.m4a', noiseBytes(3000), 'sound load',
      'Could not open the MP4 file', 'Failed to load resource ', { errorType: 'AudioDecoding' }],
    ['random bytes as an M4A, exported', 'noise2.m4a', noiseBytes(3000), 'sound export',
      'AUDIO_DECODING_UNSUPPORTED: Could not open the MP4 file', '', { errorType: 'AudioDecoding' }],
    ['a file that is no WAV, exported', 'noise.wav', noiseBytes(3000), 'sound export',
      'AUDIO_DECODING_UNSUPPORTED: [no WAV file: it does not begin with "RIFF"] WAV file truncated', '',
      { errorType: 'AudioDecoding' }],
    // What sox writes for 32-bit samples by default: a WAVE_FORMAT_EXTENSIBLE
    // header, which the engine does not read.
    ['a 32-bit WAV from sox, exported', 'sox.wav', soxWav, 'sound export',
      'AUDIO_DECODING_UNSUPPORTED: [a WAVE_FORMAT_EXTENSIBLE file (format 65534); the engine reads PCM (1) and ' +
      'IEEE float (3)] Unsupported WAV audio format: 65534', '', { errorType: 'AudioDecoding' }],
    // The frame index found frames in what the tag holds, and the block was
    // Ready with a second of silence.
    ['an MP3 whose ID3 tag claims more than it holds, force-loaded', 'tag.mp3', mp3WithOversizedTag(), 'sound load',
      'the ID3v2 tag at byte 0 declares 268435465 bytes, more than the 154 bytes of the file from there', '',
      { errorType: 'AudioDecoding' }],
    // The fill's own frame (0 s) and the thumbnail's (1 s) are decoded on threads of their own:
    // whichever fails first names its time.
    ['a video of scrambled pictures, its thumbnail', 'scrambled.mp4', scrambled, 'thumbnail',
      'Fatal video decoding error: the stream ended without the frame at ', ''],
    ['a video of scrambled pictures, exported', 'scrambled2.mp4', scrambled, 'video export',
      'VIDEO_DECODING_UNSUPPORTED: Fatal video decoding error: ', '', { errorType: 'VideoDecoding' }],
    // Refused in the words of its setting (as its save would be), where it
    // blamed memory.
    ['an archive that inflates 1,000 times', 'ratio.zip',
      storedZip([{ name: 'scene.scene', data: Buffer.alloc(8 << 20, 32), deflated: true }]), 'archive', '',
      "Archive entry 'scene.scene' compression ratio (its size over its compressed size) " +
      `${Math.ceil((8 << 20) / zlib.deflateRawSync(Buffer.alloc(8 << 20, 32), { level: 9 }).length)} is above the ` +
      'limit of 250 set by "archival/maxCompressionRatio".'],
    ...assetRows,
  ];
};

// What the engine answers when `ask` is made of the file at `uri` (or of
// the text), and the state of the block that shows it.
async function askOf(engine, uri, ask, text) {
  if (ask === 'asset document') {
    try {
      engine.addLocalAssetSourceFromJSONString(text);
      return { message: 'added' };
    } catch (error) {
      return { message: error.message };
    }
  }
  if (ask === 'archive') return { message: await outcomeOf(engine, engine.loadSceneFromArchiveURL(uri), 20000) };
  if (ask === 'source set' || ask === 'image export') {
    const { page, fill } = imagePage(engine, uri);
    const promise = ask === 'source set' ? engine.addImageFileURIToSourceSet(fill, 'fill/image/sourceSet', uri)
      : engine.exportToBuffer(page, 'image/png');
    return { message: await outcomeOf(engine, promise, 20000), state: engine.getState(fill) };
  }
  const kind = ask.startsWith('sound') ? 'audio' : 'video';
  const { page, block } = mediaPage(engine, uri, kind);
  const promise = ask === 'sound load' ? engine.forceLoadAVResource(block)
    : ask === 'thumbnail' ? engine.getVideoFillThumbnail(block, 16) : engine.exportToBuffer(page, 'image/png');
  return { message: await outcomeOf(engine, promise, 20000), state: engine.getState(block) };
}

test('a file that came but cannot be used says why, names its URI and keeps the fixed words of its message',
  { timeout: 120000 }, async (t) => {
    const engine = engineFor(t);
    // The JPEG is an export of another engine's page.
    const jpegSource = engineFor(t);
    const jpeg = Buffer.from(await settle(jpegSource,
      jpegSource.exportToBuffer(pageOfSize(jpegSource, [64, 64]).page, 'image/jpeg')));
    for (const [name, file, given, ask, reason, words, state] of undecodableFiles()) {
      const bytes = typeof given === 'function' ? given(jpeg) : given;
      const uri = file ? `file://${write(file, bytes)}` : '';
      const { message, state: shown } = await askOf(engine, uri, ask, bytes);
      assertPlain(name, message, reason, uri);
      if (words) {
        // The fixed words after the context in square brackets, which says why.
        const tail = `] ${words}${words.startsWith('Failed to load resource') ? `${uri}.` : ''}\n`;
        assert.ok(message.startsWith('[') && message.endsWith(tail), `${name}: ${JSON.stringify(message)}`);
        assert.ok(message.slice(0, -tail.length).includes(reason), `${name}: ${JSON.stringify(message)}`);
      }
      if (state) assert.deepEqual(shown, { type: 'Error', ...state }, name);
    }
  });

// Documents and files the engine refused without a word of why: a scene
// URL that names a pipe or a file beyond the size a fetch reads, an asset
// definition at such a URL, a font there (whose fetch reason ended in a line
// break of its own), and a document whose text holds a lone surrogate
// escape.
test('a refused document says why before its fixed words', { timeout: 60000 }, async (t) => {
  const engine = engineFor(t);
  const pipe = path.join(dir, 'pipe.scene');
  execFileSync('mkfifo', [pipe]);
  const large = path.join(dir, 'large.scene');
  fs.writeFileSync(large, '');
  fs.truncateSync(large, 1100 * 2 ** 20);  // sparse: nothing is written
  const tooLarge = `File ${large} has size ${1100 * 2 ** 20} larger than the maximum supported 1073741824`;
  for (const [file, reason] of [[pipe, 'not a regular file'], [large, tooLarge]]) {
    const uri = `file://${file}`;
    const refusals = [
      [() => engine.loadSceneFromURL(uri), `[${reason}] Could not load scene from ${uri}.\n`],
      [() => engine.loadBlocksFromURL(uri), `[${reason}] Could not load blocks from ${uri}.\n`],
      [() => engine.addLocalAssetSourceFromJSONURI(uri), `[${reason}] Could not fetch JSON: ${uri}\n`],
      // The reason ended in a line break of its own: "...\n.\n".
      [() => engine.getFontMetrics(uri), `Failed to load font '${uri}': Fetch failed: ${reason}.\n`],
    ];
    for (const [start, message] of refusals) assert.equal(await outcomeOf(engine, start(), 20000), message);
  }
  // The name of a graphic as a lone high surrogate escape, in both doors.
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const graphic = addGraphic(engine, page, 'rect', [0, 0, 10, 10], engine.createFill('color'));
  engine.setName(graphic, 'LONE');
  const surrogate = (text) => {
    const json = Buffer.from(text.slice(4), 'base64').toString('utf8');
    return { json: json.replace('"LONE"', '"a\\ud800"'), at: json.indexOf('"LONE"') + 2 };
  };
  const fault = 'a high surrogate escape (\\uD800 to \\uDBFF) without the low surrogate that must follow it';
  const sceneText = surrogate(await engine.saveSceneToString(scene));
  await assert.rejects(engine.loadSceneFromString(sceneText.json), { message: `[the text is no JSON: ${fault} at byte ` +
    `${sceneText.at} of the document] Received scene input is not a valid serialization.\n` });
  const blocksText = surrogate(await engine.saveBlocksToString([graphic]));
  await assert.rejects(engine.loadBlocksFromString(blocksText.json), { message: `[the text is no JSON: ${fault} at ` +
    `byte ${blocksText.at} of the document] Received blocks input is not a valid serialization.\n` });
});
