// How the engine's costs grow with the size of a scene, each figure printed
// beside a peer measured in the same run, so that the ratios hold on any
// machine:
//   - building a page of N graphics (create, shape, fill, appendChild,
//     position and size), per block, at 1,000 and 10,000 blocks;
//   - one setPositionX followed by update() on those scenes;
//   - loadSceneFromString against JSON.parse of the same document, and
//     saveSceneToString against JSON.stringify of the parsed document, all
//     four timed in each of a series of rounds, at the --sizes and at the
//     --document-sizes (1,000, 10,000, 30,000 and 50,000 graphics by
//     default), with the load's time per graphic beside the smallest
//     size's; where the document's envelope is longer than a JavaScript
//     string holds, its JSON text (from a compressed save, through the zstd
//     tool) is what both read, and there is no save row;
//   - loading a zstd-compressed document of 50,000 graphics (--rows
//     zstd-load, --zstd-graphics), in seconds (its text is longer than a
//     JavaScript string holds, so there is no JSON row beside it);
//   - an idle update() against the cheapest call into the module (isValid
//     of a block of the scene: one lookup, nothing made);
//   - text at scale (--rows text): building a page of 20, 100 and 400 text
//     blocks, each made with eight text calls, per block (the ratio 400/20
//     shows whether a text call costs more in a larger scene); and one
//     setPositionX of a graphic followed by update() on a page of 200
//     graphics beside 0, 20, 100 and 200 text blocks (each as a ratio to
//     the page without texts);
//   - the history (--rows history): one step (setPositionX, addUndoStep and
//     update()), the same once the history holds 40 steps, and one undo() +
//     update(), each against saveSceneToString
//     of the same scene; an undo() + update() after 40 steps at the
//     --history-sizes against loadSceneFromString of the same scene, and the
//     undo of a step that added a graphic; the growth of the process's
//     resident memory over 1,000 steps of a 1,000-block scene; the first
//     update() after building
//     N graphics in a new scene (--history-sizes, 10,000 and 50,000 by
//     default), whose history snapshot is the built scene, against the same
//     update with history snapshots off (QOR_BENCH_NO_HISTORY_SNAPSHOTS in
//     the environment: a switch for benchmarks, the history then records
//     nothing), each in a process of its own, in time and in the growth of
//     the peak resident memory over the update; and a template request (load
//     a page of 200 graphics and 5 texts, set the 5 texts, export a PNG)
//     against the same request with snapshots off, in alternating processes;
//   - viewport culling (--rows culling): one setPositionX followed by
//     update() on a scene of 50 pages of 200 graphics each, with the camera
//     on the first page, against the same on a scene of that one page;
//   - many pages (--rows pages, --page-sizes 1000,3000,10000,30000): a scene
//     of N named pages in the free layout (each placed beside the others at
//     its first update) and one of N pages in a vertical stack, each timed
//     for building them with the two updates after (the titles are made in
//     the second), one page's width set and update(), a compressed save and
//     its load into another engine, the load's time beside JSON.parse of the
//     document's JSON text and the save's beside JSON.stringify of the
//     parsed document, and each time per page beside the smallest size's;
//   - edits in a scene of many pages (--rows page-edits, --page-edit-sizes
//     1000,4000,20000): N pages of 100 x 100 in the free layout, of varied
//     sizes, two graphics each; the first update() after building them and
//     the second (which finds nothing to change), then, each the median of
//     five and followed by update(): a graphic's x, a graphic's fill colour,
//     a page's width, a new graphic, an idle update, a move with its undo
//     step, and the undo of that move; a new graphic with update(), its
//     undo step and update() again, the median of eleven in a row, and the
//     same over a run of 300 such steps, the median of the last 50 (a run
//     long enough for the kept copies of its steps to reach their budget,
//     where each step then wrote a document); and the
//     load of the scene's compressed save into another engine; each beside
//     the smallest size's
//     (the target: an edit and an undo at 20,000 pages within 3x their cost
//     at 1,000);
//   - the entity layer's one- and two-component iteration against plain
//     loops over vectors, when the micro-benchmark executable is built
//     (cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQOR_BENCHMARKS=ON
//      && ninja -C build/bench qor_ecs_bench).
//
//   taskset -c 3 node bench/scale.js [--sizes 1000,10000] [--document-sizes 1000,50000] [--json]
//
// Loads the module as index.js does (VANTOR_MODULE picks another build;
// measure the optimised one). Not part of the tests.
'use strict';
const path = require('node:path');
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');
const { createEngine } = require(path.join(__dirname, '..', 'index.js'));
const { addGraphic, addScenePage } = require('./bench_scene.js');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const sizes = option('--sizes', '1000,10000').split(',').map(Number);
const documentSizes = option('--document-sizes', '1000,10000,30000,50000').split(',').map(Number);
const asJson = process.argv.includes('--json');
// --rows build,edit,idle,document,history,text,culling,pages,page-edits,ecs picks rows (all by default);
// --text-sizes and --move-text-sizes change the text rows' scene sizes.
const rowsWanted = new Set(option('--rows', 'build,edit,idle,document,history,zstd-load,text,culling,pages,page-edits,ecs').split(','));
const pageSizes = option('--page-sizes', '1000,3000,10000,30000').split(',').map(Number);
const pageEditSizes = option('--page-edit-sizes', '1000,4000,20000').split(',').map(Number);
const zstdGraphics = Number(option('--zstd-graphics', '50000'));
const textSizes = option('--text-sizes', '20,100,400').split(',').map(Number);
const moveTextSizes = option('--move-text-sizes', '0,20,100,200').split(',').map(Number);

