// The documents of bench/hostile_inputs.js that ask for much in few bytes:
// compressed scenes of many values or of white space, one through an
// archive, a small document of many graphics, large asset definitions
// loaded by URI and handed over as a string (how long the event loop was
// held, the resident memory before and after) and the save of many
// captions. Each case makes its input
// in its own child (the compressed ones streamed through the zstd tool, so
// that the child never holds the text) and says how long the engine took.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { pump } = require('..');
const { zstdPieces, zstdRepeated } = require('../bindings/node/tests/zstd_frames.js');

// Promises of the engine settle during update().
const pumped = (engine, promise) => pump(engine, promise, 5);

// The zstd frame of the text that `write(put)` gives piece by piece
// (`put` waits while the tool is behind).
function streamedZstd(write) {
  return new Promise((resolve, reject) => {
    const tool = spawn('zstd', ['-q', '-c', '-3'], { stdio: ['pipe', 'pipe', 'inherit'] });
    const out = [];
    tool.stdout.on('data', (data) => out.push(data));
    tool.on('error', reject);
    tool.on('exit', (code) => (code === 0 ? resolve(Buffer.concat(out)) : reject(new Error(`zstd exit ${code}`))));
    const put = (text) => (tool.stdin.write(text) ? Promise.resolve() : new Promise((r) => tool.stdin.once('drain', r)));
    write(put).then(() => tool.stdin.end(), reject);
  });
}

// The JSON text of a saved scene holding one page with one graphic.
async function savedScene(engine) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setFill(graphic, engine.createFill('color'));
  engine.appendChild(page, graphic);
  const text = await pumped(engine, engine.saveSceneToString(scene));
  return { json: Buffer.from(text.slice(4), 'base64').toString('utf8'), page, graphic };
}

// A compressed scene whose member "unknownMember", which the format does
// not have, holds a flat array of `bytes` bytes of "0,".
async function sceneOfValues(engine, bytes) {
  const { json } = await savedScene(engine);
  const cut = json.lastIndexOf('}');
  const chunk = '0,'.repeat(512 * 1024);
  return streamedZstd(async (put) => {
    await put(`${json.slice(0, cut)},"unknownMember":[`);
    for (let written = 0; written < bytes; written += chunk.length) await put(chunk);
    await put(`0]${json.slice(cut)}`);
  });
}

function seconds(start) {
  return (Number(process.hrtime.bigint() - start) / 1e9).toFixed(2);
}

async function timedLoad(engine, load) {
  const start = process.hrtime.bigint();
  let outcome;
  try {
    await pumped(engine, load());
    outcome = 'loaded';
  } catch (error) {
    outcome = `refused: ${String(error.message).trim().slice(0, 110)}`;
  }
  return `${outcome} (load ${seconds(start)} s)`;
}

