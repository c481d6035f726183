// A save never writes a document that its own load refuses: whatever a
// scene holds (settings that documents carry, spot colours, variables,
// blocks, their ancestors and effects) and whichever limit of a load was
// lowered after it was set, the save either writes a document that loads
// back with the same settings, or refuses before it hands anything out,
// naming the setting and what passes it. Scene archives likewise for the
// limits of an archive's load.
//
// Test seconds: 12
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { cpuEngine, settled, sceneStructure } = require('./support.js');
const { sceneWithPage, pageWithGraphic } = require('./blocks_support.js');
const { encodePng } = require('./image_files.js');
const { generator } = require('./history_walk.js');

function seeded(seed) {
  const next = generator(seed);
  const int = (n) => Math.floor(next() * n);
  return { int, pick: (list) => list[int(list.length)] };
}

const NOTHING_SAVED = '[nothing is saved: the document would not load with these settings] ';
const ARCHIVE_NOT_SAVED = '[nothing is saved: the archive would not load with these settings] ';

// The figure and the limit of a refusal "... <figure> is above the limit of
// <limit> set by "<setting>".", with the text before them.
function parseRefusal(message, setting) {
  const match = new RegExp(`^(.*) (\\d+) is above the limit of (\\d+) set by "${setting}"\\.\\n$`, 's').exec(message);
  assert.ok(match, `a refusal naming "${setting}": ${message}`);
  return { what: match[1], figure: Number(match[2]), limit: Number(match[3]) };
}

async function refusalOf(promise) {
  let message = null;
  await promise.then(() => {}, (error) => { message = error.message; });
  return message;
}

// Each kind of value a document holds, and the limit of a load it can pass
// once that limit is lowered after the value was set: how the scene gets
// it, and what the refusal names.
const CASES = [
  {
    name: 'a setting that documents carry',
    setting: 'documents/maxTokenLength',
    what: 'The string at settings["upload/supportedMimeTypes"] length as written in a document',
    build: (engine) => engine.setSettingString('upload/supportedMimeTypes', `image/png,${'"\t'.repeat(100)}`),
  },
  {
    name: 'a spot colour name',
    setting: 'documents/maxTokenLength',
    what: 'The string at spotColors.colors[0].key length as written in a document',
    build: (engine) => engine.setSpotColorRGB('\\s'.repeat(120), 0.5, 0.25, 1),
  },
  {
    name: 'a variable value',
    setting: 'documents/maxTokenLength',
    what: 'The string at templateStrings.variables[0].value length as written in a document',
    build: (engine) => engine.setVariableString('v', '\u0001'.repeat(50)),
  },
  {
    name: 'a variable name',
    setting: 'documents/maxTokenLength',
    what: 'The string at templateStrings.variables[0].key length as written in a document',
    build: (engine) => engine.setVariableString('n'.repeat(280), 'x'),
  },
  {
    name: 'a variable value over the text budget',
    setting: 'text/maxLength',
    what: 'Variable "v" value length',
    build: (engine) => engine.setVariableString('v', 'y'.repeat(50)),
  },
  {
    name: 'the values of the document',
    setting: 'documents/maxValues',
    what: 'The number of values of the document',
    build: () => {},
  },
  {
    name: 'the nesting of the document',
    setting: 'documents/maxNestingDepth',
    what: /^The level of the arrays and objects at [a-zA-Z]/,
    build: () => {},
  },
  {
    name: 'the blocks of the document',
    setting: 'documents/maxBlocks',
    what: 'The number of blocks',
    build: () => {},
  },
  {
    name: 'the ancestors of a block',
    setting: 'documents/maxHierarchyDepth',
    what: /^Block \d+'s number of ancestors$/,
    build: (engine, { page }) => {
      const group = engine.group([engine.create('graphic')].map((block) => {
        engine.appendChild(page, block);
        return block;
      }));
      return group;
    },
  },
  {
    name: 'the effects of a block',
    setting: 'effects/maxPerBlock',
    what: /^Block \d+'s effect count$/,
    build: (engine, { page }) => {
      for (let i = 0; i < 3; i += 1) engine.appendEffect(page, engine.createEffect('adjustments'));
    },
  },
  {
    name: 'the colour stops of a gradient',
    setting: 'documents/maxListLength',
    what: /^Block \d+'s number of entries of fill\/gradient\/colors$/,
    build: (engine, { blocks }) => {
      const fill = engine.createFill('gradient/linear');
      const color = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 } };
      engine.setGradientColorStops(fill, 'fill/gradient/colors', [0, 0.5, 1].map((stop) => ({ color, stop })));
      engine.setFill(blocks[0], fill);
    },
  },
  {
    name: 'the dash pattern of a stroke',
    setting: 'documents/maxListLength',
    what: /^Block \d+'s number of entries of stroke\/dashArray$/,
    build: (engine, { blocks }) => {
      engine.setStrokeEnabled(blocks[0], true);
      engine.setStrokeDashArray(blocks[0], [4, 2, 1, 2]);
    },
  },
  // The lists a document keeps besides those of its blocks' properties.
  {
    name: 'the metadata of a block',
    setting: 'documents/maxListLength',
    what: /^Block \d+'s number of entries of metadata$/,
    build: (engine, { blocks }) => {
      for (const key of ['a', 'b', 'c', 'd', 'e', 'f']) engine.setMetadata(blocks[0], key, 'x');
    },
  },
  {
    name: 'the variables of the scene',
    setting: 'documents/maxListLength',
    what: 'The number of entries of variables',
    build: (engine) => {
      for (const name of ['a', 'b', 'c', 'd', 'e', 'f']) engine.setVariableString(name, 'x');
    },
  },
  {
    name: 'the spot colours of the engine',
    setting: 'documents/maxListLength',
    what: 'The number of entries of spot colours',
    build: (engine) => {
      for (const name of ['Ink A', 'Ink B', 'Ink C', 'Ink D', 'Ink E', 'Ink F']) engine.setSpotColorRGB(name, 0.5, 0.25, 1);
    },
  },
  {
    name: 'the fonts of a typeface',
    setting: 'documents/maxListLength',
    what: 'The number of entries of typeface fonts',
    build: (engine, { page }) => {
      const text = engine.create('text');
      engine.appendChild(page, text);
      engine.replaceText(text, 'Hi');
      const fonts = ['Sans', 'Sans-Bold', 'Sans-Oblique', 'Sans-BoldOblique', 'Serif', 'Serif-Bold'].map((file, i) => ({
        uri: `file:///usr/share/fonts/truetype/dejavu/DejaVu${file}.ttf`, subFamily: file,
        weight: i % 2 ? 'bold' : 'normal', style: i % 4 > 1 ? 'italic' : 'normal',
      }));
      engine.setTypeface(text, { name: 'Budget Sans', fonts });
    },
  },
];

