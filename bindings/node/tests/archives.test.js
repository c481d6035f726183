// Scene and block archives: a scene saved with the bytes of its images and
// fonts in one ZIP file, and loaded back into another engine from a URL
// whose resources are then served from in-memory buffers.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { cpuEngine, settled } = require('./support.js');
const { pageWithGraphic } = require('./blocks_support.js');
const { encodePng } = require('./image_files.js');
const { readZipEntries, storedZip } = require('./zip_files.js');

const FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

// A buffer holding the bytes; its URI.
function bufferWith(engine, bytes) {
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(bytes));
  return uri;
}

// A page with an image fill on a buffer PNG and a text in a font held in a
// buffer.
function sceneWithResources(engine) {
  const picture = bufferWith(engine, encodePng(4, 2, (x) => (x < 2 ? [255, 0, 0, 255] : [0, 0, 255, 255])));
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', picture);
  const { scene, page } = pageWithGraphic(engine, [100, 50], 'rect', [40, 10, 40, 20], fill);
  const font = bufferWith(engine, fs.readFileSync(FONT));
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.replaceText(text, 'Hi');
  engine.setFont(text, font, { name: 'Archived Sans', fonts: [{ uri: font, subFamily: 'Book', weight: 'normal', style: 'normal' }] });
  engine.update();
  return { scene, page, fill, text, picture, font };
}


async function rejectsWith(engine, promise, message) {
  await assert.rejects(settled(engine, promise), (error) => {
    assert.equal(error.message, `${message}\n`);
    return true;
  });
}

test('a saved scene archive holds the document, its images and its fonts and loads into another engine', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page, fill, picture } = sceneWithResources(engine);
  const original = Buffer.from(await engine.exportToBuffer(page, 'image/png'));
  const archive = await engine.saveSceneToArchive(scene);
  assert.ok(archive instanceof Uint8Array);
  assert.equal(Buffer.from(archive.subarray(0, 4)).toString('latin1'), 'PK\x03\x04');
  const entries = readZipEntries(archive);
  assert.equal(entries[0].name, 'scene.scene');
  const names = entries.map((entry) => entry.name);
  assert.equal(names.filter((name) => /^images\/[0-9]+\.png$/.test(name)).length, 1, names.join(' '));
  assert.equal(names.filter((name) => /^fonts\/[0-9]+\.ttf$/.test(name)).length, 1, names.join(' '));
  // The document and the font deflated (and inflated by node's zlib to the
  // font's bytes), the PNG of a few bytes, which deflate does not shrink,
  // stored.
  const image = entries.find((entry) => entry.name.endsWith('.png'));
  const fontEntry = entries.find((entry) => entry.name.endsWith('.ttf'));
  assert.deepEqual([entries[0].method, fontEntry.method, image.method], [8, 8, 0]);
  assert.ok(fontEntry.data.equals(fs.readFileSync(FONT)), 'the font entry holds the font');
  assert.ok(image.data.equals(Buffer.from(engine.getBufferData(picture, 0, engine.getBufferLength(picture)))),
    'the image entry holds the PNG');
  const document = entries[0].data.toString('latin1');
  assert.ok(document.startsWith('QOR1'));
  const json = Buffer.from(document.slice(4), 'base64').toString('utf8');
  assert.ok(json.includes('{{scene_root}}/images/'), 'the document names the image by its entry');
  // The live scene keeps its own URIs.
  assert.equal(engine.getString(fill, 'fill/image/imageFileURI'), picture);

  const other = cpuEngine(t);
  const url = bufferWith(other, archive);
  const loaded = await settled(other, other.loadSceneFromArchiveURL(url));
  const pages = other.getChildren(loaded).filter((block) => other.getType(block) === '//velmar.qor/page');
  assert.equal(pages.length, 1);
  const exported = Buffer.from(await other.exportToBuffer(pages[0], 'image/png'));
  assert.ok(exported.equals(original), 'the loaded scene exports the same PNG bytes');
});