// A compressed scene of `count` graphics on one page, each with its own
// fill and shape, as a saved one holds them.
async function sceneOfGraphics(engine, count) {
  const { json } = await savedScene(engine);
  const document = JSON.parse(json);
  const byType = (key) => document.designElements.find((element) => element.id === key);
  const graphic = byType('//velmar.qor/graphic');
  const fill = byType('//velmar.qor/fill/color');
  const shape = byType('//velmar.qor/shape/rect');
  const pageEntity = byType('//velmar.qor/page').entity;
  const pageChildren = document.hierarchy.children.find((entry) => entry.key === pageEntity);
  const template = JSON.stringify([fill, shape, graphic]).slice(1, -1);
  const ids = { [fill.entity]: 0, [shape.entity]: 1, [graphic.entity]: 2 };
  const firstId = 100000;
  const children = [];
  for (let i = 0; i < count; i++) children.push({ key: firstId + i * 3 + 2, value: [] });
  pageChildren.value = [];
  for (let i = 0; i < count; i++) pageChildren.value.push(firstId + i * 3 + 2);
  document.hierarchy.children.push(...children);
  // Each copy gets ids of its own and uuids that differ.
  const copy = (i) => template
    .replace(/"(entity|value)":(\d+)/g, (all, key, id) => (id in ids ? `"${key}":${firstId + i * 3 + ids[id]}` : all))
    .replace(/"block_render_connections":\[\d+\]/g, `"block_render_connections":[${firstId + i * 3 + 2}]`)
    .replace(/"uuid":"([0-9a-f]{8})/g, (all, head) => `"uuid":"${(parseInt(head, 16) ^ i).toString(16).padStart(8, '0')}`);
  const elements = document.designElements;
  document.designElements = [];
  const [head, tail] = JSON.stringify(document).split('"designElements":[]');
  return streamedZstd(async (put) => {
    await put(`${head}"designElements":[${elements.map((element) => JSON.stringify(element)).join(',')}`);
    for (let i = 0; i < count; i++) await put(`,${copy(i)}`);
    await put(`]${tail}`);
  });
}

// A compressed scene of `count` graphics loaded, then saved again as a
// string.
async function loadGraphics(engine, count) {
  const frame = await sceneOfGraphics(engine, count);
  const text = `QOR2${frame.toString('base64')}`;
  const loaded = await timedLoad(engine, () => engine.loadSceneFromString(text));
  let saved;
  try {
    saved = `saved ${(await pumped(engine, engine.saveSceneToString(engine.findByType('scene')[0]))).length} characters`;
  } catch (error) {
    saved = `save refused: ${String(error.message).trim().slice(0, 80)}`;
  }
  return `${(text.length / 1024).toFixed(0)} KB, ${engine.findByType('graphic').length} graphics: ${loaded}, ${saved}`;
}

// Writes an asset definition of about `bytes` bytes to `file`: image
// assets with labels, tags and sizes, a megabyte at a time, so that the
// process holds none of it.
function writeAssetDefinition(file, bytes) {
  const fd = fs.openSync(file, 'w');
  let batch = '{"id":"big","assets":[';
  let length = 0;
  for (let i = 0; length + batch.length < bytes; i++) {
    batch += `${i ? ',' : ''}{"id":"image-${i}","label":{"en":"Image ${i}","de":"Bild ${i}"},` +
      `"tags":{"en":["photo","sample","number ${i}"]},"meta":{"uri":"{{base_url}}/images/${i}.jpg",` +
      `"thumbUri":"{{base_url}}/thumbs/${i}.jpg","width":1920,"height":1080,"mimeType":"image/jpeg"}}`;
    if (batch.length >= 1 << 20) {
      fs.writeSync(fd, batch);
      length += batch.length;
      batch = '';
    }
  }
  fs.writeSync(fd, `${batch}]}`);
  fs.closeSync(fd);
}

// Resolves with the longest time the JavaScript thread was held while
// `work()` ran: the longest gap between the ticks of a 10-ms timer (the
// stall that ends with the work shows at the probe's next tick).
async function longestHold(work) {
  let last = process.hrtime.bigint();
  let longest = 0n;
  const probe = setInterval(() => {
    const now = process.hrtime.bigint();
    if (now - last > longest) longest = now - last;
    last = now;
  }, 10);
  try {
    return { result: await work(), held: () => Number(longest) / 1e9 };
  } finally {
    await new Promise((resolve) => setTimeout(resolve, 30));
    clearInterval(probe);
  }
}

// An asset definition of `megabytes` MB added by URI or as a string: how
// long it took, how long the event loop was held at most, and the resident
// memory kept once it is added.
async function addAssetDefinition({ engine, dir }, megabytes, door) {
  const file = path.join(dir, 'assets.json');
  writeAssetDefinition(file, megabytes * 1024 * 1024);
  engine.setSettingString('web/localFileDirectories', dir);
  const text = door === 'string' ? fs.readFileSync(file, 'latin1') : null;
  const residentMb = () => (process.memoryUsage.rss() / 1048576).toFixed(0);
  const beforeMb = residentMb();
  const start = process.hrtime.bigint();
  const { result: outcome, held } = await longestHold(async () => {
    try {
      const id = door === 'string'
        ? await pumped(engine, Promise.resolve(engine.addLocalAssetSourceFromJSONString(text)))
        : await pumped(engine, engine.addLocalAssetSourceFromJSONURI(`file://${file}`));
      return `source "${id}"`;
    } catch (error) {
      return `refused: ${String(error.message).trim().slice(0, 80)}`;
    }
  });
  const took = seconds(start);
  return `${outcome} in ${took} s, the event loop held at most ${held().toFixed(2)} s, ` +
    `resident ${beforeMb} MB before, ${residentMb()} MB after`;
}

// SubRip text of `count` cues of a second each.
function subRip(count) {
  const time = (s) => `${String(Math.floor(s / 3600)).padStart(2, '0')}:${String(Math.floor(s / 60) % 60).padStart(2, '0')}:` +
    `${String(s % 60).padStart(2, '0')},000`;
  const cues = [];
  for (let i = 0; i < count; i++) cues.push(`${i + 1}\n${time(i)} --> ${time(i + 1)}\nCaption number ${i + 1}\n`);
  return cues.join('\n');
}

// `imports` imports of a subtitle file of 10,000 cues, then the scene saved
// as a string.
async function importAndSaveCaptions({ engine, dir }, imports) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const file = path.join(dir, 'captions.srt');
  fs.writeFileSync(file, subRip(10000));
  const outcomes = [];
  for (let i = 0; i < imports; i++) {
    try {
      outcomes.push(`${(await pumped(engine, engine.createCaptionsFromURI(`file://${file}`))).length} made`);
    } catch (error) {
      outcomes.push(`refused: ${String(error.message).trim().slice(0, 80)}`);
    }
  }
  const start = process.hrtime.bigint();
  let saved;
  try {
    saved = `saved to ${(await pumped(engine, engine.saveSceneToString(scene))).length} characters in ${seconds(start)} s`;
  } catch (error) {
    saved = `save refused: ${String(error.message).trim().slice(0, 80)}`;
  }
  return `imports: ${outcomes.join('; ')}; ${engine.findByType('//velmar.qor/caption').length} captions ${saved}`;
}

