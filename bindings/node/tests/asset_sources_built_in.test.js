// The engine's own asset sources: the colours of the scene and the
// animation presets for the selected block, found, applied and changed.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');

const ALL = { perPage: 100, page: 0 };

function sceneWithPage(engine, width = 1000, height = 500) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, width);
  engine.setHeight(page, height);
  engine.appendChild(scene, page);
  return { scene, page };
}

// A rectangle with a fill of the given type (a colour fill unless said).
function rect(engine, page, fillType = 'color') {
  const block = engine.create('graphic');
  engine.setShape(block, engine.createShape('rect'));
  engine.setFill(block, engine.createFill(fillType));
  engine.appendChild(page, block);
  return block;
}

function selectOnly(engine, block) {
  for (const selected of engine.findAllSelected()) engine.setSelected(selected, false);
  if (block !== undefined) engine.setSelected(block, true);
}

test('a fresh engine lists its built-in sources with the others in byte order', (t) => {
  const engine = cpuEngine(t);
  assert.deepEqual(engine.findAllAssetSources(), ['velmar.animations', 'velmar.scene.colors']);
  engine.addLocalAssetSource('a', []);
  engine.addLocalAssetSource('zz', []);
  assert.deepEqual(engine.findAllAssetSources(), ['a', 'velmar.animations', 'velmar.scene.colors', 'zz']);
});

test('the scene colours source lists each colour of the scene once by its key', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  engine.setColor(engine.getFill(page), 'fill/color/value', { colorSpace: 0, components: { x: 1, y: 1, z: 1, w: 1 } });
  const orange = rect(engine, page);
  engine.setColor(engine.getFill(orange), 'fill/color/value', { components: { x: 1, y: 0.5, z: 0, w: 1 } });
  const faint = rect(engine, page);
  engine.setColor(engine.getFill(faint), 'fill/color/value', { components: { x: 1, y: 0.5, z: 0, w: 0.2 } });
  const cmyk = rect(engine, page);
  engine.setColor(engine.getFill(cmyk), 'fill/color/value', { colorSpace: 1, components: { x: 0, y: 0.5, z: 1, w: 0 } });
  const spot = rect(engine, page);
  engine.setSpotColorRGB('Brand Blue', 0, 0, 1);
  engine.setColor(engine.getFill(spot), 'fill/color/value', { colorSpace: 2, spotColorName: 'Brand Blue' });
  engine.setSelected(cmyk, true);

  const found = await engine.findAssetSourceAssets('velmar.scene.colors', ALL);
  assert.deepEqual(found.assets.map((a) => a.id), ['#ffffff', '#ff8000', 'C 0 M 50 Y 100 K 0', 'Brand Blue']);
  assert.equal(found.total, 4);
  assert.equal(found.nextPage, -1);
  assert.deepEqual(found.assets.map((a) => a.active), [false, false, true, false]);
  const orangeAsset = found.assets[1];
  assert.equal(orangeAsset.label, '#ff8000');
  assert.deepEqual(orangeAsset.payload.color, { colorSpace: 'sRGB', r: 1, g: 0.5, b: 0 });

  const words = await engine.findAssetSourceAssets('velmar.scene.colors', { ...ALL, query: 'blue' });
  assert.deepEqual(words.assets.map((a) => a.id), ['Brand Blue']);
  const tagged = await engine.findAssetSourceAssets('velmar.scene.colors', { ...ALL, tags: ['Blue'] });
  assert.equal(tagged.total, 0);
  await assert.rejects(
    engine.findAssetSourceAssets('velmar.scene.colors', { ...ALL, sortKey: 'label', sortingOrder: 'Ascending' }),
    { message: 'Sort key not found in asset source.\n' });
  const byId = await engine.findAssetSourceAssets('velmar.scene.colors', { ...ALL, sortKey: 'id', sortingOrder: 'Ascending' });
  assert.deepEqual(byId.assets.map((a) => a.id), ['#ff8000', '#ffffff', 'Brand Blue', 'C 0 M 50 Y 100 K 0']);
});

test('a scene colour paints the selected blocks; a selection that takes none fails', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const painted = rect(engine, page);
  const text = engine.create('text');
  engine.appendChild(page, text);
  const hidden = rect(engine, page);
  engine.setVisible(hidden, false);
  const asset = { id: 'red', payload: { color: { colorSpace: 'sRGB', r: 1, g: 0, b: 0 } } };

  await assert.rejects(engine.applyAssetSourceAsset('velmar.scene.colors', asset), { message: 'No elements selected.\n' });
  for (const block of [painted, text, hidden]) engine.setSelected(block, true);
  assert.equal(await engine.applyAssetSourceAsset('velmar.scene.colors', asset), 2);
  assert.deepEqual(engine.getColor(engine.getFill(painted), 'fill/color/value').components, { x: 1, y: 0, z: 0, w: 1 });
  assert.equal(engine.getColor(engine.getFill(hidden), 'fill/color/value').components.x, 0);

  // Every selected block refusing used to answer a count of 0.
  await assert.rejects(engine.applyAssetSourceAsset('velmar.scene.colors', { id: 'none' }),
    { message: 'Asset does not contain a color.\n' });
  await assert.rejects(engine.applyAssetSourceAssetToBlock('velmar.scene.colors', asset, 123456),
    { message: 'Block is not valid.\n' });
});

