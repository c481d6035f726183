// Undo and redo bring back the scene of their step as a load of the step's
// document gives it: the same blocks with the same properties, hierarchy,
// bounding boxes, selection and pixels, after a load and after 40 steps of
// many kinds. They read again only the blocks that differ from the step, so
// the host hears of no other block going. A step comes back without the
// document's settings: text variables and spot colours keep what the engine
// holds now, and applying a template clears the history as every load does.
// Each undo writes again the very document of its step.
//
// Test seconds: 25
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { cpuEngine, waitFor } = require('./support.js');
const { generator } = require('./history_walk.js');
const { sceneWithPage } = require('./blocks_support.js');
const { sceneDocumentOf, addColouredGraphic } = require('./history_support.js');

const readers = {
  Bool: 'getBool', Int: 'getInt', Float: 'getFloat', Double: 'getDouble', String: 'getString', Color: 'getColor',
  Enum: 'getEnum', SourceSet: 'getSourceSet',
};

function read(fn) {
  try {
    return fn();
  } catch (error) {
    return `error: ${error.message}`;
  }
}

// The getter of each readable key, by key.
const getters = new Map();
function getterOf(engine, key) {
  if (!getters.has(key)) getters.set(key, engine.isPropertyReadable(key) ? readers[engine.getPropertyType(key)] : null);
  return getters.get(key);
}

// Every block as the host reads it: its type, parent and children (the
// scene's in id order: a restoration attaches the camera anew), selection
// and every readable property (its frame and global bounding box among
// them).
function sceneOf(engine) {
  return engine.findAll().sort((a, b) => a - b).map((block) => {
    const type = engine.getType(block);
    const children = engine.getChildren(block);
    if (type === '//velmar.qor/scene') children.sort((a, b) => a - b);
    const properties = {};
    for (const key of engine.findAllProperties(block)) {
      const getter = getterOf(engine, key);
      if (getter) properties[key] = read(() => engine[getter](block, key));
    }
    const parent = read(() => engine.getParent(block));
    return { block, type, parent, children, selected: engine.isSelected(block), properties };
  });
}

const sceneBlock = (engine) => engine.findByType('scene')[0];
const graphicsOf = (engine) => engine.findByType('graphic');

// One edit of twenty kinds, chosen by `i`, on the page's graphics and text.
function edit(engine, page, i) {
  const graphics = graphicsOf(engine);
  const target = graphics[i % graphics.length];
  const text = engine.findByType('text')[0];
  const edits = [
    () => engine.setPositionX(target, 7 * i),
    () => engine.setWidth(target, 20 + i),
    () => engine.setRotation(target, i / 10),
    () => engine.setOpacity(target, 0.5),
    () => addColouredGraphic(engine, page, i),
    () => engine.destroy(graphics[graphics.length - 1]),
    () => engine.setName(target, `step ${i}`),
    () => engine.setColorRGBA(engine.getFill(target), 'fill/color/value', 0.1, 0.2, (i % 9) / 9, 1),
    () => engine.insertChild(page, target, 0),
    () => engine.setVisible(target, false),
    () => engine.select(target),
    () => engine.replaceText(text, `Step ${i} of the text`),
    () => engine.group([graphics[0], graphics[1]]),
    () => engine.findByType('group').forEach((group) => engine.ungroup(group)),
    () => engine.setTextColor(text, { colorSpace: 0, components: { x: 0.9, y: 0.1, z: 0.1, w: 1 } }, 0, 4),
    () => engine.setBlendMode(target, 'Multiply'),
    () => {
      engine.setStrokeEnabled(target, true);
      engine.setStrokeWidth(target, 3);
    },
    () => engine.duplicate(target),
    () => engine.setDropShadowEnabled(target, true),
    () => engine.setWidth(page, 700 + i),
  ];
  edits[i % edits.length]();
}

