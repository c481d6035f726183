// Hostile inputs through the paths a render server's user takes: each case
// runs in a child process of its own, which reports its peak memory; the
// parent measures the wall time and sees a crash or a time-out.
//
//   node bench/hostile_inputs.js [--cases name,name] [--limit-seconds 180] [--limit-mb 4096]
//
// A child that takes longer or grows past the memory limit is stopped (the
// parent reads its resident memory from /proc every 20 ms), so that a case
// that would take the machine's memory reports "stopped at N MB" instead.
//
// VANTOR_MODULE picks the build (index.js loads build/release/vantor.node by
// default). Each row: the case, its outcome (what the engine answered, or
// "crash (SIGSEGV)", "time-out"), the wall time and the peak resident memory.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

// A page of 400 x 300 (or `width` x `height`) with one graphic whose fill is
// the given fill block: as large as the page, or `side` units square and
// centred on it.
function pageWithFill(engine, fill, { width = 400, height = 300, side } = {}) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, width);
  engine.setHeight(page, height);
  engine.appendChild(scene, page);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setWidth(graphic, side ?? width);
  engine.setHeight(graphic, side ?? height);
  if (side !== undefined) {
    engine.setPositionX(graphic, (width - side) / 2);
    engine.setPositionY(graphic, (height - side) / 2);
  }
  engine.setFill(graphic, fill);
  engine.appendChild(page, graphic);
  return { scene, page, graphic };
}

// Promises of the engine settle during update(): pump it while one is awaited.
async function pumped(engine, promise) {
  const pump = setInterval(() => engine.update(), 5);
  try {
    return await promise;
  } finally {
    clearInterval(pump);
  }
}

function describeError(error, length = 100) {
  return `refused: ${String(error && error.message ? error.message : error).slice(0, length)}`;
}

// A page drawn with an image fill of the given URI, exported to PNG: what the
// export answered. (Without a display, resources load when an export needs them.)
async function exportFill(engine, uri) {
  const fill = engine.createFill('image');
  try {
    engine.setString(fill, 'fill/image/imageFileURI', uri);
  } catch (error) {
    return describeError(error);
  }
  const { page } = pageWithFill(engine, fill);
  try {
    return `exported ${(await pumped(engine, engine.exportToBuffer(page, 'image/png'))).length} bytes`;
  } catch (error) {
    return describeError(error);
  }
}

// An image file below the engine's base path, drawn on a page and exported.
function exportImage({ engine, dir }, bytes, name) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return exportFill(engine, `file://${file}`);
}

// A text block of `size` characters: words of 1 to 9 letters, a line break
// every 80 words, on a 1000-pixel-wide block that grows with its lines.
async function layOutText({ engine }, size) {
  const scene = engine.createScene();
  engine.setFontSizeUnit(scene, 'Pixel');
  const page = engine.create('page');
  engine.setWidth(page, 1000);
  engine.setHeight(page, 1000);
  engine.appendChild(scene, page);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setWidth(block, 1000);
  engine.setHeightMode(block, 'Auto');
  const parts = [];
  let length = 0;
  for (let word = 0; length < size; word++) {
    const text = 'abcdefghi'.slice(0, 1 + ((word * 7) % 9)) + (word % 80 === 79 ? '\n' : ' ');
    parts.push(text);
    length += text.length;
  }
  const text = parts.join('').slice(0, size);
  const start = process.hrtime.bigint();
  engine.replaceText(block, text);
  engine.setTextFontSize(block, 16);
  for (let i = 0; i < 3; i++) engine.update();
  const lines = engine.getTextVisibleLineCount(block);
  const height = Math.round(engine.getHeight(block));
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  return `${lines} lines, height ${height}, laid out in ${seconds.toFixed(2)} s`;
}