const historySizes = option('--history-sizes', '10000,50000').split(',').map(Number);

const now = () => process.hrtime.bigint();
const micros = (from, to) => Number(to - from) / 1000;

// The median of `rounds` timings of fn(), in microseconds.
function median(rounds, fn) {
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const start = now();
    fn();
    times.push(micros(start, now()));
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}
async function medianAsync(rounds, fn) {
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const start = now();
    await fn();
    times.push(micros(start, now()));
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}


// A new engine whose scene holds one empty 1000 x 1000 page, not yet updated.
function newPageScene() {
  const engine = createEngine(undefined, 'cpu');
  return { engine, ...addScenePage(engine) };
}

// Builds a scene with one page of n graphics; returns the engine, the scene,
// the blocks and the build time per block (µs).
function buildScene(n) {
  const { engine, scene, page } = newPageScene();
  // Past 33,000 graphics the scene holds more blocks than an engine takes
  // by default (a graphic, its fill and its shape each).
  engine.setSettingInt('documents/maxBlocks', Math.max(100000, 3 * n + 100));
  engine.update();
  const blocks = [];
  const start = now();
  for (let i = 0; i < n; i++) blocks.push(addGraphic(engine, page, i));
  const perBlock = micros(start, now()) / n;
  engine.update();
  return { engine, scene, page, blocks, perBlock };
}

// A scene of `pages` pages of 1000 x 1000 side by side, 200 graphics each,
// with a view of 1000 x 1000 on the first page.
function pagedScene(pages) {
  const engine = createEngine(undefined, 'cpu');
  const scene = engine.createScene();
  const firstGraphics = [];
  for (let p = 0; p < pages; p++) {
    const page = engine.create('page');
    engine.setWidth(page, 1000);
    engine.setHeight(page, 1000);
    engine.setPositionX(page, p * 1200);
    engine.appendChild(scene, page);
    for (let i = 0; i < 200; i++) {
      const graphic = addGraphic(engine, page, i);
      if (p === 0) firstGraphics.push(graphic);
    }
  }
  engine.update();
  // A headless engine's view is one pixel, which switches culling off.
  const camera = engine.findByType('camera')[0];
  engine.setFloat(camera, 'camera/resolution/width', 1000);
  engine.setFloat(camera, 'camera/resolution/height', 1000);
  engine.zoomToBlock(engine.getChildren(scene).find((b) => engine.getType(b) === '//velmar.qor/page'));
  engine.update();
  engine.update();
  return { engine, target: firstGraphics[100] };
}

// Both scenes are timed in alternating rounds, so that a load on the
// machine falls on both alike; each side's figure is the median of all its
// timings.
function cullingRow() {
  const sides = [pagedScene(1), pagedScene(50)].map((s) => ({ ...s, x: 0, times: [] }));
  for (let round = 0; round < 21; round++) {
    for (const side of sides) {
      for (let i = 0; i < 11; i++) {
        const start = now();
        side.engine.setPositionX(side.target, (side.x++ % 50) + 1);
        side.engine.update();
        side.times.push(micros(start, now()));
      }
    }
  }
  const [onePageUs, fiftyPagesUs] = sides.map((side) => {
    side.engine.dispose();
    side.times.sort((a, b) => a - b);
    return side.times[side.times.length >> 1];
  });
  return { onePageUs, fiftyPagesUs, ratio: fiftyPagesUs / onePageUs };
}

// A scene of n named pages of 100 x 100, in the free layout (where each
// takes its place beside the others) or a vertical stack: the build and the
// two updates after it, one page's width and update(), a compressed save and
// its load into another engine, in milliseconds; JSON.parse and
// JSON.stringify of the same document's JSON text beside them.
async function pagesRow(n, layout) {
  const since = (start) => micros(start, now()) / 1000;
  const engine = createEngine(undefined, 'cpu');
  engine.setSettingInt('documents/maxBlocks', Math.max(100000, 4 * n + 100));
  const scene = engine.createScene(layout);
  const parent = layout === 'Free' ? scene
    : engine.getChildren(scene).find((b) => engine.getType(b) === '//velmar.qor/stack');
  const row = { pages: n, layout };
  let start = now();
  const pages = [];
  for (let i = 0; i < n; i++) {
    const page = engine.create('page');
    engine.setWidth(page, 100);
    engine.setHeight(page, 100);
    engine.setName(page, `Page of the order ${i}`);
    engine.appendChild(parent, page);
    pages.push(page);
  }
  engine.update();
  engine.update();
  row.buildMs = since(start);
  start = now();
  engine.setWidth(pages[n >> 1], 120);
  engine.update();
  row.editMs = since(start);
  start = now();
  const text = await engine.saveSceneToString(scene, { compression: { format: 1, level: 1 } });
  row.saveMs = since(start);
  const plain = await engine.saveSceneToString(scene);
  engine.dispose();
  const loader = createEngine(undefined, 'cpu');
  loader.setSettingInt('documents/maxBlocks', Math.max(100000, 4 * n + 100));
  start = now();
  await loader.loadSceneFromString(text);
  row.loadMs = since(start);
  loader.dispose();
  const json = Buffer.from(plain.slice(4), 'base64').toString('utf8');
  start = now();
  const parsed = JSON.parse(json);
  row.parseMs = since(start);
  start = now();
  JSON.stringify(parsed);
  row.stringifyMs = since(start);
  row.documentMB = text.length / 1e6;
  return row;
}

