// Applying an asset the engine's own way: new blocks sized into the current
// page, pages of a preset size, and new media or geometry for a block.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { graphicIn } = require('./history_support.js');

function sceneWithPage(engine, width, height) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, width);
  engine.setHeight(page, height);
  engine.appendChild(scene, page);
  engine.update();
  return { scene, page };
}

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 0.01, `${what}: ${actual}`);

test('defaultApplyAsset checks its arguments and needs a scene', async (t) => {
  const engine = cpuEngine(t);
  assert.throws(() => engine.defaultApplyAsset(), { name: 'TypeError', message: 'Asset result object expected' });
  assert.throws(() => engine.defaultApplyAssetToBlock({ id: 'a' }),
    { name: 'TypeError', message: 'Asset result object and block ID expected' });
  await assert.rejects(engine.defaultApplyAsset({ id: 'a' }), { message: 'A scene must already exist.\n' });
  await assert.rejects(engine.defaultApplyAssetToBlock({ id: 'a', meta: { uri: 'x' } }, 9999),
    { message: 'Block 9999 is unknown.\n' });
});

test('an image asset becomes a graphic with an image fill sized by its pixels', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine, 1000, 1000);
  const asset = { id: 'photo', meta: { uri: 'file:///missing/photo.png', mimeType: 'image/png', width: '10', height: '5' } };
  const block = await engine.defaultApplyAsset(asset);
  assert.equal(engine.getType(block), '//velmar.qor/graphic');
  assert.equal(engine.getParent(block), page);
  assert.equal(engine.getKind(block), 'image');
  assert.equal(engine.getType(engine.getFill(block)), '//velmar.qor/fill/image');
  assert.equal(engine.getString(engine.getFill(block), 'fill/image/imageFileURI'), 'file:///missing/photo.png');
  near(engine.getWidth(block), 10, 'width');
  near(engine.getHeight(block), 5, 'height');
  assert.deepEqual(engine.findAllSelected(), [block]);
  assert.equal(engine.getEditMode(), 'Transform');
});

test('a sticker that is no raster image is fitted into the page with a small random offset', async (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine, 1000, 500);
  for (let i = 0; i < 5; ++i) {
    const block = await engine.defaultApplyAsset({
      id: 'sticker', meta: { uri: 'file:///missing/star.svg', mimeType: 'image/svg+xml', kind: 'sticker' } });
    near(engine.getWidth(block), 307.69, 'width');
    near(engine.getHeight(block), 307.69, 'height');
    const x = engine.getPositionX(block);
    const y = engine.getPositionY(block);
    assert.ok(x >= 266.15 && x < 426.15, `x ${x}`);
    assert.ok(y >= 56.15 && y < 136.15, `y ${y}`);
  }
});

test('an asset whose block parts cannot be made leaves no block behind', async (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine, 1000, 1000);
  const before = engine.findAll();
  await assert.rejects(engine.defaultApplyAsset({ id: 'a', meta: { fillType: '//velmar.qor/fill/nope' } }),
    { message: /fill/ });
  await assert.rejects(engine.defaultApplyAsset({ id: 'a', meta: { shapeType: '//velmar.qor/shape/nope' } }),
    { message: /shape/ });
  await assert.rejects(engine.defaultApplyAsset({ id: 'a', meta: { mimeType: 'audio/ogg' } }),
    { message: 'Cannot create a block from an asset with the MIME type audio/ogg.\n' });
  await assert.rejects(engine.defaultApplyAsset({ id: 'a', meta: { blockType: '//velmar.qor/cutout' } }),
    { message: "'vectorPath' is required for Cutout.\n" });
  assert.deepEqual(engine.findAll(), before);
});

