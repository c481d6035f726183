// Durations and time offsets read between edits: seeded random sequences of
// timing edits (durations and offsets of a page's children, timed children
// added, removed and moved between pages and tracks, tracks added, trims of
// audio blocks, page duration sources set and removed, page durations, undo
// and redo), after each of which every page, track, timed child and the
// scene is read in a random order, some of them more than once, and each
// value equals what a fresh engine reads from the saved scene.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod, settled } = require('./support.js');
const { dir } = require('./media_files.js');
const { generator } = require('./history_walk.js');
const { wavFile } = require('./sound_files.js');

// Seeds of sequences; a seed that once failed stays here as a case.
const SEEDS = [1, 2, 3, 4, 8, 31];
const STEPS = 24;
const TIMELINE = new Set(['//velmar.qor/scene', '//velmar.qor/page', '//velmar.qor/track']);

const sound = wavFile('timing_reads.wav', 4, (time) => 0.25 * Math.sin(2 * Math.PI * 330 * time));

function attempt(fn) {
  try {
    return fn();
  } catch (error) {
    return `error: ${error.message}`;
  }
}

// The timing of the block and of the blocks below it, in the order of
// their lists: what a read of each key gives.
function timingOf(engine, block) {
  return {
    type: engine.getType(block),
    duration: attempt(() => engine.getDuration(block)),
    timeOffset: attempt(() => engine.getTimeOffset(block)),
    source: attempt(() => engine.isPageDurationSource(block)),
    children: engine.getChildren(block)
      .filter((child) => engine.getType(child) !== '//velmar.qor/camera')
      .map((child) => timingOf(engine, child)),
  };
}

// Every page, track and timed child of the scene, and the scene.
function timedBlocks(engine, scene) {
  const blocks = [scene];
  const visit = (block) => {
    for (const child of engine.getChildren(block)) {
      if (engine.supportsDuration(child)) blocks.push(child);
      visit(child);
    }
  };
  visit(scene);
  return blocks;
}

// Reads the durations and time offsets of `blocks` in a random order, some
// twice in a row and some again after others; the last value of each, by
// block.
function readInRandomOrder(engine, blocks, random) {
  const read = new Map();
  const order = [...blocks, ...blocks.filter(() => random() < 0.3)];
  for (let i = order.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [order[i], order[j]] = [order[j], order[i]];
  }
  for (const block of order) {
    // Now and then a read of a laid-out frame between them, whose pass finds
    // nothing to change.
    if (random() < 0.2) engine.getGlobalBoundingBoxWidth(block);
    const times = random() < 0.3 ? 2 : 1;
    for (let n = 0; n < times; n++) {
      read.set(block, { duration: attempt(() => engine.getDuration(block)),
        timeOffset: attempt(() => engine.getTimeOffset(block)) });
    }
  }
  return read;
}

// The timing the reads in random order gave, laid out as timingOf lays it.
function timingFromReads(engine, block, read) {
  const own = read.get(block);
  return {
    type: engine.getType(block),
    duration: own ? own.duration : attempt(() => engine.getDuration(block)),
    timeOffset: own ? own.timeOffset : attempt(() => engine.getTimeOffset(block)),
    source: attempt(() => engine.isPageDurationSource(block)),
    children: engine.getChildren(block)
      .filter((child) => engine.getType(child) !== '//velmar.qor/camera')
      .map((child) => timingFromReads(engine, child, read)),
  };
}

function pick(random, list) {
  return list[Math.floor(random() * list.length)];
}

const seconds = (random) => Math.round(random() * 32) / 4;

// A graphic, or now and then an audio block whose sound has loaded (a trim
// needs it).
async function newClip(engine, random) {
  if (random() < 0.25) {
    const audio = engine.create('audio');
    engine.setString(audio, 'audio/fileURI', `file://${sound}`);
    await settled(engine, engine.forceLoadAVResource(audio));
    return audio;
  }
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setFill(graphic, engine.createFill('color'));
  return graphic;
}