// Edits, undos, idle updates and a load in a scene of n pages of varied
// sizes in the free layout, two graphics each, in milliseconds.
async function pageEditsRow(n) {
  const since = (start) => micros(start, now()) / 1000;
  const engine = createEngine(undefined, 'cpu');
  engine.setSettingInt('documents/maxBlocks', Math.max(100000, 12 * n + 100));
  const scene = engine.createScene();
  const pages = [];
  const graphics = [];
  for (let p = 0; p < n; p++) {
    const page = engine.create('page');
    engine.setWidth(page, 100 + ((p * 7919) % 97));
    engine.setHeight(page, 100 + ((p * 104729) % 89));
    engine.appendChild(scene, page);
    pages.push(page);
    for (let i = 0; i < 2; i++) graphics.push(addGraphic(engine, page, i));
  }
  const row = { pages: n };
  let start = now();
  engine.update();
  row.firstUpdateMs = since(start);
  start = now();
  engine.update();
  row.secondUpdateMs = since(start);
  const target = graphics[graphics.length >> 1];
  const fill = engine.getFill(target);
  const page = pages[n >> 1];
  const timedEdit = (edit) => median(5, (i) => {
    edit(i);
    engine.update();
  }) / 1000;
  let round = 0;
  row.moveMs = timedEdit(() => engine.setPositionX(target, 20 + (round++ % 50)));
  row.colourMs = timedEdit(() => engine.setColorRGBA(fill, 'fill/color/value', (round++ % 10) / 10, 0, 0, 1));
  row.pageWidthMs = timedEdit(() => engine.setWidth(page, 120 + (round++ % 50)));
  row.newGraphicMs = timedEdit(() => addGraphic(engine, page, 2 + (round++ % 50)));
  row.idleMs = timedEdit(() => {});
  engine.addUndoStep();
  engine.update();
  row.stepMs = timedEdit(() => {
    engine.setPositionX(target, 20 + (round++ % 50));
    engine.addUndoStep();
  });
  row.undoMs = timedEdit(() => engine.undo());
  // A new graphic, each its own history step, one after another: the kept
  // copies of a run of such steps keep within their budget.
  row.newGraphicStepMs = median(11, () => {
    addGraphic(engine, page, 2 + (round++ % 50));
    engine.update();
    engine.addUndoStep();
    engine.update();
  }) / 1000;
  const run = [];
  for (let i = 0; i < 300; i++) {
    const start = now();
    addGraphic(engine, page, 2 + (round++ % 50));
    engine.update();
    engine.addUndoStep();
    engine.update();
    if (i >= 250) run.push(since(start));
  }
  row.newGraphicRunMs = run.sort((a, b) => a - b)[run.length >> 1];
  const text = await engine.saveSceneToString(scene, { compression: { format: 1, level: 1 } });
  engine.dispose();
  const loader = createEngine(undefined, 'cpu');
  loader.setSettingInt('documents/maxBlocks', Math.max(100000, 12 * n + 100));
  start = now();
  await loader.loadSceneFromString(text);
  row.loadMs = since(start);
  loader.dispose();
  return row;
}

function printPageEditsRows(rows) {
  const keys = ['firstUpdateMs', 'secondUpdateMs', 'moveMs', 'colourMs', 'pageWidthMs', 'newGraphicMs', 'idleMs',
    'stepMs', 'undoMs', 'newGraphicStepMs', 'newGraphicRunMs', 'loadMs'];
  const first = rows[0];
  for (const r of rows) {
    console.log(`${String(r.pages).padStart(6)} pages, two graphics each:` +
      keys.map((k) => ` ${k.replace(/Ms$/, '')} ${r[k].toFixed(2)} ms (${(r[k] / first[k]).toFixed(1)}x)`).join(','));
  }
  console.log(`  (each beside the ${first.pages}-page scene's)`);
}

function printPagesRows(rows) {
  const fmt = (v, d = 2) => (Number.isFinite(v) ? v.toFixed(d) : '-');
  for (const layout of ['Free', 'VerticalStack']) {
    const own = rows.filter((r) => r.layout === layout);
    if (own.length === 0) continue;
    const first = own[0];
    const growth = (r, key) => fmt((r[key] / r.pages) / (first[key] / first.pages));
    for (const r of own) {
      console.log(`${String(r.pages).padStart(6)} pages (${layout}): build ${fmt(r.buildMs, 0)} ms,` +
        ` an edit ${fmt(r.editMs, 1)} ms, save ${fmt(r.saveMs, 0)} ms (${fmt(r.saveMs / r.stringifyMs)}× JSON.stringify),` +
        ` load ${fmt(r.loadMs, 0)} ms (${fmt(r.loadMs / r.parseMs)}× JSON.parse) of ${fmt(r.documentMB, 2)} MB;` +
        ` per page ${growth(r, 'buildMs')}× / ${growth(r, 'editMs')}× / ${growth(r, 'saveMs')}× / ${growth(r, 'loadMs')}×` +
        ` the ${first.pages}-page scene's`);
    }
  }
}