// A local server that sends `size` bytes of zeros, declaring the length or
// not (chunked), fetched as an image fill.
async function fetchBody(engine, size, declared) {
  const chunk = Buffer.alloc(1 << 20);
  const server = http.createServer((request, response) => {
    response.writeHead(200, declared ? { 'Content-Type': 'image/png', 'Content-Length': size } : { 'Content-Type': 'image/png' });
    let sent = 0;
    const pump = () => {
      while (!response.destroyed && sent < size) {
        sent += chunk.length;
        if (!response.write(chunk)) return response.once('drain', pump);
      }
      response.end();
    };
    response.on('error', () => {});
    pump();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    return await exportFill(engine, `http://127.0.0.1:${server.address().port}/big.png`);
  } finally {
    server.closeAllConnections();
    server.close();
  }
}

// A page whose image fill names "pictures/a", which a host URI resolver
// (synchronous, or asynchronous answering at once) turns into a URI of
// `length` characters: a file below the base path that is not there.
function exportWithResolverAnswer({ engine, dir }, length, asynchronous) {
  const head = `file://${dir}/`;
  const answer = head + 'a'.repeat(length - head.length - 4) + '.png';
  const resolve = (uri) => (uri === 'pictures/a' ? answer : uri);
  if (asynchronous) engine.setURIResolverAsync((uri, done) => done(resolve(uri)));
  else engine.setURIResolver(resolve);
  return exportFill(engine, 'pictures/a');
}

function patchedFont(patch) {
  const bytes = Buffer.from(fs.readFileSync(FONT));
  patch(bytes);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'hostile-font-')), 'font.ttf');
  fs.writeFileSync(file, bytes);
  return file;
}

// A scene of one page of the given size holding one text block 20 units
// narrower than the page.
function textPage(engine, width, height, text) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, width);
  engine.setHeight(page, height);
  engine.appendChild(scene, page);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setWidth(block, width - 20);
  engine.replaceText(block, text);
  return { page, block };
}

// A text block whose font is the given file, laid out and exported to PNG and PDF.
async function exportWithFont(file) {
  const engine = require('..').createEngine(path.dirname(file), 'cpu');
  const { page, block } = textPage(engine, 400, 200, 'Hostile font');
  const typeface = { name: 'Hostile', fonts: [{ uri: `file://${file}`, subFamily: 'Regular', weight: 'normal', style: 'normal' }] };
  engine.setFont(block, `file://${file}`, typeface);
  engine.update();
  const outcomes = [];
  for (const mime of ['image/png', 'application/pdf']) {
    try {
      outcomes.push(`${mime} ${(await pumped(engine, engine.exportToBuffer(page, mime))).length} bytes`);
    } catch (error) {
      outcomes.push(`${mime} ${describeError(error)}`);
    }
  }
  engine.dispose();
  return outcomes.join(', ');
}

// The resident memory of this process now, in MB.
function residentNowMb() {
  return Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync('/proc/self/status', 'utf8'))[1]) / 1024;
}

// A file written piece by piece (so that making it holds none of it in
// memory): `head`, `count` times `piece(i)`, `tail`.
function writePieces(file, head, count, piece, tail) {
  const out = fs.openSync(file, 'w');
  let buffered = head;
  for (let i = 0; i < count; i++) {
    buffered += piece(i);
    if (buffered.length > (1 << 20)) {
      fs.writeSync(out, buffered);
      buffered = '';
    }
  }
  fs.writeSync(out, buffered + tail);
  fs.closeSync(out);
}

// An SVG image of `count` one-pixel rectangles (28 bytes each and more),
// drawn and exported; what stays resident once the export is done.
async function exportRectangles({ engine, dir }, count) {
  const file = path.join(dir, 'rectangles.svg');
  writePieces(file, '<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000">', count,
    (i) => `<rect x="${i % 1000}" y="${Math.floor(i / 1000) % 1000}" width="1" height="1"/>`, '</svg>');
  const start = process.hrtime.bigint();
  const outcome = await exportFill(engine, `file://${file}`);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  return `${outcome.slice(0, 60)}, in ${seconds.toFixed(2)} s, ${residentNowMb().toFixed(0)} MB resident after`;
}

// An SVG image of one <text> of `length` letters m at a font size of 1000,
// exported: the renderer's cost of a run of text grows with the square of
// its length, and with its glyphs' size and intricacy.
function exportLongText(context, length) {
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="400" height="100">' +
    `<text x="0" y="900" font-size="1000">${'m'.repeat(length)}</text></svg>`;
  return exportImage(context, Buffer.from(svg), 'long-text.svg');
}