test('the animation presets follow the selected block', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const find = async () => engine.findAssetSourceAssets('velmar.animations', ALL);

  const nothing = await find();
  assert.equal(nothing.assets.length, 36);
  assert.equal(nothing.total, 36);
  assert.equal(nothing.nextPage, -1);
  assert.deepEqual(nothing.assets.slice(0, 3).map((a) => a.id).sort(), ['in/none', 'loop/none', 'out/none']);
  assert.ok(nothing.assets.every((a) => !a.active));
  assert.ok(!nothing.assets.some((a) => a.id === 'in/typewriter_text'));

  const text = engine.create('text');
  engine.appendChild(page, text);
  selectOnly(engine, text);
  const forText = await find();
  assert.equal(forText.assets.length, 40);
  assert.ok(forText.assets.some((a) => a.id === 'in/typewriter_text'));
  assert.ok(!forText.assets.some((a) => a.id === 'in/crop_zoom' || a.id === 'out/ken_burns'));

  selectOnly(engine, rect(engine, page, 'image'));
  const croppable = (await find()).assets.map((a) => a.id);
  assert.equal(croppable.length, 36);
  assert.ok(croppable.includes('in/ken_burns') && croppable.includes('in/crop_zoom'));

  selectOnly(engine, rect(engine, page));
  const colored = (await find()).assets.map((a) => a.id);
  assert.equal(colored.length, 34);
  assert.ok(!colored.includes('in/ken_burns') && colored.includes('in/crop_zoom'));
  const active = (await find()).assets.filter((a) => a.active).map((a) => a.id).sort();
  assert.deepEqual(active, ['in/none', 'loop/none', 'out/none']);
});

test('each preset applied to a block it fits gives the animation type its id names', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const image = rect(engine, page, 'image');
  const text = engine.create('text');
  engine.appendChild(page, text);
  const definitions = [];
  for (const block of [image, text]) {
    selectOnly(engine, block);
    for (const asset of (await engine.findAssetSourceAssets('velmar.animations', ALL)).assets) {
      if (!definitions.some((d) => d.id === asset.id)) definitions.push({ ...asset, block });
    }
  }
  assert.equal(definitions.length, 44);
  // The "none" presets empty the slots the others filled.
  definitions.sort((a, b) => a.id.endsWith('/none') - b.id.endsWith('/none'));
  const slots = { in: 'getInAnimation', out: 'getOutAnimation', loop: 'getLoopAnimation' };
  for (const asset of definitions) {
    const [mode, type] = asset.id.split('/');
    await engine.applyAssetSourceAssetToBlock('velmar.animations', asset, asset.block);
    const animation = engine[slots[mode]](asset.block);
    if (type === 'none') {
      assert.ok(!engine.isValid(animation), asset.id);
    } else {
      assert.equal(engine.getType(animation), `//velmar.qor/animation/${type}`, asset.id);
    }
  }
});

test('applying a preset answers the animation or the refusal of a selected block', async (t) => {
  const engine = cpuEngine(t);
  const { page, scene } = sceneWithPage(engine);
  const block = rect(engine, page);
  const fade = { id: 'in/fade', meta: { type: 'fade', mode: 'in' } };
  await assert.rejects(engine.applyAssetSourceAsset('velmar.animations', fade), { message: 'No elements selected.\n' });
  engine.setSelected(block, true);
  const made = await engine.applyAssetSourceAsset('velmar.animations', fade);
  assert.equal(made, engine.getInAnimation(block));
  assert.equal(engine.getEnum(made, 'animationEasing'), 'EaseOutQuint');
  // A refusal used to answer the null id 4294967295.
  await assert.rejects(engine.applyAssetSourceAsset('velmar.animations', { id: 'in/x', meta: { type: 'nope', mode: 'in' } }),
    { message: 'Unknown animation type: //velmar.qor/animation/nope\n' });
  await assert.rejects(engine.applyAssetSourceAssetToBlock('velmar.animations', fade, scene),
    { message: 'The block does not support being animated.\n' });
  await assert.rejects(engine.applyAssetSourceAssetToBlock('velmar.animations', { id: 'x', meta: { type: 'fade', mode: 'In' } }, block),
    { message: 'The asset contains an unknown mode.\n' });
});