test('archives that are no scene archives fail with their errors', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithResources(engine);
  const png = bufferWith(engine, encodePng(2, 2, () => [0, 0, 0, 255]));
  await rejectsWith(engine, engine.loadSceneFromArchiveURL(png),
    `[Failed to locate ZIP end of central directory (${png})] Not a valid archive.`);
  const blocks = await engine.saveBlocksToArchive([page]);
  assert.ok(Buffer.isBuffer(blocks));
  assert.equal(readZipEntries(blocks)[0].name, 'blocks.blocks');
  await rejectsWith(engine, engine.loadSceneFromArchiveURL(bufferWith(engine, blocks)),
    'Archive contains a blocks file. This archive has to be loaded as blocks and not as a scene.');
  const withoutDocument = storedZip([{ name: 'images/1.png', data: encodePng(1, 1, () => [1, 2, 3, 255]) }]);
  const buffersBefore = engine.cloneBuffers().length;
  await rejectsWith(engine, engine.loadSceneFromArchiveURL(bufferWith(engine, withoutDocument)),
    'Received empty scene content.');
  // The buffers of the failed load are gone again (the archive's own stays).
  assert.equal(engine.cloneBuffers().length, buffersBefore + 1);
  // The scene of the engine is still the one it had.
  assert.equal(engine.findByType('//velmar.qor/scene')[0], scene);

  // The blocks archive loads as blocks, with its resources in buffers.
  const loaded = await settled(engine, engine.loadBlocksFromArchiveURL(bufferWith(engine, blocks)));
  assert.equal(loaded.length, 1);
  assert.equal(engine.getType(loaded[0]), '//velmar.qor/page');
});

test('with file-system usage on, archives are saved and loaded by the archival service over frames', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithResources(engine);
  const original = Buffer.from(await engine.exportToBuffer(page, 'image/png'));
  engine.setSettingBool('features/fileSystemUsageEnabled', true);
  const archive = await settled(engine, engine.saveSceneToArchive(scene));
  const entries = readZipEntries(archive);
  assert.equal(entries[0].name, 'scene.scene');
  // The service stores every entry and writes a directory entry before the
  // first file in it.
  assert.ok(entries.every((entry) => entry.method === 0));
  const names = entries.map((entry) => entry.name);
  assert.ok(names.indexOf('images/') >= 0 && names.indexOf('images/') < names.findIndex((n) => n.startsWith('images/') && n !== 'images/'));

  const other = cpuEngine(t);
  other.setSettingBool('features/fileSystemUsageEnabled', true);
  const loaded = await settled(other, other.loadSceneFromArchiveURL(bufferWith(other, archive)));
  const pages = other.getChildren(loaded).filter((block) => other.getType(block) === '//velmar.qor/page');
  const exported = Buffer.from(await other.exportToBuffer(pages[0], 'image/png'));
  assert.ok(exported.equals(original), 'the loaded scene exports the same PNG bytes');
});

// The entries of a blocks archive of a graphic with an image fill, with the
// image entry (the last) reshaped by `change`.
function reshaped(entries, change) {
  const copies = entries.map((entry) => ({ name: entry.name, data: entry.data }));
  change(copies, copies.length - 1);
  return storedZip(copies);
}

// (Archives from a URL arrive whole, so both settings read them in memory;
// the engine's tests read them while they arrive too.)
test('a blocks archive holds the resources its document names, not those of the page title the engine draws', async (t) => {
  const engine = cpuEngine(t);
  // The page has a size, so its title is drawn, in the built-in title font.
  const { page } = sceneWithResources(engine);
  engine.update();
  for (const service of [false, true]) {
    engine.setSettingBool('features/fileSystemUsageEnabled', service);
    const entries = readZipEntries(await settled(engine, engine.saveBlocksToArchive([page])));
    assert.equal(entries[0].name, 'blocks.blocks');
    const document = entries[0].data.toString('latin1');
    const json = Buffer.from(document.slice(4), 'base64').toString('utf8');
    const files = entries.slice(1).filter((entry) => !entry.name.endsWith('/')).map((entry) => entry.name);
    // The image and the text's font, each named by the document.
    assert.equal(files.length, 2, `service ${service}: ${files.join(' ')}`);
    for (const name of files) assert.ok(json.includes(`{{scene_root}}/${name}`), `service ${service}: ${name}`);
  }
});

test('archives whose local headers disagree with their central directory, or that name two entries alike, are refused', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithResources(engine);
  const entries = readZipEntries(await engine.saveBlocksToArchive([page]));
  const image = entries[entries.length - 1];
  assert.match(image.name, /^images\/[0-9]+\.png$/);
  const cases = [
    ['a local name that climbs out', (e, i) => { e[i].local = { name: '../../evil.scene' }; }],
    ['a local size that disagrees', (e, i) => { e[i].local = { size: e[i].data.length + 1 }; }],
    ['a local CRC-32 that disagrees', (e, i) => { e[i].local = { crc: 12345 }; }],
    ['the descriptor flag with zero sizes in the local header alone', (e, i) => { e[i].local = { flags: 8, crc: 0, size: 0 }; }],
    ['a descriptor whose CRC-32 disagrees', (e, i) => { e[i].descriptor = { crc: 12345 }; }],
    ['a descriptor whose size disagrees', (e, i) => { e[i].descriptor = { size: 1 }; }],
    ['two entries of one name', (e, i) => { e.push({ ...e[i] }); }],
  ];
  for (const service of [false, true]) {
    engine.setSettingBool('features/fileSystemUsageEnabled', service);
    // Rebuilt as they are, and with a descriptor that agrees, they load.
    for (const change of [() => {}, (e, i) => { e[i].descriptor = {}; }]) {
      const loaded = await settled(engine, engine.loadBlocksFromArchiveURL(bufferWith(engine, reshaped(entries, change))));
      assert.equal(loaded.length, 1);
    }
    for (const [what, change] of cases) {
      const buffers = engine.cloneBuffers().length;
      const url = bufferWith(engine, reshaped(entries, change));
      await assert.rejects(settled(engine, engine.loadBlocksFromArchiveURL(url)), (error) => {
        // Why, with the archive's URL, before the fixed words.
        assert.match(error.message, new RegExp(`^\\[[^\\]]+ \\(${url}\\)\\] Not a valid archive\\.\\n$`), what);
        return true;
      }, what);
      assert.equal(engine.cloneBuffers().length, buffers + 1, `${what}: only the archive's own buffer stays`);
    }
  }
});