// A Lottie animation of `count` solid layers (about 314 bytes each), loaded
// as a video fill `loads` times under URIs of their own; what stays
// resident after the last.
async function loadLottieLayers({ engine, dir }, count, loads) {
  const file = path.join(dir, 'layers.json');
  const layer = (i) => JSON.stringify({ ddd: 0, ind: i + 1, ty: 1, nm: `solid layer number ${i + 1} of the animation`,
    sw: 32, sh: 32, sc: '#ff0000', ip: 0, op: 30, st: 0, bm: 0, ao: 0, sr: 1,
    ks: { o: { a: 0, k: 100 }, r: { a: 0, k: 0 }, p: { a: 0, k: [16, 16, 0] }, a: { a: 0, k: [16, 16, 0] },
      s: { a: 0, k: [100, 100, 100] } } });
  writePieces(file, '{"v":"5.7.4","fr":30,"ip":0,"op":30,"w":32,"h":32,"assets":[],"layers":[', count,
    (i) => (i ? ',' : '') + layer(i), ']}');
  const { graphic } = pageWithFill(engine, engine.createFill('color'));
  let outcome = '';
  const start = process.hrtime.bigint();
  for (let load = 0; load < loads; load++) {
    const fill = engine.createFill('video');
    engine.setString(fill, 'fill/video/fileURI', `file://${file}?${load}`);
    engine.setFill(graphic, fill);
    try {
      await pumped(engine, engine.forceLoadAVResource(fill));
      outcome = 'loaded';
    } catch (error) {
      // The reason, after the URI.
      outcome = `refused: ${String(error.message).replace(/^[^']*'[^']*': /, '').slice(0, 60)}`;
    }
  }
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  return `${outcome}, in ${seconds.toFixed(2)} s, ${residentNowMb().toFixed(0)} MB resident after ${loads} loads`;
}

// A square rectangle of `side` units centred on a 1000 x 1000 page, blurred
// (a uniform blur at its default intensity) and run through `effects`,
// exported to PNG at `target` pixels a side (the page's own size without).
async function exportBlurredBlock({ engine }, side, { target, effects = [] } = {}) {
  const { page, graphic: block } =
    pageWithFill(engine, engine.createFill('gradient/linear'), { width: 1000, height: 1000, side });
  engine.setBlur(block, engine.createBlur('uniform'));
  engine.setBlurEnabled(block, true);
  for (const type of effects) engine.appendEffect(block, engine.createEffect(type));
  const options = target ? { targetWidth: target, targetHeight: target, useTargetSize: true } : {};
  const bytes = await pumped(engine, engine.exportToBuffer(page, 'image/png', options));
  return `exported ${bytes.length} bytes`;
}

// A script that starts a thumbnail sequence of a page and never calls
// update(), in a process of its own: whether that process ends by itself
// (within `limitSeconds`), and when.
function sequenceNeverPumped(limitSeconds = 20) {
  const script = `
    const engine = require(${JSON.stringify(require.resolve('..'))}).createEngine('', 'cpu');
    const page = engine.create('page');
    engine.setWidth(page, 32);
    engine.setHeight(page, 32);
    engine.appendChild(engine.createScene(), page);
    engine.generateVideoThumbnailSequence(page, 8, 0, 1, 4, () => {});`;
  return new Promise((resolve) => {
    const start = process.hrtime.bigint();
    const child = spawn(process.execPath, ['-e', script], { stdio: 'ignore' });
    const timer = setTimeout(() => child.kill('SIGKILL'), limitSeconds * 1000);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      const seconds = (Number(process.hrtime.bigint() - start) / 1e9).toFixed(2);
      resolve(signal ? `still running after ${limitSeconds} s (stopped)` : `ended by itself in ${seconds} s (exit ${code})`);
    });
  });
}