test('preset properties show the applied animation and write into it', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = rect(engine, page, 'image');
  engine.setSelected(block, true);
  const preset = async (id) => (await engine.findAssetSourceAssets('velmar.animations', ALL)).assets.find((a) => a.id === id);
  const property = (asset, key) => asset.payload.properties.find((p) => p.property === key);
  const apply = (asset, p) => engine.applyAssetSourceProperty('velmar.animations', asset, p);

  const pan = await preset('in/pan');
  assert.deepEqual(pan.payload.properties.map((p) => p.property),
    ['playback/duration', 'animationEasing', 'animation/pan/direction', 'animation/pan/distance', 'animation/pan/fade']);
  await engine.applyAssetSourceAsset('velmar.animations', pan);
  const animation = engine.getInAnimation(block);
  await apply(pan, { property: 'animation/pan/direction', type: 'Enum', value: 'Up' });
  assert.ok(Math.abs(engine.getFloat(animation, 'animation/pan/direction') - 4.712389) < 1e-6);
  assert.equal(property(await preset('in/pan'), 'animation/pan/direction').value, 'Up');
  // Unknown names are named in the error, and nothing changes.
  await assert.rejects(apply(pan, { property: 'animation/pan/direction', type: 'Enum', value: 'up' }),
    { message: 'Unknown enum value: up\n' });
  await assert.rejects(apply(pan, { property: 'textWritingStyle', type: 'Enum', value: 'Sentence' }),
    { message: 'Unknown enum value: Sentence\n' });
  assert.ok(Math.abs(engine.getFloat(animation, 'animation/pan/direction') - 4.712389) < 1e-6);
  await assert.rejects(apply(pan, { property: 'animation/slide/direction', type: 'Enum', value: 'Up' }),
    { message: 'The selected animation is not a slide animation.\n' });

  const blur = await preset('in/blur');
  await engine.applyAssetSourceAsset('velmar.animations', blur);
  await apply(blur, { property: 'animation/blur/intensity', type: 'Int', value: 100 });
  assert.equal(engine.getFloat(engine.getInAnimation(block), 'animation/blur/intensity'), 1);
  // Percentages read back as written (they used to read one less).
  for (const value of [53, 29, 1]) {
    await apply(blur, { property: 'animation/blur/intensity', type: 'Int', value });
    assert.equal(property(await preset('in/blur'), 'animation/blur/intensity').value, value);
  }
  const pulsating = await preset('loop/pulsating_loop');
  await engine.applyAssetSourceAsset('velmar.animations', pulsating);
  for (const value of [53, 100, 2]) {
    await apply(pulsating, { property: 'animation/pulsating_loop/intensity', type: 'Int', value });
    assert.equal(property(await preset('loop/pulsating_loop'), 'animation/pulsating_loop/intensity').value, value);
  }
  selectOnly(engine);
  await assert.rejects(apply(blur, { property: 'animation/blur/fade', type: 'Boolean', value: true }),
    { message: 'No block is selected.\n' });
});

test('spread text reads back its default and what was written', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.setSelected(text, true);
  const preset = async () => (await engine.findAssetSourceAssets('velmar.animations', ALL)).assets
    .find((a) => a.id === 'in/spread_text');
  const intensity = async () => (await preset()).payload.properties
    .find((p) => p.property === 'animation/spread_text/intensity');
  assert.equal((await intensity()).value, 45);
  await engine.applyAssetSourceAsset('velmar.animations', await preset());
  assert.equal((await intensity()).value, 45);
  await engine.applyAssetSourceProperty('velmar.animations', await preset(),
    { property: 'animation/spread_text/intensity', type: 'Int', value: 77 });
  assert.equal((await intensity()).value, 77);
});

test('listing the Ken Burns presets changes nothing in the scene', async (t) => {
  const engine = cpuEngine(t);
  const { page, scene } = sceneWithPage(engine);
  const block = rect(engine, page, 'image');
  engine.setSelected(block, true);
  const kenBurns = (await engine.findAssetSourceAssets('velmar.animations', ALL)).assets.find((a) => a.id === 'in/ken_burns');
  await engine.applyAssetSourceAsset('velmar.animations', kenBurns);
  // The crop for the travel is set up once, when the preset is applied.
  assert.equal(engine.getContentFillMode(block), 'Crop');
  assert.ok(Math.abs(engine.getCropScaleRatio(block) - 1.3) < 1e-5);
  const applied = await engine.saveSceneToString(scene);
  for (let i = 0; i < 2; ++i) await engine.findAssetSourceAssets('velmar.animations', ALL);
  assert.equal(await engine.saveSceneToString(scene), applied);
});