// A compressed scene whose member "unknownMember" holds `count` pieces of
// `piece` (a pair [byte, length] of one repeated byte, or a string) each
// between `open` and `close`: a gibibyte whose runs of white space and
// strings each keep to their budgets, in a frame of a few bytes each.
async function sceneOfPieces(engine, count, [open, piece, close]) {
  const { json } = await savedScene(engine);
  const cut = json.lastIndexOf('}');
  const pieces = [`${json.slice(0, cut)},"unknownMember":[`];
  for (let i = 0; i < count; i++) pieces.push(`${i ? ',' : ''}${open}`, piece, close);
  pieces.push(`]${json.slice(cut)}`);
  return zstdPieces(pieces);
}

// The load of the compressed scene `frame` as a string, or from a file by
// URL: how long it took and how long one update() held the thread at most.
async function loadPieces({ engine, dir }, frame, door) {
  const text = `QOR2${frame.toString('base64')}`;
  let file;
  if (door === 'url') fs.writeFileSync((file = path.join(dir, 'pieces.scene')), text);
  let longestUpdate = 0;
  const timedUpdate = () => {
    const start = process.hrtime.bigint();
    engine.update();
    longestUpdate = Math.max(longestUpdate, Number(process.hrtime.bigint() - start) / 1e6);
  };
  const start = process.hrtime.bigint();
  const frames = setInterval(timedUpdate, 5);
  let outcome;
  try {
    await (door === 'url' ? engine.loadSceneFromURL(`file://${file}`) : engine.loadSceneFromString(text));
    outcome = 'loaded';
  } catch (error) {
    outcome = `refused: ${String(error.message).trim().slice(0, 110)}`;
  } finally {
    clearInterval(frames);
  }
  outcome += ` (load ${seconds(start)} s)`;
  return `${text.length} characters: ${outcome}, the longest update ${longestUpdate.toFixed(0)} ms`;
}

// 16,380 runs of 65,535 spaces; 63 strings of 16 MiB less 16 bytes.
const spaceRuns = ['0', [0x20, 65535], ''];
const longStrings = ['"', [0x78, (16 << 20) - 16], '"'];

module.exports = {
  async 'document-space-runs-1g'(context) {
    return loadPieces(context, await sceneOfPieces(context.engine, 16380, spaceRuns), 'string');
  },
  async 'document-space-runs-1g-url'(context) {
    return loadPieces(context, await sceneOfPieces(context.engine, 16380, spaceRuns), 'url');
  },
  async 'document-strings-63x16m'(context) {
    return loadPieces(context, await sceneOfPieces(context.engine, 63, longStrings), 'string');
  },
  async 'document-values-512m'({ engine }) {
    const frame = await sceneOfValues(engine, 512 * 1024 * 1024);
    const text = `QOR2${frame.toString('base64')}`;
    return `${(text.length / 1024).toFixed(0)} KB: ${await timedLoad(engine, () => engine.loadSceneFromString(text))}`;
  },
  async 'archive-values-512m'({ engine, dir }) {
    const { storedZip } = require('../bindings/node/tests/zip_files.js');
    const frame = await sceneOfValues(engine, 512 * 1024 * 1024);
    const file = path.join(dir, 'values.zip');
    fs.writeFileSync(file, storedZip([{ name: 'scene.scene', data: frame }]));
    const size = fs.statSync(file).size;
    return `${(size / 1024).toFixed(0)} KB: ${await timedLoad(engine, () => engine.loadSceneFromArchiveURL(`file://${file}`))}`;
  },
  async 'document-whitespace-1g'({ engine }) {
    const text = `QOR2${zstdRepeated(0x20, 1024 ** 3).toString('base64')}`;
    return `${(text.length / 1024).toFixed(0)} KB: ${await timedLoad(engine, () => engine.loadSceneFromString(text))}`;
  },
  'document-graphics-60k': ({ engine }) => loadGraphics(engine, 60000),
  // Within the blocks a document may make (90,003 of 100,000).
  'document-graphics-30k': ({ engine }) => loadGraphics(engine, 30000),
  'asset-definition-72m': (context) => addAssetDefinition(context, 72, 'uri'),
  'asset-definition-190m': (context) => addAssetDefinition(context, 190, 'uri'),
  // The same document handed over as a string.
  'asset-definition-72m-string': (context) => addAssetDefinition(context, 72, 'string'),
  'captions-10k-save': (context) => importAndSaveCaptions(context, 1),
  // Three imports of 10,000 cues each.
  'captions-3x10k-save': (context) => importAndSaveCaptions(context, 3),
};