// The long seeded walk of edits, steps, undos, redos, history switches,
// saves and loads under lowered limits (bench/history_walk.js --wide) whose
// operations once grew slower until it could not finish.
async function wideHistoryWalk(seed, steps) {
  const hw = require(path.join(__dirname, '..', 'bindings', 'node', 'tests', 'history_walk.js'));
  let slowest = 0;
  let last = process.hrtime.bigint();
  const onOp = (at) => {
    if ((at + 1) % 250 !== 0) return;
    const now = process.hrtime.bigint();
    slowest = Math.max(slowest, Number(now - last) / 1e6 / 250);
    last = now;
  };
  const result = await hw.walk(require('..'), seed, steps,
    { pixelsEvery: 10, kinds: hw.editKinds, settings: hw.wideSettings, onOp });
  return `${result.checks} checks, ${result.failure ? `a difference at op ${result.failure.at}` : 'no difference'}, ` +
    `slowest 250 ops ${slowest.toFixed(1)} ms an op`;
}

// The cases, by name: each returns a short text of what the engine did.
const cases = {
  async 'font-table-directory'() {
    // The table directory claims 0xFFFF tables.
    return exportWithFont(patchedFont((bytes) => bytes.writeUInt16BE(0xffff, 4)));
  },
  async 'font-harfbuzz-rejects'() {
    // Every table record points past the end of the file: FreeType still
    // finds what it needs in the first bytes, HarfBuzz's sanitizer drops the tables.
    return exportWithFont(patchedFont((bytes) => {
      const tables = bytes.readUInt16BE(4);
      for (let i = 0; i < tables; i++) {
        const record = 12 + i * 16;
        if (bytes.toString('latin1', record, record + 4) === 'maxp') bytes.writeUInt32BE(0x7fffff00, record + 12);
      }
    }));
  },
  async 'svg-font-size-1e9'(context) {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">' +
      '<text x="10" y="50" font-size="1e9">A</text></svg>';
    return exportImage(context, Buffer.from(svg), 'huge-text.svg');
  },
  async 'document-missing-entity'({ engine }) {
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    const text = await pumped(engine, engine.saveSceneToString(scene));
    const document = JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
    document.hierarchy.children.push({ key: 987654, value: [987655] });
    const bad = `QOR1${Buffer.from(JSON.stringify(document)).toString('base64')}`;
    let outcome;
    try {
      await pumped(engine, engine.loadSceneFromString(bad));
      outcome = 'loaded';
    } catch (error) {
      outcome = describeError(error);
    }
    return outcome;
  },
  ...imageBombCases(),
  'text-64k': (context) => layOutText(context, 64 * 1024),
  'text-256k': (context) => layOutText(context, 256 * 1024),
  'text-1m': (context) => layOutText(context, 1024 * 1024),
  'uri-500m': ({ engine, dir }) => exportFill(engine, `file://${dir}/${'a'.repeat(500 * 1024 * 1024)}.png`),
  'http-body-3g': ({ engine }) => fetchBody(engine, 3 * 1024 ** 3, false),
  'http-body-3g-declared': ({ engine }) => fetchBody(engine, 3 * 1024 ** 3, true),
  // Resolver answers at the URI limit ("web/maxUriLength", 1,048,576) and one
  // character beyond it.
  'resolver-sync-1m': (context) => exportWithResolverAnswer(context, 1 << 20, false),
  'resolver-sync-1m+1': (context) => exportWithResolverAnswer(context, (1 << 20) + 1, false),
  'resolver-async-1m': (context) => exportWithResolverAnswer(context, 1 << 20, true),
  'resolver-async-1m+1': (context) => exportWithResolverAnswer(context, (1 << 20) + 1, true),
  'svg-rects-1m': (context) => exportRectangles(context, 1000000),
  'svg-rects-99999': (context) => exportRectangles(context, 99999),
  'svg-text-500': (context) => exportLongText(context, 500),
  'svg-text-2100': (context) => exportLongText(context, 2100),
  'svg-text-4100': (context) => exportLongText(context, 4100),
  'lottie-layers-1m': (context) => loadLottieLayers(context, 1000000, 1),
  'lottie-layers-1m-x3': (context) => loadLottieLayers(context, 1000000, 3),
  // Blurred blocks far larger than their page: what is exported is small.
  'blurred-block-8k-at-200': (context) => exportBlurredBlock(context, 8000, { target: 200 }),
  'blurred-block-20k-at-200': (context) => exportBlurredBlock(context, 20000, { target: 200 }),
  'blurred-block-8k-page-size': (context) => exportBlurredBlock(context, 8000),
  'effected-block-20k-at-200': (context) =>
    exportBlurredBlock(context, 20000, { target: 200, effects: ['pixelize', 'glow', 'adjustments'] }),
  'sequence-never-pumped': () => sequenceNeverPumped(),
  'history-walk-wide-seed-1': () => wideHistoryWalk(1, 3000),
  ...require('./hostile_documents.js'),
  ...require('./hostile_strings.js'),
  ...require('./hostile_trees.js').cases,
  ...require('./hostile_effects.js'),
  ...require('./hostile_budgets.js'),
  ...failingFileCases(),
};

