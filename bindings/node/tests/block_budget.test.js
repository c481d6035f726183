// The blocks a scene may hold: the methods that make blocks stop at the
// setting "documents/maxBlocks", the most blocks a load makes, so that what
// they build saves and loads again under the same settings.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, settled } = require('./support.js');
const { parsedDocument, valuesOf } = require('./document_values.js');
const { throwsEngineError } = require('./blocks_support.js');

const refusal = (blocks, limit) =>
  `The number of blocks ${blocks} is above the limit of ${limit} set by "documents/maxBlocks".`;

// The blocks the saved document of the scene makes.
async function savedBlocks(engine, scene) {
  const text = await engine.saveSceneToString(scene);
  return { text, count: JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8')).designElements.length };
}

// A scene whose page holds graphics until the scene holds `limit` blocks
// (the scene, its camera, the page with its fill and shape: 5).
function fullScene(engine, limit) {
  engine.setSettingInt('documents/maxBlocks', limit);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const graphics = [];
  for (let i = 5; i < limit; i++) {
    graphics.push(engine.create('graphic'));
    engine.appendChild(page, graphics.at(-1));
  }
  return { scene, page, graphics };
}

test('each method that makes blocks refuses to go beyond the setting and leaves the scene as it was', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page, graphics } = fullScene(engine, 12);
  const pasted = await engine.saveBlocksToString([graphics[0]]);
  assert.equal((await savedBlocks(engine, scene)).count, 12);
  const doors = [
    ['create', () => engine.create('graphic'), 13],
    ['createFill', () => engine.createFill('color'), 13],
    ['createShape', () => engine.createShape('star'), 13],
    ['createEffect', () => engine.createEffect('mirror'), 13],
    ['createBlur', () => engine.createBlur('uniform'), 13],
    ['createAnimation', () => engine.createAnimation('fade'), 13],
    ['createCutoutFromPath', () => engine.createCutoutFromPath('M 0 0 L 10 0 L 10 10 Z'), 13],
    ['group', () => engine.group([graphics[0]]), 13],
    ['duplicate', () => engine.duplicate(graphics[0]), 13],
    ['duplicate of the page', () => engine.duplicate(page), 12 + 3 + graphics.length],
    // A stack layout makes the stack that holds the pages.
    ['setSceneLayout to a stack', () => engine.setSceneLayout(scene, 'VerticalStack'), 13],
    ['setEnum of scene/layout to a stack', () => engine.setEnum(scene, 'scene/layout', 'HorizontalStack'), 13],
  ];
  for (const [what, make, blocks] of doors) throwsEngineError(make, refusal(blocks, 12), what);
  assert.equal(engine.getSceneLayout(scene), 'Free');
  assert.equal(engine.getParent(page), scene);
  await assert.rejects(engine.loadBlocksFromString(pasted), { message: `${refusal(13, 12)}\n` });
  // With two blocks free a page, which comes with its fill and shape, is
  // made and taken back again.
  engine.destroy(graphics.pop());
  engine.destroy(graphics.pop());
  throwsEngineError(() => engine.create('page'), refusal(13, 12), 'create of a page');
  const { text, count } = await savedBlocks(engine, scene);
  assert.equal(count, 10);
  const other = cpuEngine(t);
  other.setSettingInt('documents/maxBlocks', 12);
  await other.loadSceneFromString(text);
});

// Seeded mixes of the methods that make, move and remove blocks, each call
// either done or refused by the budget: the scene saves, and the document
// loads in an engine of the same settings.
test('what a seeded mix of calls builds within the setting saves and loads again under it', async (t) => {
  for (const seed of [1, 2, 3, 4]) {
    let state = seed;
    const next = (n) => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state % n;
    };
    const engine = cpuEngine(t);
    const limit = 30 + next(20);
    const { scene, page } = fullScene(engine, 6);
    engine.setSettingInt('documents/maxBlocks', limit);
    const made = [];
    let refused = 0;
    for (let step = 0; step < 80; step++) {
      const pick = made.length > 0 ? made[next(made.length)] : null;
      const calls = [
        () => { const g = engine.create('graphic'); engine.appendChild(page, g); made.push(g); },
        () => engine.appendChild(scene, engine.create('page')),
        () => engine.appendChild(page, engine.create('text')),
        () => { if (pick !== null) engine.setFill(pick, engine.createFill('color')); },
        () => { if (pick !== null) made.push(engine.duplicate(pick)); },
        () => {
          if (pick !== null && engine.getType(engine.getParent(pick)) !== '//velmar.qor/group') engine.group([pick]);
        },
        () => { if (pick !== null) engine.appendEffect(pick, engine.createEffect('mirror')); },
        () => {
          if (pick === null) return;
          engine.destroy(pick);
          made.splice(made.indexOf(pick), 1);
        },
      ];
      try {
        calls[next(calls.length)]();
      } catch (error) {
        assert.match(error.message, /^The number of blocks \d+ is above the limit of \d+ set by "documents\/maxBlocks"\.\n$/,
          `seed ${seed} step ${step}`);
        refused++;
      }
    }
    const { text, count } = await savedBlocks(engine, scene);
    assert.ok(count <= limit && refused > 0, `seed ${seed}: ${count} blocks of ${limit}, ${refused} refused`);
    const other = cpuEngine(t);
    other.setSettingInt('documents/maxBlocks', limit);
    await other.loadSceneFromString(text);
  }
});

// The values of a saved document.
const documentValues = (text) => valuesOf(parsedDocument(text));

