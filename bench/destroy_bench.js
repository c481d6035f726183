// What destroying blocks costs as the scene grows: a video page holding N
// caption blocks on a caption track (or N graphics with a shape and a
// colour fill), each destroyed with destroy() one at a time, or all at once
// by destroying the page, timed per block, beside building the same blocks
// (create and appendChild, with the shape and fill) in the same run. A
// destroy that costs what its own block costs keeps its time per block flat
// from 1,000 to 50,000 blocks (the growth ratio near 1) and near what
// building one costs.
//
//   taskset -c 3 node bench/destroy_bench.js [--sizes 1000,10000,50000] [--kinds caption,graphic]
//     [--ways one,page] [--json]
//
// Loads the module as index.js does (VANTOR_MODULE picks another build;
// measure the optimised one). Not part of the tests.
'use strict';
const path = require('node:path');
const { createEngine } = require(path.join(__dirname, '..', 'index.js'));

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const sizes = option('--sizes', '1000,10000,50000').split(',').map(Number);
const kinds = option('--kinds', 'caption,graphic').split(',');
const ways = option('--ways', 'one,page').split(',');
const asJson = process.argv.includes('--json');

const now = () => process.hrtime.bigint();
const micros = (from, to) => Number(to - from) / 1000;

// A video page with a caption track, in a new engine.
function videoPage() {
  const engine = createEngine('', 'cpu');
  engine.setSettingBool('features/videoCaptionsEnabled', true);
  const scene = engine.createVideoScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 1920);
  engine.setHeight(page, 1080);
  engine.setDuration(page, 60);
  const track = engine.create('captionTrack');
  engine.appendChild(page, track);
  engine.update();
  return { engine, page, track };
}

// One block of `kind` under its parent.
const builders = {
  caption(engine, { track }) {
    const caption = engine.create('caption');
    engine.appendChild(track, caption);
    return caption;
  },
  graphic(engine, { page }) {
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    engine.setFill(graphic, engine.createFill('color'));
    engine.appendChild(page, graphic);
    return graphic;
  },
};

// Builds `count` blocks of `kind`, then destroys them one at a time, oldest
// first (`one`), or destroys the page that holds them (`page`):
// microseconds per block for each.
function measure(kind, way, count) {
  const place = videoPage();
  const { engine } = place;
  const blocks = [];
  const built = now();
  for (let i = 0; i < count; i++) blocks.push(builders[kind](engine, place));
  const destroying = now();
  engine.update();
  const started = now();
  if (way === 'page') engine.destroy(place.page);
  else for (const block of blocks) engine.destroy(block);
  const ended = now();
  engine.update();
  const left = engine.findByType(kind).length;
  engine.dispose();
  if (left !== 0) throw new Error(`${left} ${kind} blocks left after destroying them`);
  return { build: micros(built, destroying) / count, destroy: micros(started, ended) / count };
}

const rows = [];
for (const kind of kinds) {
  for (const way of ways) {
    const bySize = sizes.map((count) => ({ count, ...measure(kind, way, count) }));
    for (const { count, build, destroy } of bySize) {
      rows.push({ kind, way, count, buildMicrosPerBlock: build, destroyMicrosPerBlock: destroy,
        destroyToBuild: destroy / build, destroyGrowth: destroy / bySize[0].destroy });
    }
  }
}

if (asJson) {
  console.log(JSON.stringify(rows, null, 2));
} else {
  console.log('blocks destroyed one at a time (one) or with their page (page), µs per block;'
    + ' growth against the smallest scene of its kind and way');
  for (const row of rows) {
    console.log(`${row.kind.padEnd(8)} ${row.way.padEnd(4)} ${String(row.count).padStart(6)} blocks: destroy ${row.destroyMicrosPerBlock.toFixed(1).padStart(9)}`
      + ` build ${row.buildMicrosPerBlock.toFixed(1).padStart(7)}  destroy/build ${row.destroyToBuild.toFixed(2).padStart(7)}`
      + `  growth ${row.destroyGrowth.toFixed(2).padStart(6)}`);
  }
}