// Files that fail, and how the engine says so: the message in full (it
// names the reason and the file), the time and the memory it took. The
// inputs come from the generators the module's tests use.
const tests = path.join(__dirname, '..', 'bindings', 'node', 'tests');
const describeFully = (error) => describeError(error, 400).replace(/\n$/, '');

async function outcomeOf(engine, promise) {
  try {
    await pumped(engine, promise);
    return 'succeeded';
  } catch (error) {
    return describeFully(error);
  }
}

function writeFile(dir, name, bytes) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return `file://${file}`;
}

// The image of `bytes` added to an image fill's source set.
function addToSourceSet({ engine, dir }, bytes, name) {
  const uri = writeFile(dir, name, bytes);
  const fill = engine.createFill('image');
  pageWithFill(engine, fill);
  return outcomeOf(engine, engine.addImageFileURIToSourceSet(fill, 'fill/image/sourceSet', uri));
}

// A page of a video scene of a size and a length, as the tests make it.
const timedPage = (...args) => require(path.join(tests, 'media_engine.js')).timedPage(...args);

// A page of a second with an audio block playing the file of `bytes`.
function soundPage({ engine, dir }, bytes, name) {
  const page = timedPage(engine, [100, 100], 1);
  const audio = engine.create('audio');
  engine.setString(audio, 'audio/fileURI', writeFile(dir, name, bytes));
  engine.appendChild(page, audio);
  return { page, audio };
}

// An audio block of `bytes` loaded, then its page exported.
async function loadSound(context, bytes, name) {
  const { engine } = context;
  const { page, audio } = soundPage(context, bytes, name);
  const loaded = await outcomeOf(engine, engine.forceLoadAVResource(audio));
  const exported = await outcomeOf(engine, engine.exportToBuffer(page, 'image/png'));
  return `load ${loaded}; export ${exported}; ${JSON.stringify(engine.getState(audio))}`;
}

// The mixed sound of an audio block of `bytes`.
async function mixSound(context, bytes, name) {
  const { engine } = context;
  const { page } = soundPage(context, bytes, name);
  const result = new Promise((resolve, reject) => {
    engine.exportAudioToBuffer(page, 0, 1, 'audio/wav', () => {},
      (error, data) => (error ? reject(error) : resolve(data)), {});
  });
  return outcomeOf(engine, result);
}

// A 1,500-frame animated PNG of 1000 × 1000 (150 s) as a video fill,
// exported at its last frame and at a second before: the time of each.
// Every frame covers the canvas, or (`partial`) all but the first are
// squares of 200 drawn over what the frames before left.
async function exportLongApng({ engine, dir }, partial) {
  const { animatedPng } = require(path.join(tests, 'media_files.js'));
  const side = 1000;
  const frames = Array.from({ length: 1500 }, (_, i) => {
    const rgba = [i % 256, (i * 7) % 256, (i * 13) % 256, 255];
    if (!partial || i === 0) return rgba;
    return { rgba: [i % 200, 255 - (i % 200), 40, 255], rect: [(i * 37) % 800, (i * 53) % 800, 200, 200], blend: 1 };
  });
  const uri = writeFile(dir, 'long.png', animatedPng(side, side, frames));
  const page = timedPage(engine, [side, side], 150);
  const fill = engine.createFill('video');
  engine.setString(fill, 'fill/video/fileURI', uri);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setWidth(graphic, side);
  engine.setHeight(graphic, side);
  engine.setDuration(graphic, 150);
  engine.setFill(graphic, fill);
  engine.appendChild(page, graphic);
  await pumped(engine, engine.forceLoadAVResource(fill));
  const times = [];
  for (const at of [149.95, 148.95]) {
    engine.setPlaybackTime(page, at);
    const start = process.hrtime.bigint();
    const outcome = await outcomeOf(engine, engine.exportToBuffer(page, 'image/png'));
    times.push(`${outcome} at ${at} s in ${(Number(process.hrtime.bigint() - start) / 1e9).toFixed(2)} s`);
  }
  return times.join(', ');
}