// The texts of the scene's document: the "QOR1" envelope that the engine
// loads and the JSON text inside that the peers read; where the envelope is
// longer than a JavaScript string holds, the JSON text for both, taken from
// a compressed save through the zstd tool (null without the tool).
async function documentTexts(engine, scene) {
  try {
    const text = await engine.saveSceneToString(scene);
    return { text, json: Buffer.from(text.slice(4), 'base64').toString('utf8'), envelope: true };
  } catch {
    const packed = await engine.saveSceneToString(scene, { compression: { format: 1, level: 1 } });
    const frame = Buffer.from(packed.slice(4), 'base64');
    try {
      const json = execFileSync('zstd', ['-d', '-c', '-q'], { input: frame, maxBuffer: 2 ** 31 }).toString('utf8');
      return { text: json, json, envelope: false };
    } catch {
      return null;
    }
  }
}

async function measureSize(n, sceneRowsHere = true) {
  const { engine, scene, blocks, perBlock } = buildScene(n);
  const row = { blocks: n, buildPerBlockUs: sceneRowsHere ? perBlock : undefined };

  const target = blocks[Math.floor(n / 2)];
  let x = 0;
  if (!sceneRowsHere) {
    await measureDocument(engine, scene, row);
    engine.dispose();
    return row;
  }
  if (rowsWanted.has('edit')) row.setPositionUpdateUs = median(n >= 10000 ? 31 : 101, () => {
    engine.setPositionX(target, (x++ % 50) + 1);
    engine.update();
  });

  // Calls are too short for one clock reading each: time batches.
  const batch = 200;
  if (rowsWanted.has('idle')) {
    row.idleUpdateUs = median(51, () => { for (let i = 0; i < batch; i++) engine.update(); }) / batch;
    row.noopCallUs = median(51, () => { for (let i = 0; i < batch; i++) engine.isValid(target); }) / batch;
  }
  if (!rowsWanted.has('document')) {
    // Last: undo takes the scene back to older states.
    if (rowsWanted.has('history')) await measureHistory(engine, scene, target, row);
    engine.dispose();
    return row;
  }

  await measureDocument(engine, scene, row);
  if (rowsWanted.has('history')) await measureHistory(engine, scene, target, row);
  engine.dispose();
  return row;
}

// Documents are "QOR1" + Base64 of the JSON text; the peers work on that
// JSON text. Each round times all four one after the other, so that a load
// on the machine falls on ours and the peer's alike; medians of the rounds.
async function measureDocument(engine, scene, row) {
  const texts = await documentTexts(engine, scene);
  if (!texts) return;
  const { text, json, envelope } = texts;
  let parsed = envelope ? JSON.parse(json) : null;
  row.documentBytes = json.length;
  row.plainJson = !envelope;
  const rounds = row.blocks >= 10000 ? 7 : 21;
  const loader = createEngine(undefined, 'cpu');
  // Past 33,000 graphics a document makes more blocks than a load takes
  // by default (a graphic, its fill and its shape each).
  loader.setSettingInt('documents/maxBlocks', Math.max(100000, 3 * row.blocks + 100));
  const times = { save: [], stringify: [], parse: [], load: [] };
  const timed = async (key, fn) => {
    const start = now();
    await fn();
    times[key].push(micros(start, now()));
  };
  for (let r = 0; r < rounds; r++) {
    if (envelope) {
      await timed('save', () => engine.saveSceneToString(scene));
      await timed('stringify', () => JSON.stringify(parsed));
    }
    await timed('parse', () => JSON.parse(json));
    await timed('load', () => loader.loadSceneFromString(text));
  }
  parsed = null;
  loader.dispose();
  const mid = (values) => (values.length ? values.sort((a, b) => a - b)[Math.floor(values.length / 2)] : undefined);
  row.saveUs = mid(times.save);
  row.stringifyUs = mid(times.stringify);
  row.parseUs = mid(times.parse);
  row.loadUs = mid(times.load);
}

// A history step and an undo on the scene, each beside a save of it.
async function measureHistory(engine, scene, target, row) {
  const rounds = row.blocks >= 10000 ? 15 : 51;
  let x = 0;
  row.historySaveUs = await medianAsync(rounds, () => engine.saveSceneToString(scene));
  row.stepUs = median(rounds, () => {
    engine.setPositionX(target, (x++ % 50) + 1);
    engine.addUndoStep();
    engine.update();
  });
  // Steps once the history holds 40 of them (older ones may have been
  // written as documents by then).
  for (let i = rounds; i < 40; i++) {
    engine.setPositionX(target, (x++ % 50) + 1);
    engine.addUndoStep();
    engine.update();
  }
  row.stepAfter40Us = median(9, () => {
    engine.setPositionX(target, (x++ % 50) + 1);
    engine.addUndoStep();
    engine.update();
  });
  row.undoUs = median(rounds, () => {
    engine.undo();
    engine.update();
  });
}