function sceneFor(t, c) {
  const engine = cpuEngine(t);
  const blocks = sceneWithPage(engine, 1);
  c.build(engine, blocks);
  engine.update();
  return { engine, scene: blocks.scene };
}

// What an engine with the limits saves after it loaded `saved`, or the
// load's refusal.
async function loadedAndSaved(t, limits, saved) {
  const engine = cpuEngine(t);
  for (const [key, value] of limits) engine.setSettingInt(key, value);
  const refused = await refusalOf(engine.loadSceneFromString(saved, true));
  if (refused !== null) return { refused };
  return { again: await engine.saveSceneToString(engine.findByType('scene')[0]) };
}

// Null when `saved` loads into an engine with the limits, and saved again
// says what it said, in the same bytes from any engine that loads it; else
// the load's refusal.
async function loadsWith(t, limits, saved) {
  const { refused, again } = await loadedAndSaved(t, limits, saved);
  if (refused) return refused;
  assert.deepEqual(sceneStructure(again), sceneStructure(saved), 'loaded, it says what was saved');
  assert.equal((await loadedAndSaved(t, limits, saved)).again, again, 'saved again, the same bytes');
  return null;
}

// Lowers `setting` to 1 and raises it to the figure of each refusal until
// the save takes the scene: the refusals, and the least limit a save takes.
async function leastLimit(engine, setting, save, context) {
  const refusals = [];
  let limit = 1;
  for (let round = 0; round < 8; round += 1) {
    engine.setSettingInt(setting, limit);
    const message = await refusalOf(save());
    if (message === null) return { refusals, limit };
    assert.ok(message.startsWith(context), `${setting}: refused, nothing saved: ${message}`);
    const refusal = parseRefusal(message.slice(context.length), setting);
    assert.equal(refusal.limit, limit, message);
    assert.ok(refusal.figure > limit, message);
    refusals.push({ ...refusal, message });
    limit = refusal.figure;
  }
  assert.fail(`${setting}: still refused at ${limit}`);
}