// A loaded page of `count` graphics and a text, and a second engine for
// the loads the steps are compared with.
async function loadedScene(t, count) {
  const maker = cpuEngine(t);
  const { scene, page } = sceneWithPage(maker);
  for (let i = 0; i < count; i++) {
    const graphic = addColouredGraphic(maker, page, i);
    maker.setPositionX(graphic, (i % 10) * 70);
    maker.setPositionY(graphic, Math.floor(i / 10) * 70);
    maker.setWidth(graphic, 60);
    maker.setHeight(graphic, 60);
  }
  const text = maker.create('text');
  maker.appendChild(page, text);
  maker.replaceText(text, 'A text of the page');
  maker.update();
  const engine = cpuEngine(t);
  await engine.loadSceneFromString(await maker.saveSceneToString(scene));
  engine.update();
  return { engine, page: engine.findByType('page')[0], reference: cpuEngine(t) };
}

// What the engine holds: its blocks (unless `blocks` is false), its
// document and, with `pixels`, the drawn RGBA bytes of its page (not
// encoded: an encoder would only add its own work on both sides).
async function heldBy(engine, { blocks = true, pixels = false } = {}) {
  const page = engine.findByType('page')[0];
  const held = { blocks: blocks ? sceneOf(engine) : null, document: await sceneDocumentOf(engine), pixels: null };
  if (pixels) held.pixels = Buffer.from(await engine.exportToBuffer(page, 'application/octet-stream')).toString('base64');
  return held;
}

// What loads of the documents give, each document loaded once.
function loadsOf(reference, documents) {
  const held = new Map();
  return async (i, options) => {
    const key = `${i} ${JSON.stringify(options)}`;
    if (!held.has(key)) {
      await reference.loadSceneFromString(documents[i]);
      reference.update();
      held.set(key, await heldBy(reference, options));
    }
    return held.get(key);
  };
}

async function assertHolds(engine, loaded, i, what, options = {}) {
  const expected = await loaded(i, options);
  const actual = await heldBy(engine, options);
  assert.deepEqual(actual.blocks, expected.blocks, what);
  assert.ok(actual.document === expected.document, `${what}: the documents`);
  assert.ok(actual.pixels === expected.pixels, `${what}: the pixels`);
}

test('undo and redo after a load and after 40 steps give the scenes that loads of the steps give', async (t) => {
  const { engine, page, reference } = await loadedScene(t, 6);
  const documents = [await engine.saveSceneToString(sceneBlock(engine))];
  for (let i = 0; i < 40; i++) {
    edit(engine, page, i);
    engine.addUndoStep();
    engine.update();
    documents.push(await engine.saveSceneToString(sceneBlock(engine)));
  }
  const loaded = loadsOf(reference, documents);
  for (let i = documents.length - 2; i >= 0; i--) {
    engine.undo();
    engine.update();
    await assertHolds(engine, loaded, i, `undo to step ${i}`, { pixels: i % 10 === 0 });
  }
  assert.equal(engine.canUndo(), false);
  for (let i = 1; i < documents.length; i++) {
    engine.redo();
    engine.update();
    await assertHolds(engine, loaded, i, `redo to step ${i}`, { pixels: i % 10 === 0 });
  }
  assert.equal(engine.canRedo(), false);
});

// Blocks told destroyed during the next update, but for the scene and its
// camera: a restoration attaches the camera to the scene anew, after the
// other children, so that the scene of an older step lists them otherwise.
function destroyedIn(engine) {
  const destroyed = new Set();
  let told = false;
  const sceneAndCamera = [sceneBlock(engine), engine.findByType('camera')[0]];
  const subscription = engine.subscribe([], (events) => {
    told = true;
    for (const event of events) {
      if (event.type === 'Destroyed' && !sceneAndCamera.includes(event.block)) destroyed.add(event.block);
    }
  });
  return {
    async after(step) {
      destroyed.clear();
      told = false;
      step();
      engine.update();
      await waitFor(() => told);
      return [...destroyed].sort((a, b) => a - b);
    },
    end: () => engine.unsubscribe(subscription),
  };
}

