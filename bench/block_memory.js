// Memory per block, by kind: each kind runs in a child process of its own,
// which makes a scene with one page, then `count` items of the kind on it
// (each with the fill and shape its kind takes), brings the scene up to
// date and reports how much its resident memory grew per item; then the
// scene saved and loaded into a new engine, as a document brings its
// blocks.
//
//   node bench/block_memory.js [--kinds graphic,text] [--count 5000]
//
// VANTOR_MODULE picks the build (index.js loads build/release/vantor.node by
// default). Each row: the kind, the blocks one item makes (the elements of
// its document: the block, its fill, its shape...), the KB of resident
// memory per item made through the API and loaded from the document, the
// KB per block loaded, and the characters per item of the saved string.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');

// Each kind: what one block of it is, made on `page`.
const kinds = {
  graphic(engine, page) {
    const block = engine.create('graphic');
    engine.setShape(block, engine.createShape('rect'));
    engine.setFill(block, engine.createFill('color'));
    engine.appendChild(page, block);
  },
  'graphic-image'(engine, page) {
    const block = engine.create('graphic');
    engine.setShape(block, engine.createShape('rect'));
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', 'file:///nowhere/image.png');
    engine.setFill(block, fill);
    engine.appendChild(page, block);
  },
  text(engine, page) {
    const block = engine.create('text');
    engine.replaceText(block, 'Hello');
    engine.appendChild(page, block);
  },
  caption(engine, page) {
    engine.appendChild(page, engine.create('caption'));
  },
  group(engine, page) {
    const a = engine.create('graphic');
    engine.setShape(a, engine.createShape('rect'));
    engine.appendChild(page, a);
    engine.appendChild(page, engine.group([a]));
  },
  page(engine, page) {
    engine.appendChild(engine.getParent(page), engine.create('page'));
  },
};

function residentBytes() {
  return process.memoryUsage().rss;
}

// Promises of the engine settle during update().
const pumped = (engine, promise) => require('..').pump(engine, promise, 5);

function settle() {
  if (global.gc) global.gc();
}

// The elements of a saved scene.
async function savedElements(engine, scene) {
  const text = await pumped(engine, engine.saveSceneToString(scene));
  return JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8')).designElements.length;
}

// A scene with one page, brought up to date.
function pageScene(engine) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.update();
  return { scene, page };
}

async function runChild(kind, count) {
  // The blocks of one item: the elements its document holds beyond the
  // empty scene's, counted in an engine of their own.
  const scratch = require('..').createEngine('/tmp', 'cpu');
  const small = pageScene(scratch);
  const emptyElements = await savedElements(scratch, small.scene);
  kinds[kind](scratch, small.page);
  const blocksPerItem = (await savedElements(scratch, small.scene)) - emptyElements;
  scratch.dispose();

  const engine = require('..').createEngine('/tmp', 'cpu');
  const { scene, page } = pageScene(engine);
  settle();
  const before = residentBytes();
  for (let i = 0; i < count; i++) kinds[kind](engine, page);
  engine.update();
  settle();
  const made = residentBytes();
  const text = await pumped(engine, engine.saveSceneToString(scene));
  // A new engine loads the document: what its blocks take there.
  engine.dispose();
  const other = require('..').createEngine('/tmp', 'cpu');
  pageScene(other);
  settle();
  const loadBefore = residentBytes();
  await pumped(other, other.loadSceneFromString(text));
  other.update();
  settle();
  const loaded = residentBytes();
  other.dispose();
  process.stdout.write(`${JSON.stringify({
    blocksPerItem,
    made: (made - before) / count / 1024,
    loaded: (loaded - loadBefore) / count / 1024,
    loadedPerBlock: (loaded - loadBefore) / (count * blocksPerItem) / 1024,
    savedBytes: text.length / count,
  })}\n`);
}

function runKind(kind, count) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--expose-gc', __filename, '--child', kind, String(count)],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (data) => { out += data; });
    child.on('exit', () => {
      try {
        resolve(JSON.parse(out.trim().split('\n').pop()));
      } catch {
        resolve(null);
      }
    });
  });
}

async function main() {
  const args = process.argv.slice(2);
  if (args[0] === '--child') return runChild(args[1], Number(args[2]));
  const option = (flag, fallback) => {
    const at = args.indexOf(flag);
    return at >= 0 ? args[at + 1] : fallback;
  };
  const names = option('--kinds', Object.keys(kinds).join(',')).split(',');
  const count = Number(option('--count', '5000'));
  for (const name of names) {
    if (!kinds[name]) throw new Error(`no kind named ${name}; kinds: ${Object.keys(kinds).join(', ')}`);
  }
  console.log(`module: ${process.env.VANTOR_MODULE || 'build/release/vantor.node'}, ${count} of each kind`);
  console.log('kind'.padEnd(15) + 'blocks'.padStart(7) + 'made'.padStart(8) + 'loaded'.padStart(8) +
    'per block'.padStart(11) + 'saved'.padStart(9) + '   (KB of resident memory; saved: characters per item)');
  for (const name of names) {
    const row = await runKind(name, count);
    if (!row) {
      console.log(`${name.padEnd(15)} failed`);
      continue;
    }
    const kb = (value, width) => value.toFixed(1).padStart(width);
    console.log(name.padEnd(15) + row.blocksPerItem.toFixed(0).padStart(7) + kb(row.made, 8) + kb(row.loaded, 8) +
      kb(row.loadedPerBlock, 11) + row.savedBytes.toFixed(0).padStart(9));
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