test('loading a scene archive again releases the buffers of the scene it replaces, and the new scene draws', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithResources(engine);
  const original = Buffer.from(await engine.exportToBuffer(page, 'image/png'));
  const archive = await engine.saveSceneToArchive(scene);
  for (const service of [false, true]) {
    const other = cpuEngine(t);
    other.setSettingBool('features/fileSystemUsageEnabled', service);
    const url = bufferWith(other, archive);
    const counts = [];
    let previous = [];
    let loaded;
    for (let load = 0; load < 12; load += 1) {
      loaded = await settled(other, other.loadSceneFromArchiveURL(url));
      const buffers = other.cloneBuffers().map(({ uri }) => uri);
      counts.push(buffers.length);
      // The buffers of the scene before are gone; the archive's own stays.
      for (const uri of previous.filter((u) => u !== url)) {
        assert.ok(!buffers.includes(uri), `load ${load}: ${uri} is released`);
      }
      previous = buffers;
    }
    assert.deepEqual(counts, counts.map(() => counts[0]), `the buffer count stays flat: ${counts}`);
    const pages = other.getChildren(loaded).filter((block) => other.getType(block) === '//velmar.qor/page');
    const exported = Buffer.from(await settled(other, other.exportToBuffer(pages[0], 'image/png')));
    assert.ok(exported.equals(original), 'the last loaded scene exports the same PNG bytes');
    // A new scene lets the last archive's image go too (its typeface stays
    // among the document typefaces, and with it its font).
    const [fill] = other.findByType('//velmar.qor/fill/image');
    const image = other.getString(fill, 'fill/image/imageFileURI');
    assert.ok(previous.includes(image), image);
    other.createScene();
    const left = other.cloneBuffers().map(({ uri }) => uri);
    assert.ok(!left.includes(image) && left.includes(url), left.join(' '));
  }
});

test('memory stays flat over loads of an archive with a large entry', async (t) => {
  const engine = cpuEngine(t);
  const { scene } = sceneWithResources(engine);
  const entries = readZipEntries(await engine.saveSceneToArchive(scene));
  const large = 48 << 20;
  const bytes = storedZip([...entries.filter((e) => !e.name.endsWith('/')),
    { name: 'media/large.bin', data: Buffer.alloc(large, 7) }]);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'archives-')), 'large.zip');
  fs.writeFileSync(file, bytes);
  t.after(() => fs.rmSync(path.dirname(file), { recursive: true, force: true }));
  // A process of its own, whose resident size only this measures; freed
  // memory goes back at once (no sanitizer quarantine).
  const script = `
    const fs = require('node:fs');
    const { createEngine, pump } = require(${JSON.stringify(path.join(__dirname, '..', '..', '..', 'index.js'))});
    (async () => {
      const engine = createEngine('', 'cpu');
      const url = engine.createBuffer();
      engine.setBufferData(url, 0, new Uint8Array(fs.readFileSync(${JSON.stringify(file)})));
      const resident = [];
      for (let load = 0; load < 6; load += 1) {
        await pump(engine, engine.loadSceneFromArchiveURL(url));
        resident.push(process.memoryUsage().rss);
      }
      engine.dispose();
      console.log(JSON.stringify(resident));
    })();`;
  const asan = process.env.ASAN_OPTIONS ? `${process.env.ASAN_OPTIONS}:quarantine_size_mb=0` : undefined;
  const run = spawnSync(process.execPath, ['-e', script], {
    env: { ...process.env, ...(asan ? { ASAN_OPTIONS: asan } : {}) }, encoding: 'utf8', timeout: 120000,
  });
  assert.equal(run.status, 0, run.stderr);
  const resident = JSON.parse(run.stdout.trim().split('\n').pop());
  const grown = Math.max(...resident) - resident[0];
  assert.ok(grown < 2 * large, `resident size grew by ${(grown / 2 ** 20).toFixed(0)} MiB over ${resident.length} loads`);
});