test('an undo and a redo read again only the blocks their step changed', async (t) => {
  const { engine, page, reference } = await loadedScene(t, 300);
  const graphics = graphicsOf(engine);
  const fill = engine.getFill(graphics[60]);
  let added = [];
  let group = null;
  // Each step is undone and redone at once. With the blocks its undo reads
  // again: a block whose children changed comes back whole (the page, when
  // a graphic went, came or moved among its children); a block that was not
  // there (a group, a new graphic with its shape and fill) goes; a selection
  // reads no block again. (The load's own step, whose kept copies the first
  // updates after the load outgrow, comes back from its written document,
  // as a load.)
  const steps = [
    { step: () => engine.setName(graphics[250], 'far') },
    { step: () => engine.setPositionX(graphics[40], 11), undone: () => [graphics[40]] },
    { step: () => engine.insertChild(page, graphics[100], 0), undone: () => [page] },
    { step: () => engine.select(graphics[30]), undone: () => [] },
    { step: () => engine.setColorRGBA(fill, 'fill/color/value', 0.9, 0.1, 0.1, 1), undone: () => [fill] },
    {
      step: () => { group = engine.group([graphics[20], graphics[21]]); },
      undone: () => [page, group, graphics[20], graphics[21]],
    },
    {
      step: () => {
        const graphic = addColouredGraphic(engine, page, 3);
        added = [graphic, engine.getShape(graphic), engine.getFill(graphic)];
      },
      undone: () => [page, ...added],
    },
    { step: () => engine.destroy(graphics[7]), undone: () => [page] },
  ];
  // The scenes of the group's step and of the last one are compared with
  // loads of their documents.
  const documents = [];
  const loaded = loadsOf(reference, documents);
  const told = destroyedIn(engine);
  for (let i = 1; i <= steps.length; i++) {
    const { step, undone } = steps[i - 1];
    step();
    engine.addUndoStep();
    engine.update();
    if (i === 6 || i === steps.length) documents[i] = await engine.saveSceneToString(sceneBlock(engine));
    const back = await told.after(() => engine.undo());
    if (undone) assert.deepEqual(back, undone().sort((a, b) => a - b), `undo to step ${i - 1}`);
    if (i === 7) await assertHolds(engine, loaded, 6, 'undo to the group\'s step', { blocks: false });
    const forth = await told.after(() => engine.redo());
    if (undone) assert.ok(forth.length <= 4, `redo to step ${i}: ${forth}`);
  }
  await assertHolds(engine, loaded, steps.length, 'the last step', { pixels: true });
  told.end();
});

// Every update passes over the pages (their titles and decorations) and
// reaches their values without changing them: the steps of a scene of many
// pages keep only what each changed, so that they stay within the
// history's memory budget and each undo reads again the moved graphic
// alone, rather than loading the document of a step whose kept copies
// outgrew the budget (which tells of every block as destroyed).
test('undos in a scene of many pages read again only what their steps changed', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const graphics = [];
  for (let p = 0; p < 600; p++) {
    const page = engine.create('page');
    engine.setWidth(page, 100 + (p % 13));
    engine.setHeight(page, 100 + (p % 7));
    engine.appendChild(scene, page);
    for (let i = 0; i < 2; i++) graphics.push(addColouredGraphic(engine, page, i));
  }
  engine.update();
  engine.addUndoStep();
  engine.update();
  const moved = [];
  for (let i = 0; i < 30; i++) {
    moved.push(graphics[(i * 97) % graphics.length]);
    engine.setPositionX(moved[i], 5 + i);
    engine.addUndoStep();
    engine.update();
  }
  const told = destroyedIn(engine);
  for (let i = moved.length - 1; i >= 0; i--) {
    const back = await told.after(() => engine.undo());
    assert.deepEqual(back, [moved[i]], `undo of step ${i + 1}`);
    assert.equal(engine.getPositionX(moved[i]), 0, `undo of step ${i + 1}`);
  }
  told.end();
});