function failingFileCases() {
  return {
    async 'base-path-non-ascii'({ dir }) {
      const folder = path.join(dir, 'bilder-ü');
      fs.mkdirSync(folder);
      const engine = require('..').createEngine(`file://${folder}/`, 'cpu');
      const { page } = textPage(engine, 200, 100, 'Grüße');
      const outcome = await outcomeOf(engine, engine.exportToBuffer(page, 'image/png'));
      engine.dispose();
      return outcome;
    },
    'source-set-png-900mp': (context) =>
      addToSourceSet(context, require(path.join(tests, 'fixtures', 'image_bombs.js')).pngHeaderBomb(), 'huge.png'),
    'source-set-noise': (context) =>
      addToSourceSet(context, require(path.join(tests, 'fixtures', 'hostile_files.js')).noiseBytes(4096), 'noise.png'),
    'source-set-heif': (context) =>
      addToSourceSet(context, require(path.join(tests, 'fixtures', 'hostile_files.js')).heifFile(), 'photo.heic'),
    async 'image-cut-png'(context) {
      const { encodePng } = require(path.join(tests, 'image_files.js'));
      const png = encodePng(64, 64, (x, y) => [x * 4, y * 4, (x ^ y) & 255, 255]);
      return exportImage(context, png.subarray(0, png.length - 200), 'cut.png');
    },
    async 'image-cut-jpeg'(context) {
      // The JPEG is an export of another engine's page.
      const other = require('..').createEngine('', 'cpu');
      const { page } = pageWithFill(other, other.createFill('color'));
      const jpeg = Buffer.from(await pumped(other, other.exportToBuffer(page, 'image/jpeg')));
      other.dispose();
      return exportImage(context, jpeg.subarray(0, jpeg.length >> 1), 'cut.jpg');
    },
    'audio-noise-m4a': (context) =>
      loadSound(context, require(path.join(tests, 'fixtures', 'hostile_files.js')).noiseBytes(3000), 'x.m4a'),
    'audio-noise-wav': (context) =>
      loadSound(context, require(path.join(tests, 'fixtures', 'hostile_files.js')).noiseBytes(3000), 'x.wav'),
    'mp3-id3-256m': (context) =>
      mixSound(context, require(path.join(tests, 'fixtures', 'hostile_files.js')).mp3WithOversizedTag(), 'tag.mp3'),
    async 'archive-ratio'({ engine }) {
      const { storedZip } = require(path.join(tests, 'zip_files.js'));
      const zip = storedZip([{ name: 'scene.scene', data: Buffer.alloc(64 << 20, 32), deflated: true }]);
      const uri = engine.createBuffer();
      engine.setBufferData(uri, 0, new Uint8Array(zip));
      return outcomeOf(engine, engine.loadSceneFromArchiveURL(uri));
    },
    async 'asset-documents'({ engine }) {
      const { malformedAssetDocuments } = require(path.join(tests, 'fixtures', 'hostile_files.js'));
      return malformedAssetDocuments.map(([name, text]) => {
        try {
          engine.addLocalAssetSourceFromJSONString(text);
          return `${name}: added`;
        } catch (error) {
          return `${name}: ${describeFully(error)}`;
        }
      }).join('; ');
    },
    async 'thumbnail-scrambled-video'({ engine, dir }) {
      // Every picture of the video is noise; its container loads.
      const { scrambledVideo } = require(path.join(tests, 'media_files.js'));
      const uri = writeFile(dir, 'scrambled.mp4', fs.readFileSync(scrambledVideo()));
      const fill = engine.createFill('video');
      engine.setString(fill, 'fill/video/fileURI', uri);
      pageWithFill(engine, fill);
      return outcomeOf(engine, engine.getVideoFillThumbnail(fill, 16));
    },
    'apng-1500-end': (context) => exportLongApng(context, false),
    'apng-1500-end-partial': (context) => exportLongApng(context, true),
  };
}

