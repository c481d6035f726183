// Reading layout-dependent properties by key on an engine that loaded a
// document against the same reads on the engine that built it, in one run,
// on the same scene: pages of graphics with a few blocks selected, a track
// and an audio block. The keys are the ones whose reads bring the scene up
// to date first: "playback/duration" of every page, "globalBoundingBox/x"
// and "lastFrame/width" of every graphic, and, as a peer that reads a
// stored value only, "opacity" of every graphic.
//
// The building engine is measured twice: as an edit of a page's
// "playback/playing" leaves it (the page plays in the playback edit mode,
// where reads leave the update out), and once playback is stopped and the
// transform edit mode is back (every such read runs the systems once, as
// on the loaded engine, which loads no block playing). Prints the
// median microseconds per read of each side, the ratios of medians, and on
// the loaded engine a page's duration against a box read (one pass of the
// systems with nothing laid out again).
//
//   node bench/loaded_reads.js [--pages 20] [--graphics 60] [--rounds 7]
//
// Loads the module as index.js does (VANTOR_MODULE picks another build).
'use strict';
const path = require('node:path');
const { createEngine } = require(path.join(__dirname, '..', 'index.js'));

const argument = (name, fallback) => {
  const index = process.argv.indexOf(name);
  return index >= 0 ? Number(process.argv[index + 1]) : fallback;
};
const pageCount = argument('--pages', 20);
const graphicCount = argument('--graphics', 60);
const rounds = argument('--rounds', 7);

function buildScene(engine) {
  const scene = engine.createScene();
  for (let p = 0; p < pageCount; ++p) {
    const page = engine.create('page');
    engine.appendChild(scene, page);
    for (let g = 0; g < graphicCount; ++g) {
      const graphic = engine.create('graphic');
      engine.setShape(graphic, engine.createShape('rect'));
      engine.setFill(graphic, engine.createFill('color'));
      engine.setPositionX(graphic, (g % 10) * 20);
      engine.setPositionY(graphic, Math.floor(g / 10) * 20);
      engine.setWidth(graphic, 15);
      engine.setHeight(graphic, 15);
      engine.appendChild(page, graphic);
      if (p === 0 && g < 5) engine.setSelected(graphic, true);
    }
  }
  const first = engine.findByType('page')[0];
  const track = engine.create('track');
  engine.appendChild(first, track);
  engine.appendChild(track, engine.create('graphic'));
  const audio = engine.create('audio');
  engine.appendChild(first, audio);
  engine.update();
  return { scene, playable: engine.findByType('page').at(-1) };
}

// The reads of one side: every page's duration and every graphic's box,
// frame and opacity, each key timed on its own.
function readers(engine) {
  const pages = engine.findByType('page');
  const graphics = engine.findByType('graphic');
  return {
    'playback/duration': () => { for (const b of pages) engine.getDouble(b, 'playback/duration'); },
    'globalBoundingBox/x': () => { for (const b of graphics) engine.getFloat(b, 'globalBoundingBox/x'); },
    'lastFrame/width': () => { for (const b of graphics) engine.getFloat(b, 'lastFrame/width'); },
    opacity: () => { for (const b of graphics) engine.getFloat(b, 'opacity'); },
    count: { 'playback/duration': pages.length, 'globalBoundingBox/x': graphics.length,
      'lastFrame/width': graphics.length, opacity: graphics.length },
  };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// Microseconds per read of each key on each side, the sides taken in turn
// within every round so that all see the same load of the machine.
function measure(sides) {
  const keys = ['playback/duration', 'globalBoundingBox/x', 'lastFrame/width', 'opacity'];
  const samples = new Map(sides.map(({ name }) => [name, new Map(keys.map((key) => [key, []]))]));
  for (let r = 0; r < rounds; ++r) {
    for (const key of keys) {
      for (const { name, read } of sides) {
        const start = process.hrtime.bigint();
        read[key]();
        const us = Number(process.hrtime.bigint() - start) / 1000 / read.count[key];
        samples.get(name).get(key).push(us);
      }
    }
  }
  return { keys, samples };
}

async function main() {
  const building = createEngine(undefined, 'cpu');
  const { scene, playable } = buildScene(building);
  const document = await building.saveSceneToString(scene);
  const loaded = createEngine(undefined, 'cpu');
  await loaded.loadSceneFromString(document);
  loaded.update();

  building.setBool(playable, 'playback/playing', true);
  building.update();
  const playingMode = building.getEditMode();
  const playing = measure([{ name: 'building', read: readers(building) }, { name: 'loaded', read: readers(loaded) }]);
  building.setBool(playable, 'playback/playing', false);
  building.setEditMode('Transform');
  building.update();
  const stopped = measure([{ name: 'building', read: readers(building) }, { name: 'loaded', read: readers(loaded) }]);

  console.log(`${pageCount} pages of ${graphicCount} graphics, ${rounds} rounds; median us per read`);
  const report = (title, { keys, samples }) => {
    console.log(title);
    for (const key of keys) {
      const b = median(samples.get('building').get(key));
      const l = median(samples.get('loaded').get(key));
      console.log(`  ${key.padEnd(22)} building ${b.toFixed(2).padStart(8)}  loaded ${l.toFixed(2).padStart(8)}` +
        `  loaded/building ${(l / b).toFixed(2)}`);
    }
  };
  report(`building engine with a block playing (edit mode ${playingMode}):`, playing);
  report(`building engine stopped (edit mode ${building.getEditMode()}):`, stopped);
  // A box read is one pass of the systems with nothing laid out again: what
  // a page's duration costs beyond that is the layout of the page.
  const loadedMedian = (key) => median(stopped.samples.get('loaded').get(key));
  console.log(`loaded: a page's duration per box read ${(loadedMedian('playback/duration') /
    loadedMedian('globalBoundingBox/x')).toFixed(1)}`);
  building.dispose();
  loaded.dispose();
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