// Seeded steps that destroy, add and move graphics of a few pages (and a
// text whose typeface the document holds), undone one by one: the scene
// then writes the very document saved at each step, its blocks in their
// order and its typefaces, also where the erasures and the blocks read
// again leave the design blocks held otherwise than in the step.
test('undos write again the very document of each step, its blocks in their order', async (t) => {
  for (let seed = 1; seed <= 12; seed++) {
    const random = generator(seed);
    const engine = cpuEngine(t);
    const scene = engine.createScene();
    const pages = [];
    for (let p = 0; p < 3; p++) {
      const page = engine.create('page');
      engine.setWidth(page, 100);
      engine.setHeight(page, 100);
      engine.appendChild(scene, page);
      pages.push(page);
      for (let i = 0; i < 3; i++) addColouredGraphic(engine, page, i);
    }
    const text = engine.create('text');
    engine.appendChild(pages[seed % pages.length], text);
    engine.replaceText(text, 'Kept');
    const sans = 'file:///usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
    const font = { uri: sans, subFamily: 'Book', weight: 'normal', style: 'normal' };
    engine.setFont(text, sans, { name: 'Kept Sans', fonts: [font] });
    engine.update();
    engine.addUndoStep();
    engine.update();
    const documents = [await engine.saveSceneToString(scene)];
    for (let step = 0; step < 6; step++) {
      const page = pages[Math.floor(random() * pages.length)];
      const graphics = engine.getChildren(page);
      const choice = random();
      if (choice < 0.35 && graphics.length > 1) {
        engine.destroy(graphics[Math.floor(random() * graphics.length)]);
      } else if (choice < 0.7) {
        addColouredGraphic(engine, page, step);
      } else if (graphics.length > 0) {
        engine.setPositionX(graphics[0], Math.floor(random() * 50));
      }
      if (random() < 0.5 && engine.getChildren(page).length > 0) engine.destroy(engine.getChildren(page)[0]);
      engine.addUndoStep();
      engine.update();
      documents.push(await engine.saveSceneToString(scene));
    }
    for (let i = documents.length - 2; i >= 0; i--) {
      engine.undo();
      engine.update();
      assert.ok(await engine.saveSceneToString(scene) === documents[i], `seed ${seed}, undo to step ${i}`);
    }
  }
});

test('a step comes back without the document settings, and a template clears the history', async (t) => {
  const { engine, page } = await loadedScene(t, 4);
  engine.setVariableString('guest', 'first');
  engine.setSpotColorRGB('Gold', 1, 0.8, 0);
  engine.setSpotColorRGB('Bronze', 0.8, 0.5, 0.2);
  const template = await engine.saveSceneToString(sceneBlock(engine));
  edit(engine, page, 0);
  engine.addUndoStep();
  engine.update();
  engine.setVariableString('guest', 'second');
  engine.setSpotColorRGB('Gold', 0, 0, 1);
  engine.removeSpotColor('Bronze');
  edit(engine, page, 1);
  engine.addUndoStep();
  engine.update();
  engine.undo();
  engine.update();
  assert.equal(engine.getVariableString('guest'), 'second');
  // A spot colour the engine holds keeps its colour; one it lost comes back
  // from the step.
  assert.deepEqual(engine.getSpotColorRGB('Gold'), [0, 0, 1, 1]);
  assert.deepEqual(engine.getSpotColorRGB('Bronze').map((c) => Math.round(c * 10) / 10), [0.8, 0.5, 0.2, 1]);
  assert.equal(engine.canUndo(), true);
  await engine.applyTemplateFromString(template);
  engine.update();
  assert.equal(engine.canUndo(), false);
  assert.equal(engine.canRedo(), false);
});