// An undo + update() at n graphics beside a loadSceneFromString of the same
// scene's document into another engine (compressed where its text is longer
// than a JavaScript string holds), in alternating rounds (medians):
// the scene first takes 40 steps (setPositionX + addUndoStep + update()),
// and each round undoes one; then, also in rounds, the undo + update() of a
// step that added a graphic.
async function undoRow(n, rounds = 7) {
  const { engine, scene, page, blocks } = buildScene(n);
  const target = blocks[Math.floor(n / 2)];
  for (let i = 0; i < 40; i++) {
    engine.setPositionX(target, (i % 50) + 1);
    engine.addUndoStep();
    engine.update();
  }
  // A document longer than a JavaScript string holds is loaded compressed.
  let compressed = false;
  const text = await engine.saveSceneToString(scene).catch(() => {
    compressed = true;
    return engine.saveSceneToString(scene, { compression: { format: 1, level: 1 } });
  });
  const loader = createEngine(undefined, 'cpu');
  const times = { undo: [], load: [], undoAdd: [] };
  for (let r = 0; r < rounds; r++) {
    let start = now();
    engine.undo();
    engine.update();
    times.undo.push(micros(start, now()));
    start = now();
    await loader.loadSceneFromString(text);
    times.load.push(micros(start, now()));
  }
  for (let r = 0; r < rounds; r++) {
    addGraphic(engine, page, n + r);
    engine.addUndoStep();
    engine.update();
    const start = now();
    engine.undo();
    engine.update();
    times.undoAdd.push(micros(start, now()));
  }
  loader.dispose();
  engine.dispose();
  const mid = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const range = (values) => [Math.min(...values), Math.max(...values)];
  const ratios = times.undo.map((u, i) => u / times.load[i]);
  return {
    graphics: n, compressed, undoUs: mid([...times.undo]), loadUs: mid([...times.load]),
    undoAddUs: mid([...times.undoAdd]), ratio: mid([...ratios]), ratioRange: range(ratios),
  };
}

// The growth of the resident memory over `steps` history steps of a scene
// of n graphics, in MB (the history keeps at most 1,000 steps).
function historyMemory(n, steps) {
  const { engine, blocks } = buildScene(n);
  const target = blocks[Math.floor(n / 2)];
  if (global.gc) global.gc();
  const before = process.memoryUsage().rss;
  for (let i = 0; i < steps; i++) {
    engine.setPositionX(target, (i % 50) + 1);
    engine.addUndoStep();
    engine.update();
  }
  const grown = (process.memoryUsage().rss - before) / (1024 * 1024);
  engine.dispose();
  return grown;
}

// In a process of its own (--first-update N on|off): builds a page of N
// graphics in a new scene and times the first update() after them, with
// history snapshots on or off (the switch is read from the environment);
// prints the time (ms) and the growth of the peak resident memory over the
// update (MB) as JSON.
function firstUpdateChild(n) {
  const { engine, page } = newPageScene();
  for (let i = 0; i < n; i++) addGraphic(engine, page, i);
  if (global.gc) global.gc();
  const before = Math.max(process.memoryUsage().rss, process.resourceUsage().maxRSS * 1024);
  const start = now();
  engine.update();
  const ms = micros(start, now()) / 1000;
  const peakMB = (process.resourceUsage().maxRSS * 1024 - before) / (1024 * 1024);
  engine.dispose();
  console.log(JSON.stringify({ ms, peakMB }));
}

// The environment of a child process with history snapshots on or off.
function sideEnv(side) {
  const env = { ...process.env };
  if (side === 'off') env.QOR_BENCH_NO_HISTORY_SNAPSHOTS = '1';
  else delete env.QOR_BENCH_NO_HISTORY_SNAPSHOTS;
  return env;
}

// The first update after building n graphics, with and without the
// snapshot, in alternating rounds of fresh processes: medians.
function firstUpdateRow(n, rounds = 3) {
  const sides = { on: [], off: [] };
  for (let r = 0; r < rounds; r++) {
    for (const side of r % 2 ? ['off', 'on'] : ['on', 'off']) {
      const out = execFileSync(process.execPath, ['--expose-gc', __filename, '--first-update', String(n), side],
        { encoding: 'utf8', env: sideEnv(side), maxBuffer: 1 << 20 });
      sides[side].push(JSON.parse(out.trim().split('\n').pop()));
    }
  }
  const mid = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const pick = (side, key) => mid(sides[side].map((r) => r[key]));
  return { graphics: n, onMs: pick('on', 'ms'), offMs: pick('off', 'ms'), onPeakMB: pick('on', 'peakMB'),
    offPeakMB: pick('off', 'peakMB') };
}

