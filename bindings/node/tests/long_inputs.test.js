// Long inputs cost what their length says: a long text lays out without
// copies of itself per line, a URI past the length limit is refused before
// it is kept, and an HTTP body past the body limit ends its transfer.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const { cpuEngine, mod, track, waitFor } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');
const { textBlockOn } = require('./text_support.js');
const { zstdRepeated: repeatedFrame } = require('./zstd_frames.js');

// The largest resident size the process has had since the last call, in MB.
function resetPeakMemory() {
  fs.writeFileSync('/proc/self/clear_refs', '5');
}
function peakMemoryMB() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  return Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]) / 1024;
}

test('a long text lays out without holding copies of itself for each line', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  let text = '';
  while (text.length < 16000) text += 'lorem ipsum dolor sit amet consectetur ';
  engine.update();
  const before = (resetPeakMemory(), peakMemoryMB());
  const block = await textBlockOn(engine, page, { width: 300, text, fontSize: 16 });
  assert.ok(engine.getHeight(block) > 100 * 16, `${engine.getHeight(block)}`);
  // Copies of the rest of the text per line took well over a gigabyte here.
  const grown = peakMemoryMB() - before;
  assert.ok(grown < 500, `the process grew by ${grown.toFixed(0)} MB`);
});

// A zstd frame in the "QOR2" envelope that declares 1 GiB of content (as
// much as a document may hold) and holds nine bytes.
const declaresMuchHoldsLittle = 'QOR2KLUv/eVxAAAAQAAAAAB6d0tJbVZrYXA';

test('a compressed scene that declares far more than it holds is refused without room for the declared size',
  async (t) => {
    const engine = cpuEngine(t);
    engine.update();
    const before = (resetPeakMemory(), peakMemoryMB());
    // Several at once: each would have held the declared size.
    const loads = Array.from({ length: 3 }, () => engine.loadSceneFromString(declaresMuchHoldsLittle));
    for (const load of loads) await assert.rejects(load, { message: 'Failed to decompress scene data.\n' });
    const grown = peakMemoryMB() - before;
    assert.ok(grown < 100, `the process grew by ${grown.toFixed(0)} MB`);
  });

// A data URI of `length` bytes.
function dataUri(length) {
  const head = 'data:image/png;base64,';
  return head + 'A'.repeat(length - head.length);
}

test('URIs longer than the URI length limit are refused with the URI error', (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine);
  const image = engine.createFill('image');
  const video = engine.createFill('video');
  const limit = 1 << 20;
  assert.equal(engine.getSettingInt('web/maxUriLength'), limit);
  engine.setString(image, 'fill/image/imageFileURI', dataUri(limit));
  assert.equal(engine.getString(image, 'fill/image/imageFileURI').length, limit);
  const refused = (length) => `[longer than ${length} bytes] Failed to parse URI: ${dataUri(length + 1).slice(0, 200)}…`;
  throwsEngineError(() => engine.setString(image, 'fill/image/imageFileURI', dataUri(limit + 1)), refused(limit));
  throwsEngineError(() => engine.setString(video, 'fill/video/fileURI', dataUri(limit + 1)), refused(limit));
  assert.equal(engine.getString(image, 'fill/image/imageFileURI').length, limit, 'the refused URI changed nothing');
  // The limit is a setting.
  engine.setSettingInt('web/maxUriLength', 100);
  throwsEngineError(() => engine.setString(image, 'fill/image/imageFileURI', dataUri(101)),
    `[longer than 100 bytes] Failed to parse URI: ${dataUri(101).slice(0, 200)}`);
  engine.setString(image, 'fill/image/imageFileURI', dataUri(100));
});