test('a page-format preset makes a page when page resizing is allowed', async (t) => {
  const engine = cpuEngine(t);
  const { scene } = sceneWithPage(engine, 1000, 1000);
  const preset = { id: '16:9', payload: { transformPreset: { type: 'FixedAspectRatio', width: 16, height: 9 } } };
  await assert.rejects(engine.defaultApplyAsset(preset), { message: 'Page resizing interaction is disabled in QOR settings.\n' });
  await assert.rejects(engine.defaultApplyAsset({ id: 'c', payload: { transformPreset: { type: 'ContentAspectRatio' } } }),
    { message: /ContentAspectRatio preset cannot be used to create a new page/ });
  engine.setSettingBool('page/allowResizeInteraction', true);
  engine.setFloat(scene, 'scene/pageDimensions/width', 1080);
  const page = await engine.defaultApplyAsset(preset);
  assert.equal(engine.getType(page), '//velmar.qor/page');
  assert.equal(engine.getParent(page), scene);
  assert.equal(engine.getWidth(page), 1080);
  assert.equal(engine.getHeight(page), 607.5);
  assert.ok(engine.isCropAspectRatioLocked(page));
});

test('an asset applied to a block replaces the media of its fill', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine, 1000, 1000);
  const block = engine.create('graphic');
  engine.setShape(block, engine.createShape('rect'));
  const fill = engine.createFill('image');
  engine.setFill(block, fill);
  engine.appendChild(page, block);
  await assert.rejects(engine.defaultApplyAssetToBlock({ id: 'a' }, block),
    { message: "'uri' not found in asset 'meta'. Can't replace.\n" });
  await engine.defaultApplyAssetToBlock({ id: 'new', meta: { uri: 'file:///missing/b.png' } }, block);
  assert.equal(engine.getString(fill, 'fill/image/imageFileURI'), 'file:///missing/b.png');
  assert.equal(engine.getString(fill, 'fill/image/externalReference'), 'new');
  assert.equal(engine.getType(engine.getFill(block)), '//velmar.qor/fill/image');

  // A free ratio lifts the lock that a fixed ratio set.
  await engine.defaultApplyAssetToBlock({ id: 'r', payload: { transformPreset: { type: 'FixedAspectRatio', width: 2, height: 1 } } }, block);
  assert.ok(engine.isCropAspectRatioLocked(block));
  near(engine.getWidth(block) / engine.getHeight(block), 2, 'ratio');
  await engine.defaultApplyAssetToBlock({ id: 'f', payload: { transformPreset: { type: 'FreeAspectRatio' } } }, block);
  assert.ok(!engine.isCropAspectRatioLocked(block));
});

test('a ratio preset cuts a block whose size changed just before as it cuts a laid-out one', async (t) => {
  // Each case: the size the block had when last laid out (none: created just
  // now), the size set right before the preset, the preset's ratio.
  const cases = [
    { laidOut: null, size: [400, 100], ratio: [1, 1] },
    { laidOut: null, size: [300, 600], ratio: [16, 9] },
    { laidOut: [400, 100], size: [200, 100], ratio: [1, 1] },
    { laidOut: [100, 100], size: [500, 250], ratio: [1, 2] },
  ];
  for (const c of cases) {
    const results = [];
    for (const settled of [false, true]) {
      const engine = cpuEngine(t);
      const { page } = sceneWithPage(engine, 1000, 1000);
      const block = graphicIn(engine, page, 'image');
      if (c.laidOut) {
        engine.setWidth(block, c.laidOut[0]);
        engine.setHeight(block, c.laidOut[1]);
        engine.update();
      }
      engine.setWidth(block, c.size[0]);
      engine.setHeight(block, c.size[1]);
      // Reading the size lays the block out before the preset applies.
      if (settled) assert.equal(engine.getLastFrameWidth(block) > 0, true);
      const ratio = { type: 'FixedAspectRatio', width: c.ratio[0], height: c.ratio[1] };
      const preset = { id: 'r', payload: { transformPreset: ratio } };
      await engine.defaultApplyAssetToBlock(preset, block);
      results.push([engine.getLastFrameWidth(block), engine.getLastFrameHeight(block)]);
    }
    const what = JSON.stringify(c);
    near(results[0][0], results[1][0], `width ${what}`);
    near(results[0][1], results[1][1], `height ${what}`);
    near(results[0][0] / results[0][1], c.ratio[0] / c.ratio[1], `ratio ${what}`);
  }
});