// The refusal's figure is the least limit the document loads under: with
// the limit at it the save writes a document that loads back (and saves to
// the same bytes), and a load with the limit one below refuses that very
// document, as the save did; the scene as an archive is refused alike.
test('each kind of value beyond each lowered limit is refused by the save; at the limit it loads back', async (t) => {
  for (const c of CASES) {
    const { engine, scene } = sceneFor(t, c);
    const { refusals, limit } = await leastLimit(engine, c.setting, () => engine.saveSceneToString(scene), NOTHING_SAVED);
    assert.ok(refusals.length >= 1 && limit >= 2, `${c.name}: refused below ${limit}`);
    const { what, message } = refusals[refusals.length - 1];
    if (typeof c.what === 'string') assert.equal(what, c.what, c.name);
    else assert.match(what, c.what, c.name);
    engine.setSettingInt(c.setting, limit - 1);
    const below = await refusalOf(engine.saveSceneToString(scene));
    assert.equal(below, message.replace(/the limit of \d+/, `the limit of ${limit - 1}`), `${c.name}: one below`);
    assert.equal(await refusalOf(engine.saveSceneToArchive(scene)), below, `${c.name}: as an archive`);
    engine.setSettingInt(c.setting, limit);
    const saved = await engine.saveSceneToString(scene);
    assert.equal(await loadsWith(t, [[c.setting, limit]], saved), null, `${c.name}: loads back at the limit`);
    assert.notEqual(await loadsWith(t, [[c.setting, limit - 1]], saved), null,
      `${c.name}: a load one below refuses it`);
  }
});

// A block set (a page with three effects, or of the case named) likewise,
// loaded back as blocks.
const BLOCK_SET_CASES = [
  ['documents/maxBlocks', 'The number of blocks'],
  ['effects/maxPerBlock', /^Block \d+'s effect count$/],
  ['documents/maxListLength', /^Block \d+'s number of entries of stroke\/dashArray$/, 'the dash pattern of a stroke'],
  ['documents/maxListLength', 'The number of entries of typeface fonts', 'the fonts of a typeface'],
  ['documents/maxValues', 'The number of values of the document'],
  ['documents/maxNestingDepth', /^The level of the arrays and objects at designElements\.designElements\[\d+\]/],
];

async function blocksLoadWith(t, setting, value, saved) {
  const engine = cpuEngine(t);
  engine.setSettingInt(setting, value);
  return refusalOf(engine.loadBlocksFromString(saved));
}

test('a block set beyond a lowered limit is refused by the save; at the limit it loads back', async (t) => {
  for (const [setting, expected, name = 'the effects of a block'] of BLOCK_SET_CASES) {
    const { engine } = sceneFor(t, CASES.find((c) => c.name === name));
    const page = engine.findByType('page')[0];
    const { refusals, limit } = await leastLimit(engine, setting, () => engine.saveBlocksToString([page]), NOTHING_SAVED);
    assert.ok(refusals.length >= 1 && limit >= 2, `${setting}: refused below ${limit}`);
    const { what } = refusals[refusals.length - 1];
    if (typeof expected === 'string') assert.equal(what, expected, setting);
    else assert.match(what, expected, setting);
    engine.setSettingInt(setting, limit);
    const saved = await engine.saveBlocksToString([page]);
    assert.equal(await blocksLoadWith(t, setting, limit, saved), null, `${setting}: loads at the limit`);
    assert.notEqual(await blocksLoadWith(t, setting, limit - 1, saved), null, `${setting}: a load one below refuses it`);
  }
});

// ---------------------------------------------------------------------------
// Scene archives

function bufferWith(engine, bytes) {
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(bytes));
  return uri;
}

// A page with an image fill on a buffer PNG: the archive holds the
// document, a folder and the image.
function sceneWithImage(engine) {
  const picture = bufferWith(engine, encodePng(64, 32, (x, y) => [x * 4, y * 8, 0, 255]));
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', picture);
  const { scene } = pageWithGraphic(engine, [100, 50], 'rect', [40, 10, 40, 20], fill);
  engine.update();
  return scene;
}


function unzipTest(t, archive) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'saved-limits-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'scene.zip');
  fs.writeFileSync(file, archive);
  const unzip = spawnSync('unzip', ['-t', file], { encoding: 'utf8' });
  assert.equal(unzip.status, 0, `unzip -t: ${unzip.stdout}${unzip.stderr}`);
}

async function archiveLoadsWith(t, setting, value, archive) {
  const engine = cpuEngine(t);
  // The archive's own buffer is made first: the host's buffers keep to what
  // an archive of the limit holds.
  const url = bufferWith(engine, archive);
  engine.setSettingInt(setting, value);
  return refusalOf(settled(engine, engine.loadSceneFromArchiveURL(url)));
}

const ARCHIVE_CASES = [
  { setting: 'archival/maxEntryCount', what: 'The number of archive entries' },
  { setting: 'archival/maxEntrySize', what: "Archive entry 'scene.scene' size" },
  { setting: 'archival/maxTotalSize', what: "The archive entries' total size" },
  { setting: 'archival/maxEntryNameLength', what: /^Archive entry 'images\/[0-9]+\.png' name length$/ },
];