// A local server whose routes send `/declared` (a length far above the
// limit, then nothing) and `/streamed` (bytes without a length until the
// client leaves); it counts what it sent.
async function bigBodyServer(t) {
  const sent = { streamed: 0, closed: false };
  const server = http.createServer((request, response) => {
    if (request.url === '/declared') {
      response.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': String(3 * 1024 ** 3) });
      response.flushHeaders();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'image/png' });
    const chunk = Buffer.alloc(16384, 0x41);
    const pump = () => {
      while (!response.destroyed && sent.streamed < 256 * 1024 ** 2) {
        sent.streamed += chunk.length;
        if (!response.write(chunk)) return response.once('drain', pump);
      }
      response.end();
    };
    response.on('close', () => { sent.closed = true; });
    pump();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  return { url: (route) => `http://127.0.0.1:${server.address().port}${route}`, sent };
}

test('HTTP bodies above the body size limit fail: a declared length at once, a stream as it passes the limit',
  async (t) => {
    const server = await bigBodyServer(t);
    const engine = cpuEngine(t);
    const { page } = sceneWithPage(engine);
    engine.setSettingInt('web/maxResponseBodySize', 64 * 1024);
    for (const route of ['/declared', '/streamed']) {
      const fill = engine.createFill('image');
      engine.setString(fill, 'fill/image/imageFileURI', server.url(route));
      const graphic = engine.create('graphic');
      engine.setShape(graphic, engine.createShape('rect'));
      engine.setFill(graphic, fill);
      engine.setWidth(graphic, 10);
      engine.setHeight(graphic, 10);
      engine.appendChild(page, graphic);
      // The export loads the fill (while the engine updates); the failed
      // fetch cancels it.
      const exported = track(engine.exportToBuffer(graphic, 'image/png'));
      await waitFor(() => {
        engine.update();
        return exported.settled;
      }, 10000);
      assert.match(exported.error?.message ?? 'not settled', /^The export was cancelled due to block \d+ having an error/,
        route);
      assert.equal(engine.getState(fill).type, 'Error', route);
    }
    // The stream was cut soon after the limit, long before its end.
    await waitFor(() => server.sent.closed, 5000);
    assert.ok(server.sent.closed, 'the client left');
    assert.ok(server.sent.streamed < 64 * 1024 ** 2, `${server.sent.streamed} bytes sent`);
  });

// Documents that nest deeper than "documents/maxNestingDepth" are refused
// where the reading meets the first level beyond it, at every door, before
// the levels take memory (each took about 25 bytes, 1.5 GB for 50 MiB of
// "[", and a compressed string grew into four times as much).
const nestingLimit = 1024;
const tooDeep = (reader) => `[JSON text nests arrays and objects deeper than the limit of ${nestingLimit} levels set by ` +
  `"documents/maxNestingDepth"] ${reader}\n`;
const sceneReader = 'Received scene input is not a valid serialization.';
const blocksReader = 'Received blocks input is not a valid serialization.';

// A zstd frame in the "QOR2" envelope whose content is `prefix` followed
// by `size` copies of `byte`.
function zstdRepeated(byte, size, prefix = '') {
  return `QOR2${repeatedFrame(byte, size, prefix).toString('base64')}`;
}

// `doc` with a member of nested arrays that makes it nest `depth` levels.
function nestedTo(doc, depth) {
  const inner = depth - 1;
  const text = JSON.stringify(doc);
  return `${text.slice(0, -1)},"deepMember":${'['.repeat(inner)}${']'.repeat(inner)}}`;
}

test('a document that nests deeper than the limit is refused at every door, plain and compressed, at once',
  async (t) => {
    const dir = fs.mkdtempSync('/tmp/vantor-nesting-');
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    const size = 50 * 1024 * 1024;
    // A flat string, as one read from a file is.
    const plain = Buffer.alloc(size, '[').toString('latin1');
    fs.writeFileSync(`${dir}/deep.scene`, plain);
    // A compressed document opens an object (or is refused for that as it
    // comes out): its nesting is in a member.
    const compressed = zstdRepeated(0x5b, size, '{"deep":');
    fs.writeFileSync(`${dir}/deep-zstd.scene`, Buffer.from(compressed.slice(4), 'base64'));
    const engine = mod.createEngine(`file://${dir}/`, 'cpu');
    t.after(() => engine.dispose());
    sceneWithPage(engine);
    const fromUrl = (file) => {
      const loaded = track(engine.loadSceneFromURL(`file://${dir}/${file}`));
      return waitFor(() => (engine.update(), loaded.settled), 10000).then(() => {
        if (loaded.error) throw loaded.error;
      });
    };
    const cases = [
      ['loadSceneFromString', () => engine.loadSceneFromString(plain), tooDeep(sceneReader)],
      ['loadSceneFromString, compressed', () => engine.loadSceneFromString(compressed), tooDeep(sceneReader)],
      ['loadBlocksFromString', () => engine.loadBlocksFromString(plain), tooDeep(blocksReader)],
      // A compressed block set is read as a compressed scene is.
      ['loadBlocksFromString, compressed', () => engine.loadBlocksFromString(compressed), tooDeep(blocksReader)],
      ['applyTemplateFromString', () => engine.applyTemplateFromString(plain), tooDeep(sceneReader)],
      ['applyTemplateFromString, compressed', () => engine.applyTemplateFromString(compressed), tooDeep(sceneReader)],
      ['loadSceneFromURL', () => fromUrl('deep.scene'), tooDeep(sceneReader)],
      ['loadSceneFromURL, compressed', () => fromUrl('deep-zstd.scene'), tooDeep(sceneReader)],
    ];
    for (const [door, load, message] of cases) {
      engine.update();
      const before = (resetPeakMemory(), peakMemoryMB());
      await assert.rejects(load(), { message }, door);
      const grown = peakMemoryMB() - before;
      assert.ok(grown < 100, `${door}: the process grew by ${grown.toFixed(0)} MB`);
    }
    assert.ok(engine.findByType('page').length > 0, 'the scene stayed');
  });

test('a document at the nesting limit loads, one level more is refused, and the limit is a setting', async (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine, 1);
  // The saved texts come in the "QOR1" envelope: Base64 after the prefix.
  const unwrapped = (text) => JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
  const scene = unwrapped(await engine.saveSceneToString(engine.findByType('scene')[0]));
  const blocks = unwrapped(await engine.saveBlocksToString(engine.findByType('graphic')));
  const source = { id: 'deep', assets: [] };
  const sourceRefusal = `[JSON text nests arrays and objects deeper than the limit of ${nestingLimit} levels set by ` +
    '"documents/maxNestingDepth"] Invalid JSON content for local asset source. Expected \'id\' and \'assets\' fields.';
  const cases = [
    ['scene', (text) => engine.loadSceneFromString(text), scene, tooDeep(sceneReader)],
    ['template', (text) => engine.applyTemplateFromString(text), scene, tooDeep(sceneReader)],
    ['blocks', (text) => engine.loadBlocksFromString(text), blocks, tooDeep(blocksReader)],
  ];
  for (const [kind, load, doc, message] of cases) {
    await load(nestedTo(doc, nestingLimit));
    await assert.rejects(load(nestedTo(doc, nestingLimit + 1)), { message }, kind);
  }
  assert.equal(engine.addLocalAssetSourceFromJSONString(nestedTo(source, nestingLimit)), 'deep');
  throwsEngineError(() => engine.addLocalAssetSourceFromJSONString(nestedTo(source, nestingLimit + 1)), sourceRefusal);
  // 0 sets no limit; a lower one refuses what the default takes.
  engine.setSettingInt('documents/maxNestingDepth', 0);
  await engine.loadSceneFromString(nestedTo(scene, 5000));
  engine.setSettingInt('documents/maxNestingDepth', 100);
  await assert.rejects(engine.loadSceneFromString(nestedTo(scene, nestingLimit)),
    { message: tooDeep(sceneReader).replace(`${nestingLimit} levels`, '100 levels') });
});