// A render server's request: load a template (a page of 200 graphics and 5
// text blocks), set its 5 texts, export the page as PNG. In a process of its
// own (--template-child on|off, the switch read from the environment): the
// median of `rounds` requests after 3 warm-up ones, in microseconds, as JSON.
async function templateChild(rounds = 11) {
  const maker = createEngine(undefined, 'cpu');
  const { scene, page } = addScenePage(maker);
  for (let i = 0; i < 200; i++) addGraphic(maker, page, i);
  for (let i = 0; i < 5; i++) {
    const text = maker.create('text');
    maker.appendChild(page, text);
    maker.setPositionX(text, 100);
    maker.setPositionY(text, 100 + i * 150);
    maker.setWidth(text, 800);
    maker.setHeightMode(text, 'Auto');
    maker.replaceText(text, `Placeholder ${i}`);
  }
  maker.update();
  const template = await maker.saveSceneToString(scene);
  maker.dispose();
  const engine = createEngine(undefined, 'cpu');
  const request = async () => {
    const loaded = await engine.loadSceneFromString(template);
    const texts = engine.findByType('text');
    texts.forEach((text, i) => engine.replaceText(text, `Order ${i}: a line of the customer's own`));
    const target = engine.getChildren(loaded).find((b) => engine.getType(b) === '//velmar.qor/page');
    let settled = false;
    const png = engine.exportToBuffer(target, 'image/png').finally(() => { settled = true; });
    while (!settled) {
      engine.update();
      await new Promise((resolve) => setImmediate(resolve));
    }
    await png;
    return loaded;
  };
  for (let i = 0; i < 3; i++) await request();
  const requestUs = await medianAsync(rounds, request);
  engine.dispose();
  console.log(JSON.stringify({ requestUs }));
}

// The template request with history snapshots on and off, in alternating
// rounds of fresh processes: medians.
function templateRow(rounds = 5) {
  const sides = { on: [], off: [] };
  for (let r = 0; r < rounds; r++) {
    for (const side of r % 2 ? ['off', 'on'] : ['on', 'off']) {
      const out = execFileSync(process.execPath, [__filename, '--template-child', side],
        { encoding: 'utf8', env: sideEnv(side), maxBuffer: 1 << 20 });
      sides[side].push(JSON.parse(out.trim().split('\n').pop()).requestUs);
    }
  }
  const mid = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const onUs = mid(sides.on);
  const offUs = mid(sides.off);
  return { requestUs: onUs, offUs, ratio: onUs / offUs };
}

// Seconds to load a zstd-compressed document of n graphics (median of 3).
async function zstdLoadRow(n) {
  const { engine, scene } = buildScene(n);
  const text = await engine.saveSceneToString(scene, { compression: { format: 1, level: 1 } });
  engine.dispose();
  const loader = createEngine(undefined, 'cpu');
  const us = await medianAsync(3, () => loader.loadSceneFromString(text));
  loader.dispose();
  return { graphics: n, seconds: us / 1e6, documentChars: text.length };
}

// A text block made with eight text calls (each of which brings the scene up
// to date before it reads the text): two lines in the default font, a
// coloured, larger first word, an upper-cased, a spaced and an underlined
// range.
function addText(engine, page, i) {
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.setPositionX(text, (i % 10) * 100);
  engine.setPositionY(text, Math.floor(i / 10) * 25);
  engine.setWidth(text, 96);
  engine.setHeightMode(text, 'Auto');
  engine.replaceText(text, `Block ${i % 1000} of the page\nand its second line`);
  engine.setTextFontSize(text, 6);
  engine.setTextColor(text, { colorSpace: 0, components: { x: 0.2, y: 0.2, z: 0.5, w: 1 } });
  engine.setTextColor(text, { colorSpace: 0, components: { x: 0.8, y: 0.1, z: 0.1, w: 1 } }, 0, 5);
  engine.setTextFontSize(text, 7, 0, 5);
  engine.setTextCase(text, 'Uppercase', 6, 9);
  engine.setTextKerning(text, 0.05, 10, 13);
  engine.setTextDecoration(text, { lines: ['Underline'] }, 14, 18);
  return text;
}

// An engine whose default font has loaded, with a page in a scene whose
// font sizes are pixels.
async function textEngine() {
  const engine = createEngine(undefined, 'cpu');
  const scene = engine.createScene();
  engine.setFontSizeUnit(scene, 'Pixel');
  const page = engine.create('page');
  engine.setWidth(page, 1000);
  engine.setHeight(page, 1000);
  engine.appendChild(scene, page);
  const probe = engine.create('text');
  engine.appendChild(page, probe);
  engine.replaceText(probe, 'probe');
  for (let i = 0; i < 20; i++) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  engine.destroy(probe);
  engine.update();
  return { engine, page };
}

// Per block (µs): building n text blocks on a page of their own.
async function textBuildPerBlock(n) {
  const { engine, page } = await textEngine();
  const start = now();
  for (let i = 0; i < n; i++) addText(engine, page, i);
  engine.update();
  const perBlock = micros(start, now()) / n;
  engine.dispose();
  return perBlock;
}

// setPositionX of one graphic + update() (µs, median) on a page of 200
// graphics and n text blocks.
async function moveBesideTexts(n) {
  const { engine, page } = await textEngine();
  const graphics = [];
  for (let i = 0; i < 200; i++) graphics.push(addGraphic(engine, page, i));
  for (let i = 0; i < n; i++) addText(engine, page, i);
  for (let i = 0; i < 5; i++) engine.update();
  const target = graphics[100];
  let x = 0;
  const us = median(301, () => {
    engine.setPositionX(target, (x++ % 50) + 1);
    engine.update();
  });
  engine.dispose();
  return us;
}