// A rect graphic of `width` × `height` at `x` on `parent`.
function rectOn(engine, parent, x, width, height) {
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setPositionX(graphic, x);
  engine.setWidth(graphic, width);
  engine.setHeight(graphic, height);
  engine.appendChild(parent, graphic);
  return graphic;
}

// The host's steps, with the document saved at each: undo and redo then
// move along them as the history does.
function stepsOf(engine) {
  const documents = [];
  let index = -1;
  const save = () => engine.saveSceneToString(sceneBlock(engine));
  return {
    async step() {
      engine.addUndoStep();
      engine.update();
      documents.splice(index + 1);
      documents.push(await save());
      index = documents.length - 1;
    },
    undo() {
      engine.undo();
      engine.update();
      index--;
    },
    redo() {
      engine.redo();
      engine.update();
      index++;
    },
    get document() { return documents[index]; },
  };
}

// Undo and redo sequences after which blocks came back with the frame of
// another step (a NaN size that no save takes, a group at a later step's
// bounds, a text laid out at an older width); each ends where the blocks,
// the document and the pixels must be what a load of that step's document
// gives, with the sizes named.
const frameCases = [
  {
    name: 'a destroyed grouped rect comes back at its size after a sibling joined the group',
    async run(engine, steps, page) {
      const a = rectOn(engine, page, 0, 188, 37);
      const b = rectOn(engine, page, 300, 50, 37);
      const group = engine.group([a, b]);
      await steps.step();
      engine.destroy(a);
      await steps.step();
      engine.appendChild(group, rectOn(engine, page, 0, 400, 37));
      await steps.step();
      await steps.step();
      for (let i = 0; i < 3; i++) steps.undo();
      return [[a, 188, 37], [group, 350, 37]];
    },
  },
  {
    name: 'a grouped text and its duplicate come back from a redo',
    async run(engine, steps, page) {
      await steps.step();
      steps.undo();
      const text = engine.create('text');
      engine.appendChild(page, text);
      engine.replaceText(text, 'grouped');
      engine.group([text]);
      await steps.step();
      engine.duplicate(text);
      await steps.step();
      steps.undo();
      steps.redo();
      return [];
    },
  },
  {
    name: 'a group comes back at the bounds of its step after a child grew and a graphic joined',
    async run(engine, steps, page) {
      const a = rectOn(engine, page, 0, 100, 100);
      const b = rectOn(engine, page, 0, 60, 60);
      const group = engine.group([a, b]);
      await steps.step();
      engine.setWidth(a, 350);
      await steps.step();
      engine.appendChild(group, rectOn(engine, page, 0, 50, 50));
      await steps.step();
      await steps.step();
      for (let i = 0; i < 3; i++) steps.undo();
      return [[group, 100, 100], [a, 100, 100]];
    },
  },
  {
    name: 'an outer group comes back at the height of its step after its polygon grew',
    async run(engine, steps, page) {
      const polygon = engine.create('graphic');
      engine.setShape(polygon, engine.createShape('polygon'));
      engine.setWidth(polygon, 100);
      engine.setHeight(polygon, 100);
      engine.appendChild(page, polygon);
      const inner = engine.group([rectOn(engine, page, 140, 100, 100), rectOn(engine, page, 160, 80, 60)]);
      const outer = engine.group([polygon, inner]);
      await steps.step();
      engine.setHeight(polygon, 292);
      await steps.step();
      rectOn(engine, page, 0, 20, 20);
      await steps.step();
      steps.undo();
      steps.undo();
      return [[outer, 240, 100]];
    },
  },
  {
    name: 'a text is laid out again at the width a redo brings back',
    async run(engine, steps, page) {
      const text = engine.create('text');
      engine.appendChild(page, text);
      engine.replaceText(text, 'alpha beta gamma');
      engine.setWidth(text, 252);
      await steps.step();
      rectOn(engine, page, 0, 20, 20);
      await steps.step();
      engine.setWidth(text, 271.7);
      await steps.step();
      steps.undo();
      steps.undo();
      steps.redo();
      steps.redo();
      return [[text, Math.fround(271.7), null]];
    },
  },
  {
    name: 'a spot colour reads back as a load of the step gives it',
    async run(engine, steps, page) {
      const graphic = rectOn(engine, page, 10, 50, 50);
      const fill = engine.createFill('color');
      engine.setFill(graphic, fill);
      engine.setSpotColorRGB('Gold', 0.9, 0.8, 0.1);
      engine.setColorSpot(fill, 'fill/color/value', 'Gold', 0.4);
      await steps.step();
      await steps.step();
      steps.undo();
      assert.deepEqual(engine.getColor(fill, 'fill/color/value').components, { x: 0, y: 0, z: 0, w: 0 });
      return [];
    },
  },
];