test('sources without apply functions of their own apply the engine\'s way', async (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine, 1000, 1000);
  engine.addLocalAssetSource('local', []);
  const block = await engine.applyAssetSourceAsset('local', { id: 'a', meta: { mimeType: 'image/png', uri: 'file:///x.png' } });
  assert.equal(engine.getType(engine.getFill(block)), '//velmar.qor/fill/image');
  engine.addAssetSource({ id: 'host', findAssets: () => {} });
  const other = await engine.applyAssetSourceAsset('host', { id: 'b', meta: {} });
  assert.equal(engine.getType(engine.getFill(other)), '//velmar.qor/fill/color');
});

test('new content through a source ends the block\'s Ken Burns travel', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine, 1000, 1000);
  const block = graphicIn(engine, page, 'image');
  const kenBurns = engine.createAnimation('ken_burns');
  const fade = engine.createAnimation('fade');
  engine.setInAnimation(block, kenBurns);
  engine.setOutAnimation(block, fade);
  engine.addLocalAssetSource('photos', []);

  await assert.rejects(engine.applyAssetSourceAssetToBlock('photos', { id: 'a' }, block), { message: /'uri' not found/ });
  assert.equal(engine.getInAnimation(block), kenBurns);
  await engine.applyAssetSourceAssetToBlock('photos', { id: 'b', meta: { uri: 'file:///missing/b.png' } }, block);
  assert.ok(!engine.isValid(engine.getInAnimation(block)));
  assert.equal(engine.getOutAnimation(block), fade);

  // A Ken Burns animation that the application itself makes stays.
  await engine.applyAssetSourceAssetToBlock('velmar.animations', { id: 'out/ken_burns', meta: { type: 'ken_burns', mode: 'out' } }, block);
  assert.equal(engine.getType(engine.getOutAnimation(block)), '//velmar.qor/animation/ken_burns');
});

test('a blocks document asset is fitted into the page, a scene document replaces the scene', async (t) => {
  const { pump } = require('../../../index.js');
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine, 1080, 1080);
  const wide = engine.create('graphic');
  engine.setShape(wide, engine.createShape('rect'));
  engine.setFill(wide, engine.createFill('color'));
  engine.setWidth(wide, 2000);
  engine.setHeight(wide, 1000);
  engine.appendChild(page, wide);
  engine.update();
  const document = async (text) => {
    const uri = engine.createBuffer();
    engine.setBufferData(uri, 0, Buffer.from(text, 'utf8'));
    return uri;
  };

  const blocksUri = await document(await engine.saveBlocksToString([wide]));
  const block = await pump(engine, engine.defaultApplyAsset(
    { id: 'wide', meta: { mimeType: 'application/qor-blocks-string', uri: blocksUri } }));
  assert.notEqual(block, wide);
  assert.equal(engine.getParent(block), page);
  near(engine.getWidth(block), 664.615, 'width');
  near(engine.getHeight(block), 332.308, 'height');
  const x = engine.getPositionX(block);
  assert.ok(x >= 207.69 - 86.4 && x < 207.69 + 85.8, `x ${x}`);
  assert.deepEqual(engine.findAllSelected(), [block]);
  assert.equal(engine.getEditMode(), 'Transform');

  const sceneUri = await document(await engine.saveSceneToString(engine.getParent(page)));
  const loaded = await pump(engine, engine.defaultApplyAsset(
    { id: 'doc', meta: { mimeType: 'application/qor-scene-string', uri: sceneUri } }));
  assert.equal(engine.getType(loaded), '//velmar.qor/scene');
});

test('one undo takes back an application, one redo brings it back', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine, 1000, 1000);
  engine.addUndoStep();
  engine.update();
  const block = await engine.defaultApplyAsset({
    id: 'photo', meta: { uri: 'file:///missing/photo.png', mimeType: 'image/png', width: '10', height: '5' },
  });
  engine.update();
  assert.deepEqual(engine.getChildren(page), [block]);
  engine.undo();
  engine.update();
  assert.deepEqual(engine.getChildren(page), [], 'the scene before the application');
  engine.redo();
  engine.update();
  assert.deepEqual(engine.getChildren(page), [block], 'the block comes back under its id');
});
