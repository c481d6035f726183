// The strings of bench/hostile_inputs.js that a block keeps: a page title
// template and a URI of megabytes set by the API, a compressed scene of a
// few kilobytes whose page title template is tens of megabytes, and a
// template at its budget on a page that is resized again and again. Each
// case says what the engine answered and how long the updates after it took.
'use strict';
const { spawnSync } = require('node:child_process');

const { pump } = require('..');
const { sceneWithPage } = require('../bindings/node/tests/blocks_support.js');

const pumped = (engine, promise) => pump(engine, promise, 5);

function seconds(start) {
  return (Number(process.hrtime.bigint() - start) / 1e9).toFixed(2);
}

// A page in a new scene, updated once.
function pageOf(engine) {
  const made = sceneWithPage(engine);
  engine.update();
  return made;
}

// Sets `key` of `block` to `bytes` bytes, then times an update and a resize
// of the page with its update.
function setAndUpdate(engine, page, block, key, value) {
  try {
    engine.setString(block, key, value);
  } catch (error) {
    return `refused: ${String(error.message).trim().slice(0, 110)}`;
  }
  let start = process.hrtime.bigint();
  engine.update();
  const first = seconds(start);
  start = process.hrtime.bigint();
  engine.setWidth(page, 500);
  engine.update();
  return `taken; update ${first} s, a resize of the page and its update ${seconds(start)} s`;
}

// The resizes of a page whose title template holds `bytes` bytes: the
// longest update of `count`.
function resizes(engine, page, count) {
  let longest = 0;
  for (let i = 0; i < count; ++i) {
    const start = process.hrtime.bigint();
    engine.setWidth(page, 300 + i * 7);
    engine.update();
    longest = Math.max(longest, Number(process.hrtime.bigint() - start) / 1e9);
  }
  return `${count} resizes, the longest update ${longest.toFixed(3)} s`;
}

// A saved scene whose page title template is `bytes` bytes of "x", as a
// zstd frame in the "QOR2" envelope.
async function sceneWithTemplate(engine, bytes) {
  const { scene } = pageOf(engine);
  const text = await pumped(engine, engine.saveSceneToString(scene));
  const json = Buffer.from(text.slice(4), 'base64').toString('utf8');
  const long = json.replace(/"titleTemplate": "[^"]*"/, `"titleTemplate": "${'x'.repeat(bytes)}"`);
  const frame = spawnSync('zstd', ['-q', '-c', '-19'], { input: long, maxBuffer: 1 << 30 }).stdout;
  return `QOR2${frame.toString('base64')}`;
}

module.exports = {
  'title-template-8m-set'({ engine }) {
    const { page } = pageOf(engine);
    return setAndUpdate(engine, page, page, 'page/titleTemplate', 'x'.repeat(8 << 20));
  },
  'audio-uri-8m-set'({ engine }) {
    const { page } = pageOf(engine);
    const audio = engine.create('audio');
    engine.appendChild(page, audio);
    return setAndUpdate(engine, page, audio, 'audio/fileURI', `file:///${'a'.repeat(8 << 20)}`);
  },
  async 'document-title-template-32m'({ engine }) {
    const text = await sceneWithTemplate(engine, 32 << 20);
    const start = process.hrtime.bigint();
    try {
      await pumped(engine, engine.loadSceneFromString(text));
    } catch (error) {
      return `${text.length} characters: refused in ${seconds(start)} s: ${String(error.message).trim().slice(0, 110)}`;
    }
    const loaded = `${text.length} characters: loaded in ${seconds(start)} s`;
    return `${loaded}; ${resizes(engine, engine.findByType('page')[0], 2)}`;
  },
  // At its budget, on a page whose width changes at every update.
  'title-template-64k-resizes'({ engine }) {
    const { page } = pageOf(engine);
    engine.setString(page, 'page/titleTemplate', 'Wi '.repeat(65535 / 3));
    engine.update();
    return resizes(engine, page, 50);
  },
};