for (const { name, run } of frameCases) {
  test(`undo and redo: ${name}`, async (t) => {
    const engine = cpuEngine(t);
    const { page } = sceneWithPage(engine);
    engine.update();
    const steps = stepsOf(engine);
    const sizes = await run(engine, steps, page);
    for (const [block, width, height] of sizes) {
      assert.equal(engine.getWidth(block), width, `the width of ${block}`);
      assert.equal(engine.getGlobalBoundingBoxWidth(block), width, `the laid-out width of ${block}`);
      if (height !== null) assert.equal(engine.getHeight(block), height, `the height of ${block}`);
    }
    const loaded = loadsOf(cpuEngine(t), [steps.document]);
    await assertHolds(engine, loaded, 0, 'the restored step', { pixels: true });
  });
}

test('a redo that lays the page out again writes nothing to standard error', () => {
  // Run in a child process to see its standard error. The redo relinks the
  // scene's children and the page's in one pass: the page title, measured
  // anew, once read a frame the layout never computed (NaN), and the
  // engine logged that it could not alter its proposed size.
  const script = `
    const mod = require(${JSON.stringify(require.resolve('../../../index.js'))});
    (async () => {
      const engine = mod.createEngine('', 'cpu');
      const scene = engine.createScene();
      const page = engine.create('page');
      engine.appendChild(scene, page);
      engine.setWidth(page, 600);
      engine.setHeight(page, 500);
      engine.update();
      const star = engine.create('graphic');
      engine.setShape(star, engine.createShape('star'));
      engine.setFill(star, engine.createFill('color'));
      engine.setPositionX(star, 191);
      engine.setPositionY(star, 100);
      engine.setWidth(star, 201);
      engine.setHeight(star, 342);
      engine.appendChild(page, star);
      engine.update();
      await engine.loadSceneFromString(await engine.saveSceneToString(scene));
      engine.update();
      engine.addUndoStep();
      engine.update();
      engine.undo();
      engine.update();
      const first = engine.getActiveHistory();
      engine.setActiveHistory(engine.createHistory());
      engine.update();
      const text = engine.create('text');
      engine.appendChild(page, text);
      engine.replaceText(text, 'gamma epsilon zeta');
      engine.setWidth(text, 190);
      engine.setActiveHistory(first);
      engine.update();
      engine.setVisible(star, false);
      process.stderr.write('<redo>');
      engine.redo();
      engine.update();
      process.stderr.write('</redo>');
      const saved = await engine.saveSceneToString(scene);
      process.stdout.write(JSON.stringify({ saved: saved.length > 0, visible: engine.isVisible(star) }));
      engine.dispose();
    })().catch((error) => { console.error(error); process.exitCode = 1; });
  `;
  const result = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 120000 });
  assert.equal(result.status, 0, result.stderr);
  const logged = /<redo>([\s\S]*?)<\/redo>/.exec(result.stderr);
  assert.ok(logged, result.stderr);
  assert.equal(logged[1], '');
  assert.deepEqual(JSON.parse(result.stdout), { saved: true, visible: true });
});