// A block holding a megabyte of one repeated letter (the longest text a
// block may hold, here as metadata, which lays nothing out): its document
// deflates to a thousandth of its size, more than an archive from outside
// may grow ("archival/maxCompressionRatio").
test('a scene and blocks holding a long text of one letter save to archives that load again', async (t) => {
  const { checkZip } = require('./strict_readers.js');
  const engine = cpuEngine(t);
  const { scene, graphic } = pageWithGraphic(engine, [100, 100], 'rect', [0, 0, 50, 50],
    engine.createFill('color'));
  const words = 'a'.repeat(engine.getSettingInt('text/maxLength'));
  engine.setMetadata(graphic, 'notes', words);
  engine.update();
  const sceneArchive = await settled(engine, engine.saveSceneToArchive(scene));
  const blocksArchive = await settled(engine, engine.saveBlocksToArchive([graphic]));
  assert.deepEqual(checkZip('scene', sceneArchive), ['scene.scene']);
  assert.deepEqual(checkZip('blocks', blocksArchive), ['blocks.blocks']);

  const other = cpuEngine(t);
  await settled(other, other.loadSceneFromArchiveURL(bufferWith(other, sceneArchive)));
  assert.equal(other.getMetadata(other.findByType('graphic')[0], 'notes'), words);
  const copies = await settled(other, other.loadBlocksFromArchiveURL(bufferWith(other, blocksArchive)));
  assert.equal(copies.length, 1);
  assert.equal(other.getMetadata(copies[0], 'notes'), words);
});

// A load beyond an "archival/max..." setting is refused in the words of
// that limit, as a save beyond it is, where it blamed memory; the scene
// stays. (The C++ tests take the streamed road through the same words.)
test('an archive beyond a limit is refused naming its setting', async (t) => {
  const engine = cpuEngine(t);
  const { scene } = sceneWithResources(engine);
  const entries = readZipEntries(await engine.saveSceneToArchive(scene));
  const largest = Math.max(...entries.map((entry) => entry.data.length));
  const padding = (count) => Array.from({ length: count }, (_, i) => ({ name: `text/${i}.txt`, data: Buffer.from('x') }));
  // 8 MiB of spaces deflate about a thousand times.
  const bomb = { name: 'text/spaces.txt', data: Buffer.alloc(8 << 20, 32), deflated: true };
  const cases = [
    ['too many entries', () => engine.setSettingInt('archival/maxEntryCount', entries.length + 1),
      [...entries, ...padding(2)],
      `The number of archive entries ${entries.length + 2} is above the limit of ${entries.length + 1} set by "archival/maxEntryCount".`],
    ['an entry that inflates beyond the ratio', () => {}, [...entries, bomb],
      /^Archive entry 'text\/spaces\.txt' compression ratio \(its size over its compressed size\) \d+ is above the limit of 250 set by "archival\/maxCompressionRatio"\.$/],
    ['an entry beyond its size', () => engine.setSettingInt('archival/maxEntrySize', largest),
      [...entries, { name: 'text/long.txt', data: Buffer.alloc(largest + 1, 65) }],
      `Archive entry 'text/long.txt' size ${largest + 1} is above the limit of ${largest} set by "archival/maxEntrySize".`],
    ['a long entry name', () => engine.setSettingInt('archival/maxEntryNameLength', 40),
      [...entries, { name: `text/${'n'.repeat(36)}`, data: Buffer.from('x') }],
      'Archive entry name length 41 is above the limit of 40 set by "archival/maxEntryNameLength".'],
  ];
  for (const load of ['loadSceneFromArchiveURL', 'loadBlocksFromArchiveURL']) {
    for (const [what, limit, archived, words] of cases) {
      const url = bufferWith(engine, storedZip(archived));
      limit();
      await assert.rejects(settled(engine, engine[load](url)), (error) => {
        const prefix = `[${url}] `;
        assert.ok(error.message.startsWith(prefix), `${what} (${load}): ${error.message}`);
        const told = error.message.slice(prefix.length, -1);
        if (typeof words === 'string') assert.equal(told, words, what);
        else assert.match(told, words, what);
        return true;
      }, what);
      for (const setting of ['maxEntryCount', 'maxEntrySize', 'maxEntryNameLength']) {
        engine.setSettingInt(`archival/${setting}`, { maxEntryCount: 10000, maxEntrySize: 1 << 30, maxEntryNameLength: 4096 }[setting]);
      }
      assert.equal(engine.findByType('//velmar.qor/scene')[0], scene, `${what}: the scene stayed`);
    }
  }
});