// Both writers of archives: the engine's own, and the archival service's
// over frames (with file-system usage on), which stores every entry.
test('a scene archive whose entries its load would refuse is refused; at the limit it passes unzip -t and loads',
  async (t) => {
    for (const service of [false, true]) {
      for (const c of ARCHIVE_CASES) {
        const label = `${c.setting}${service ? ' (archival service)' : ''}`;
        const engine = cpuEngine(t);
        engine.setSettingBool('features/fileSystemUsageEnabled', service);
        const scene = sceneWithImage(engine);
        const save = () => settled(engine, engine.saveSceneToArchive(scene));
        // The service says its request failed, and why.
        const context = service ? `Archival request failed: ${ARCHIVE_NOT_SAVED}` : ARCHIVE_NOT_SAVED;
        const { refusals, limit } = await leastLimit(engine, c.setting, save, context);
        assert.ok(refusals.length >= 1 && limit >= 2, `${label}: refused below ${limit}`);
        const { what } = refusals[refusals.length - 1];
        if (typeof c.what === 'string') assert.equal(what, c.what, label);
        else assert.match(what, c.what, label);
        engine.setSettingInt(c.setting, limit);
        const archive = await save();
        unzipTest(t, archive);
        assert.equal(await archiveLoadsWith(t, c.setting, limit, archive), null, `${label}: loads at the limit`);
        assert.notEqual(await archiveLoadsWith(t, c.setting, limit - 1, archive), null,
          `${label}: a load one below refuses it`);
      }
    }
  });

// ---------------------------------------------------------------------------
// Random scenes and limits

const PIECES = ['a', 'Zz', '"', '\\', '\n', '\t', '\u0001', '\u001f', 'é', '漢', '👩‍👩‍👧', ' '];

function randomString(random, longest) {
  let text = '';
  for (let n = random.int(longest); n > 0; n -= 1) text += random.pick(PIECES);
  return text;
}

// Sets a value of a random kind; a setter that refuses it is fine.
function setRandomValue(engine, random, page) {
  const value = randomString(random, 40);
  const steps = [
    () => engine.setSettingString('page/title/separator', value),
    () => engine.setSpotColorRGB(`spot ${value}`, random.int(2), 0.5, 0.25),
    () => engine.setVariableString(`var${random.int(5)}`, value),
    () => engine.setVariableString(value || 'empty', 'v'),
    () => engine.setName(page, value),
    () => engine.setMetadata(page, `key${random.int(3)}`, value),
    () => {
      const text = engine.create('text');
      engine.appendChild(page, text);
      engine.replaceText(text, value || 'x');
    },
    () => engine.appendEffect(page, engine.createEffect('adjustments')),
  ];
  try {
    random.pick(steps)();
  } catch (error) {
    assert.ok(error instanceof Error && error.message.length > 0, String(error));
  }
}

const RANDOM_LIMITS = [
  ['documents/maxTokenLength', 20, 200], ['documents/maxValues', 200, 3000], ['documents/maxNestingDepth', 3, 8],
  ['documents/maxBlocks', 2, 12], ['documents/maxHierarchyDepth', 1, 4], ['effects/maxPerBlock', 1, 4],
  ['text/maxLength', 5, 60],
];

// A save either refuses, saying nothing is saved, or writes a document
// that loads with the same settings and saves to the same bytes again.
test('seeded random scenes and limits: a save either refuses or loads back', async (t) => {
  const outcomes = { refused: 0, loaded: 0 };
  for (let seed = 1; seed <= 40; seed += 1) {
    const random = seeded(seed);
    const engine = cpuEngine(t);
    const { scene, page } = sceneWithPage(engine, 1 + random.int(3));
    const lowered = [];
    for (let step = 0; step < 12; step += 1) {
      if (random.int(4) === 0) {
        const [key, least, most] = random.pick(RANDOM_LIMITS);
        const value = least + random.int(most - least + 1);
        engine.setSettingInt(key, value);
        lowered.push([key, value]);
      }
      setRandomValue(engine, random, page);
    }
    engine.update();
    let saved;
    try {
      saved = await engine.saveSceneToString(scene);
    } catch (error) {
      assert.ok(error.message.startsWith(NOTHING_SAVED), `seed ${seed}: ${error.message}`);
      outcomes.refused += 1;
      continue;
    }
    assert.equal(await loadsWith(t, lowered, saved), null,
      `seed ${seed}: the saved document loads with ${JSON.stringify(lowered)}`);
    outcomes.loaded += 1;
  }
  // The seeds lead to both.
  assert.ok(outcomes.refused >= 5 && outcomes.loaded >= 5, JSON.stringify(outcomes));
});