test('a budget of blocks raised alone grows the budget of values in proportion, at the save and the load', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingInt('documents/maxValues', 20000);
  engine.setSettingInt('documents/maxDecompressedSize', 400000);
  engine.setSettingInt('archival/maxEntrySize', 400000);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  for (let i = 0; i < 80; i++) engine.appendChild(page, engine.create('graphic'));
  engine.update();
  await assert.rejects(engine.saveSceneToString(scene),
    { message: /The number of values of the document \d+ is above the limit of 20000 set by "documents\/maxValues"\.\n$/ });
  engine.setSettingInt('documents/maxValues', 40000);
  await assert.rejects(engine.saveSceneToArchive(scene),
    { message: /Archive entry 'scene.scene' size \d+ is above the limit of 400000 set by "archival\/maxEntrySize"\.\n$/ });
  // Its load would refuse it compressed: it is kept in the text envelope.
  const compressed = { compression: { format: 1, level: 1 } };
  assert.equal((await engine.saveSceneToString(scene, compressed)).slice(0, 4), 'QOR1');
  // Twice the blocks: twice the values and bytes.
  engine.setSettingInt('documents/maxValues', 20000);
  engine.setSettingInt('documents/maxBlocks', 200000);
  const saved = await engine.saveSceneToString(scene);
  assert.ok(documentValues(saved) > 20000 && documentValues(saved) <= 40000, `${documentValues(saved)} values`);
  const bytes = Buffer.from(saved.slice(4), 'base64').length;
  assert.ok(bytes > 400000 && bytes <= 800000, `${bytes} bytes`);
  const packed = await engine.saveSceneToString(scene, compressed);
  assert.equal(packed.slice(0, 4), 'QOR2');
  const archive = await engine.saveSceneToArchive(scene);
  const other = cpuEngine(t);
  const url = other.createBuffer();
  other.setBufferData(url, 0, new Uint8Array(archive));
  for (const [key, value] of [['documents/maxValues', 20000], ['documents/maxBlocks', 200000],
    ['documents/maxDecompressedSize', 400000], ['archival/maxEntrySize', 400000]]) other.setSettingInt(key, value);
  for (const load of [() => other.loadSceneFromString(saved), () => other.loadSceneFromString(packed),
    () => settled(other, other.loadSceneFromArchiveURL(url))]) {
    await load();
    assert.equal(other.findByType('graphic').length, 80);
  }
  other.setSettingInt('documents/maxDecompressedSize', 200000);
  await assert.rejects(other.loadSceneFromString(packed), {
    message: '[the document decompresses to more than the limit of 400000 bytes set by ' +
      '"documents/maxDecompressedSize" and "documents/maxBlocks"] Received scene input is not a valid serialization.\n',
  });
  other.setSettingInt('archival/maxEntrySize', 200000);
  await assert.rejects(other.saveSceneToArchive(other.findByType('scene')[0]), {
    message: new RegExp('Archive entry \'scene.scene\' size \\(a limit that grows with "documents/maxBlocks"\\) ' +
      '\\d+ is above the limit of 400000 set by "archival/maxEntrySize"\\.\\n$'),
  });
  // Beyond the grown budget both settings are named.
  other.setSettingInt('documents/maxValues', 10000);
  await assert.rejects(other.loadSceneFromString(saved), {
    message: '[JSON text holds more than the limit of 20000 values set by "documents/maxValues" and ' +
      '"documents/maxBlocks"] Received scene input is not a valid serialization.\n',
  });
  await assert.rejects(other.saveSceneToString(other.findByType('scene')[0]), {
    message: new RegExp('The number of values of the document \\(a limit that grows with "documents/maxBlocks"\\) ' +
      '\\d+ is above the limit of 20000 set by "documents/maxValues"\\.\\n$'),
  });
});

test('the default budget of values holds a scene of as many blocks as the budget of blocks lets in, of each kind',
  async (t) => {
    const engine = cpuEngine(t);
    const maxValues = engine.getSettingInt('documents/maxValues');
    const maxBlocks = engine.getSettingInt('documents/maxBlocks');
    // The values of a scene of a page with `count` blocks that `make`
    // makes, and its blocks.
    const measured = async (count, make) => {
      const scene = engine.createScene();
      const page = engine.create('page');
      engine.appendChild(scene, page);
      for (let i = 0; i < count; i++) make(page);
      engine.update();
      const text = await engine.saveSceneToString(scene);
      return { values: documentValues(text), blocks: (await savedBlocks(engine, scene)).count };
    };
    const child = (kind, dress = () => {}) => (page) => {
      const block = engine.create(kind);
      dress(block);
      engine.appendChild(page, block);
    };
    const kinds = [
      ['graphic', child('graphic')], ['text', child('text')], ['audio', child('audio')], ['track', child('track')],
      ['cutout', child('cutout')], ['caption', child('caption')], ['captionTrack', child('captionTrack')],
      ['page', (page) => engine.appendChild(engine.getParent(page), engine.create('page'))],
      ['graphic with a shape, fill, effect and blur', child('graphic', (block) => {
        engine.setShape(block, engine.createShape('star'));
        engine.setFill(block, engine.createFill('gradient/radial'));
        engine.appendEffect(block, engine.createEffect('adjustments'));
        engine.setBlur(block, engine.createBlur('radial'));
      })],
    ];
    const empty = await measured(0, () => {});
    for (const [kind, make] of kinds) {
      const full = await measured(10, make);
      const perBlock = (full.values - empty.values) / (full.blocks - empty.blocks);
      // A scene of a page filled with them up to the budget of blocks.
      assert.ok(empty.values + perBlock * (maxBlocks - empty.blocks) <= maxValues,
        `${kind}: ${perBlock} values a block`);
    }
  });