// Alternating rounds, so that the machine's load falls on every size alike:
// the median of each size's figures.
async function textRows() {
  const rounds = Number(option('--text-rounds', '3'));
  const build = new Map(textSizes.map((n) => [n, []]));
  const move = new Map(moveTextSizes.map((n) => [n, []]));
  for (let r = 0; r < rounds; r++) {
    for (const n of textSizes) build.get(n).push(await textBuildPerBlock(n));
    for (const n of moveTextSizes) move.get(n).push(await moveBesideTexts(n));
  }
  const mid = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  return {
    build: textSizes.map((n) => ({ texts: n, perBlockUs: mid(build.get(n)) })),
    move: moveTextSizes.map((n) => ({ texts: n, us: mid(move.get(n)) })),
  };
}

function printTextRows(text) {
  const fmt = (v, d = 2) => (Number.isFinite(v) ? v.toFixed(d) : '-');
  const first = text.build[0];
  for (const r of text.build) {
    console.log(`8 text calls at ${String(r.texts).padStart(4)} text blocks: ${fmt(r.perBlockUs / 1000, 3).padStart(9)} ms per block` +
      `  (${fmt(r.perBlockUs / first.perBlockUs)}× ${first.texts})`);
  }
  const none = text.move.find((r) => r.texts === 0) || text.move[0];
  for (const r of text.move) {
    console.log(`move a graphic + update() beside ${String(r.texts).padStart(4)} text blocks: ${fmt(r.us, 1).padStart(9)} µs` +
      `  (${fmt(r.us / none.us)}× ${none.texts} texts)`);
  }
}

// Runs the entity layer's micro-benchmarks when built; null otherwise.
function ecsFigures() {
  const root = path.join(__dirname, '..');
  const candidates = [process.env.QOR_ECS_BENCH, path.join(root, 'build', 'bench', 'engine', 'ecs', 'qor_ecs_bench')];
  const exe = candidates.find((c) => c && fs.existsSync(c));
  if (!exe) return null;
  const out = execFileSync(exe, ['--benchmark_filter=Plain|Iterate', '--benchmark_format=json',
    '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true'], { encoding: 'utf8' });
  const times = {};
  for (const b of JSON.parse(out).benchmarks) {
    if (b.aggregate_name === 'median') times[b.run_name] = b.real_time;
  }
  return {
    oneType: times.BM_IterateOneType / times.BM_PlainVectorLoop,
    twoTypes: times.BM_IterateTwoTypes / times.BM_PlainVectorLoopTwo,
    times,
  };
}