// The image bombs come from the generator the module's tests use.
function imageBombCases() {
  let bombs;
  try {
    bombs = require('../bindings/node/tests/fixtures/image_bombs.js');
  } catch {
    return {};
  }
  const rows = {};
  for (const [name, make] of Object.entries(bombs)) {
    if (typeof make !== 'function') continue;
    rows[`image-${name}`] = (context) => exportImage(context, make(), name);
  }
  return rows;
}

async function runChild(name) {
  // Local files load only from below the engine's base path.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hostile-'));
  const engine = require('..').createEngine(dir, 'cpu');
  let outcome;
  try {
    outcome = await cases[name]({ engine, dir });
  } catch (error) {
    outcome = describeError(error);
  }
  engine.dispose();
  fs.rmSync(dir, { recursive: true, force: true });
  process.stdout.write(`${JSON.stringify({ outcome, maxRssKb: process.resourceUsage().maxRSS })}\n`);
}

function residentMb(pid) {
  try {
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
  } catch {
    return 0;
  }
}

function runCase(name, limitSeconds, limitMb) {
  return new Promise((resolve) => {
    const start = process.hrtime.bigint();
    const child = spawn(process.execPath, [__filename, '--child', name], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (data) => { out += data; });
    child.stderr.on('data', (data) => { err = (err + data).slice(-2000); });
    let timedOut = false;
    let stoppedAtMb = 0;
    let watchedPeakMb = 0;
    const timer = setTimeout(() => { timedOut = true; child.kill('SIGKILL'); }, limitSeconds * 1000);
    const watch = setInterval(() => {
      const mb = residentMb(child.pid);
      watchedPeakMb = Math.max(watchedPeakMb, mb);
      if (mb > limitMb && !stoppedAtMb) {
        stoppedAtMb = mb;
        child.kill('SIGKILL');
      }
    }, 20);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      clearInterval(watch);
      const seconds = Number(process.hrtime.bigint() - start) / 1e9;
      const last = out.trim().split('\n').pop();
      let report = null;
      try { report = JSON.parse(last); } catch { /* no report: the child died */ }
      let outcome;
      if (stoppedAtMb) outcome = `stopped at ${stoppedAtMb.toFixed(0)} MB`;
      else if (timedOut) outcome = `time-out after ${limitSeconds} s`;
      else if (report) outcome = report.outcome + (code ? ` (exit ${code})` : '');
      else if (signal) outcome = `crash (${signal})`;
      else outcome = `exit ${code}: ${err.trim().split('\n').pop() || ''}`.slice(0, 120);
      resolve({ name, outcome, seconds, peakMb: report ? report.maxRssKb / 1024 : watchedPeakMb || null });
    });
  });
}

async function main() {
  const args = process.argv.slice(2);
  if (args[0] === '--child') return runChild(args[1]);
  const option = (flag, fallback) => {
    const at = args.indexOf(flag);
    return at >= 0 ? args[at + 1] : fallback;
  };
  const names = option('--cases', Object.keys(cases).join(',')).split(',');
  const limitSeconds = Number(option('--limit-seconds', '180'));
  const limitMb = Number(option('--limit-mb', '4096'));
  for (const name of names) {
    if (!cases[name]) throw new Error(`no case named ${name}; cases: ${Object.keys(cases).join(', ')}`);
  }
  console.log(`module: ${process.env.VANTOR_MODULE || 'build/release/vantor.node'}`);
  console.log('case'.padEnd(26) + 'time (s)'.padStart(10) + 'peak (MB)'.padStart(11) + '  outcome');
  for (const name of names) {
    const row = await runCase(name, limitSeconds, limitMb);
    const peak = row.peakMb === null ? '-' : row.peakMb.toFixed(0);
    console.log(row.name.padEnd(26) + row.seconds.toFixed(2).padStart(10) + peak.padStart(11) + `  ${row.outcome}`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