// One random timing edit of the scene; what it did, for the messages.
async function edit(engine, scene, random) {
  const pages = engine.getChildren(scene).filter((b) => engine.getType(b) === '//velmar.qor/page');
  const page = pick(random, pages);
  const tracks = pages.flatMap((p) => engine.getChildren(p)).filter((b) => engine.getType(b) === '//velmar.qor/track');
  const clips = timedBlocks(engine, scene).filter((b) => !TIMELINE.has(engine.getType(b)));
  const clip = clips.length > 0 ? pick(random, clips) : null;
  const kinds = ['duration', 'duration', 'offset', 'add', 'add', 'remove', 'move', 'track', 'trim', 'source',
    'unsource', 'page', 'undo', 'redo'];
  const kind = pick(random, kinds);
  const value = seconds(random);
  switch (kind) {
    case 'duration': if (clip) engine.setDuration(clip, value); break;
    case 'offset': if (clip) engine.setTimeOffset(clip, value); break;
    case 'add': {
      const parent = tracks.length > 0 && random() < 0.4 ? pick(random, tracks) : page;
      const block = await newClip(engine, random);
      engine.appendChild(parent, block);
      engine.setDuration(block, value + 0.25);
      break;
    }
    case 'remove': if (clip) engine.destroy(clip); break;
    case 'move': {
      if (!clip) break;
      const parent = pick(random, [...pages, ...tracks]);
      engine.insertChild(parent, clip, Math.floor(random() * (engine.getChildren(parent).length + 1)));
      break;
    }
    case 'track': {
      const track = engine.create('track');
      engine.appendChild(page, track);
      if (clip && random() < 0.5) engine.appendChild(track, clip);
      break;
    }
    case 'trim': {
      const audio = clips.filter((b) => engine.getType(b) === '//velmar.qor/audio');
      if (audio.length === 0) break;
      const block = pick(random, audio);
      if (random() < 0.5) engine.setTrimOffset(block, value / 4);
      else engine.setTrimLength(block, value / 2 + 0.25);
      break;
    }
    case 'source': if (clip && engine.supportsPageDurationSource(page, clip)) engine.setPageDurationSource(page, clip); break;
    case 'unsource': if (clip) engine.removePageDurationSource(clip); break;
    case 'page': engine.setDuration(page, value + 1); break;
    case 'undo': if (engine.canUndo()) engine.undo(); return kind;
    case 'redo': if (engine.canRedo()) engine.redo(); return kind;
  }
  // An undo step now and then: its pass would lay the timeline out before
  // the reads.
  if (random() < 0.25) engine.addUndoStep();
  return kind;
}

// A video scene of three pages with two clips each, and a track of two
// clips on the first.
async function videoScene(engine, random) {
  const scene = engine.createVideoScene();
  for (let p = 0; p < 3; p++) {
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 64);
    engine.setHeight(page, 64);
    engine.setDuration(page, 2 + p);
    const parents = [page];
    if (p === 0) {
      parents.push(engine.create('track'));
      engine.appendChild(page, parents[1]);
    }
    for (const parent of parents) {
      for (let c = 0; c < 2; c++) {
        const clip = await newClip(engine, random);
        engine.appendChild(parent, clip);
        engine.setDuration(clip, seconds(random) + 0.25);
      }
    }
  }
  engine.addUndoStep();
  return scene;
}

for (const seed of SEEDS) {
  test(`durations and time offsets read between random timing edits equal a fresh engine's (seed ${seed})`, async (t) => {
    const random = generator(seed);
    const engine = mod.createEngine(dir, 'cpu');
    t.after(() => engine.dispose());
    const scene = await videoScene(engine, random);
    const done = [];
    for (let step = 0; step < STEPS; step++) {
      try {
        done.push(await edit(engine, scene, random));
      } catch (error) {
        done.push(`error: ${error.message}`);
      }
      // In a random order: a read gives what a fresh engine reads also
      // before the blocks its value is made of (a scene's pages, the track
      // that places a child) are read.
      const read = readInRandomOrder(engine, timedBlocks(engine, scene), random);
      const edited = timingFromReads(engine, scene, read);
      const saved = await engine.saveSceneToString(scene);
      const fresh = mod.createEngine(dir, 'cpu');
      try {
        const loaded = await settled(fresh, fresh.loadSceneFromString(saved));
        assert.deepEqual(edited, timingOf(fresh, loaded), `seed ${seed} after ${done.join(', ')}`);
      } finally {
        fresh.dispose();
      }
    }
  });
}