(async () => {
  const child = process.argv.indexOf('--first-update');
  if (child >= 0) {
    firstUpdateChild(Number(process.argv[child + 1]));
    return;
  }
  if (process.argv.includes('--template-child')) {
    await templateChild();
    return;
  }
  const rows = [];
  const sceneRows = ['build', 'edit', 'idle', 'document', 'history'].some((r) => rowsWanted.has(r));
  // The document rows run at their own sizes too, in scenes measured for
  // nothing else.
  const documentOnly = rowsWanted.has('document') ? documentSizes.filter((n) => !sizes.includes(n)) : [];
  const allSizes = [...(sceneRows ? sizes : []), ...documentOnly].sort((a, b) => a - b);
  for (const n of allSizes) rows.push(await measureSize(n, sceneRows && sizes.includes(n)));
  const historyGrowthMB = rowsWanted.has('history') ? historyMemory(1000, 1000) : null;
  const firstUpdates = rowsWanted.has('history') ? historySizes.map((n) => firstUpdateRow(n)) : [];
  const undos = [];
  if (rowsWanted.has('history')) for (const n of historySizes) undos.push(await undoRow(n));
  const template = rowsWanted.has('history') ? templateRow() : null;
  const zstdLoad = rowsWanted.has('zstd-load') ? await zstdLoadRow(zstdGraphics) : null;
  const text = rowsWanted.has('text') ? await textRows() : null;
  const culling = rowsWanted.has('culling') ? cullingRow() : null;
  const pagesRows = [];
  if (rowsWanted.has('pages')) {
    for (const layout of ['Free', 'VerticalStack']) for (const n of pageSizes) pagesRows.push(await pagesRow(n, layout));
  }
  const pageEdits = [];
  if (rowsWanted.has('page-edits')) for (const n of pageEditSizes) pageEdits.push(await pageEditsRow(n));
  const ecs = rowsWanted.has('ecs') ? ecsFigures() : null;
  if (asJson) {
    console.log(JSON.stringify({ rows, historyGrowthMB, firstUpdates, undos, template, zstdLoad, text, culling,
      pages: pagesRows, pageEdits, ecs }, null, 2));
    return;
  }
  if (text) printTextRows(text);
  if (pagesRows.length) printPagesRows(pagesRows);
  if (pageEdits.length) printPageEditsRows(pageEdits);
  const fmt = (v, d = 2) => (Number.isFinite(v) ? v.toFixed(d) : '-');
  const pad = (s, w) => String(s).padStart(w);
  const header = ['blocks', 'build µs/block', 'setX+update µs', 'load/parse', 'save/stringify', 'idle update/no-op'];
  if (rows.length) console.log(header.map((h, i) => pad(h, i ? 18 : 8)).join(''));
  for (const r of rows) {
    console.log([
      pad(r.blocks, 8),
      pad(fmt(r.buildPerBlockUs, 1), 18),
      pad(fmt(r.setPositionUpdateUs, 1), 18),
      pad(`${fmt(r.loadUs / r.parseUs)}×`, 18),
      pad(`${fmt(r.saveUs / r.stringifyUs)}×`, 18),
      pad(`${fmt(r.idleUpdateUs / r.noopCallUs)}×`, 18),
    ].join(''));
  }
  const sceneRowList = rows.filter((r) => r.buildPerBlockUs !== undefined);
  if (sceneRowList.length >= 2) {
    const first = sceneRowList[0];
    const last = sceneRowList[sceneRowList.length - 1];
    console.log(`growth ${first.blocks} → ${last.blocks} blocks: build per block ${fmt(last.buildPerBlockUs / first.buildPerBlockUs)}×,` +
      ` setX+update ${fmt(last.setPositionUpdateUs / first.setPositionUpdateUs)}×`);
  }
  const documents = rows.filter((r) => r.loadUs !== undefined);
  for (const r of documents) {
    console.log(`  ${r.blocks} blocks: document ${(r.documentBytes / 1e6).toFixed(2)} MB${r.plainJson ? ' (its JSON text loaded)' : ''},` +
      ` load ${fmt(r.loadUs / 1000)} ms, JSON.parse ${fmt(r.parseUs / 1000)} ms, load/parse ${fmt(r.loadUs / r.parseUs)}×,` +
      ` load per graphic ${fmt(r.loadUs / r.blocks / (documents[0].loadUs / documents[0].blocks))}× ${documents[0].blocks},` +
      ` save ${fmt(r.saveUs / 1000)} ms, JSON.stringify ${fmt(r.stringifyUs / 1000)} ms,` +
      ` idle update ${fmt(r.idleUpdateUs, 3)} µs, no-op call ${fmt(r.noopCallUs, 3)} µs`);
  }
  for (const r of rows) {
    if (r.stepUs === undefined) continue;
    console.log(`  ${r.blocks} blocks history: step ${fmt(r.stepUs / 1000)} ms (${fmt(r.stepUs / r.historySaveUs)}× a save),` +
      ` after 40 steps ${fmt(r.stepAfter40Us / 1000)} ms,` +
      ` undo ${fmt(r.undoUs / 1000)} ms (${fmt(r.undoUs / r.historySaveUs)}× a save), save ${fmt(r.historySaveUs / 1000)} ms`);
  }
  if (historyGrowthMB !== null) {
    console.log(`  history: 1,000 steps of a 1,000-block scene grow the resident memory by ${fmt(historyGrowthMB, 1)} MB`);
  }
  for (const r of firstUpdates) {
    console.log(`  first update after ${r.graphics} graphics: ${fmt(r.onMs, 1)} ms with the history snapshot,` +
      ` ${fmt(r.offMs, 1)} ms without (${fmt(r.onMs / r.offMs)}×); peak memory +${fmt(r.onPeakMB, 0)} MB,` +
      ` without +${fmt(r.offPeakMB, 0)} MB (${fmt(r.onPeakMB - r.offPeakMB, 0)} MB more)`);
  }
  for (const r of undos) {
    console.log(`  undo + update() at ${r.graphics} graphics: ${fmt(r.undoUs / 1000)} ms, loadSceneFromString of the same` +
      ` scene${r.compressed ? ' (zstd)' : ''} ${fmt(r.loadUs / 1000)} ms: ${fmt(r.ratio, 3)}×` +
      ` [${fmt(r.ratioRange[0], 3)}–${fmt(r.ratioRange[1], 3)}];` +
      ` undo of an added graphic ${fmt(r.undoAddUs / 1000)} ms`);
  }
  if (template) {
    console.log(`  template request (load, 5 texts, PNG): ${fmt(template.requestUs / 1000)} ms with history snapshots,` +
      ` ${fmt(template.offUs / 1000)} ms without: ${fmt(template.ratio, 3)}×`);
  }
  if (zstdLoad) {
    console.log(`  zstd load of ${zstdLoad.graphics} graphics (${fmt(zstdLoad.documentChars / 1e6, 1)} M characters):` +
      ` ${fmt(zstdLoad.seconds)} s`);
  }
  if (culling) {
    console.log(`culling: setX+update on 50 pages x 200 graphics ${fmt(culling.fiftyPagesUs, 1)} µs,` +
      ` on one page of 200 ${fmt(culling.onePageUs, 1)} µs: ${fmt(culling.ratio)}×`);
  }
  if (ecs) {
    console.log(`entity layer: one-type iteration ${fmt(ecs.oneType)}× a plain loop, two-type ${fmt(ecs.twoTypes)}× a plain loop over two vectors`);
  } else if (rowsWanted.has('ecs')) {
    console.log('entity layer: qor_ecs_bench not built (see the header of this script)');
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
