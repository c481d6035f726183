// Position, size, rotation, their modes, flip, bounding boxes, stacking
// order, alignment, distribution and groups from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

test('numeric setters narrow to single precision and getters widen exactly', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [block] = blocks;
  for (const [setter, getter, value] of [
    ['setPositionX', 'getPositionX', 0.1],
    ['setPositionY', 'getPositionY', -12.3],
    ['setWidth', 'getWidth', 33.3],
    ['setHeight', 'getHeight', 0.7],
    ['setRotation', 'getRotation', 0.3],
  ]) {
    assert.equal(engine[setter](block, value, 'extra'), undefined);
    assert.equal(engine[getter](block), Math.fround(value), `${getter} after ${setter}(${value})`);
  }
  assert.equal(Math.fround(0.1), 0.10000000149011612);
});

test('values beyond single precision reach the engine as infinities and are refused', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [block] = blocks;
  engine.setPositionX(block, 5);
  for (const value of [1e39, -1e39, NaN, Infinity]) {
    assert.throws(() => engine.setPositionX(block, value), (e) => !(e instanceof TypeError) && /finite/.test(e.message));
  }
  assert.equal(engine.getPositionX(block), 5);
});

test('position and size modes travel as names', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [block] = blocks;
  const pairs = [
    ['setPositionXMode', 'getPositionXMode'],
    ['setPositionYMode', 'getPositionYMode'],
    ['setWidthMode', 'getWidthMode'],
    ['setHeightMode', 'getHeightMode'],
  ];
  for (const [setter, getter] of pairs) {
    assert.equal(engine[getter](block), 'Absolute', getter);
    for (const mode of ['Percent', 'Absolute']) {
      assert.equal(engine[setter](block, mode), undefined);
      assert.equal(engine[getter](block), mode, `${getter} after ${setter}(${mode})`);
    }
  }
  engine.setWidthMode(block, 'Auto');
  assert.equal(engine.getWidthMode(block), 'Auto');
});

test('an unknown mode name is refused and the mode stays', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [block] = blocks;
  // Names are compared exactly.
  for (const [setter, getter, name] of [
    ['setWidthMode', 'getWidthMode', 'auto'],
    ['setHeightMode', 'getHeightMode', 'Unknown'],
    ['setPositionYMode', 'getPositionYMode', 'percent'],
  ]) {
    engine[setter](block, 'Percent');
    throwsEngineError(() => engine[setter](block, name), "Invalid enum value, expected one of: ['Absolute', 'Percent', 'Auto']");
    assert.equal(engine[getter](block), 'Percent', `${setter}(${name})`);
  }
});

test('getFlip reports both axes and the setters flip one axis each', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [block] = blocks;
  const flip = engine.getFlip(block);
  assert.deepEqual(Object.keys(flip), ['horizontal', 'vertical']);
  assert.deepEqual(flip, { horizontal: false, vertical: false });
  engine.setFlipHorizontal(block, true);
  assert.deepEqual(engine.getFlip(block), { horizontal: true, vertical: false });
  // Setting the current state again changes nothing.
  engine.setFlipHorizontal(block, true);
  assert.deepEqual(engine.getFlip(block), { horizontal: true, vertical: false });
  engine.setFlipVertical(block, true);
  engine.setFlipHorizontal(block, false);
  assert.deepEqual(engine.getFlip(block), { horizontal: false, vertical: true });
  const fill = engine.createFill('color');
  throwsEngineError(() => engine.getFlip(fill), 'Object of type //velmar.qor/fill/color cannot be flipped.');
});

test('the world bounding box encloses the rotated frame', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = sceneWithPage(engine, 2);
  const [block] = blocks;
  engine.setPositionX(block, 10);
  engine.setPositionY(block, 20);
  // Relative to the page, wherever the scene placed it.
  const pageX = engine.getGlobalBoundingBoxX(page);
  const pageY = engine.getGlobalBoundingBoxY(page);
  assert.equal(engine.getGlobalBoundingBoxWidth(page), 800);
  assert.equal(engine.getGlobalBoundingBoxHeight(page), 600);
  assert.equal(engine.getGlobalBoundingBoxX(block) - pageX, 10);
  assert.equal(engine.getGlobalBoundingBoxY(block) - pageY, 20);
  assert.equal(engine.getGlobalBoundingBoxWidth(block), 100);
  assert.equal(engine.getGlobalBoundingBoxHeight(block), 100);
  engine.setRotation(block, Math.PI / 4);
  const width = engine.getGlobalBoundingBoxWidth(block);
  assert.ok(Math.abs(width - 100 * Math.SQRT2) < 1e-3, `rotated width ${width}`);
  assert.ok(engine.getGlobalBoundingBoxX(block) - pageX < 10);
  // Attachment is checked before the kind of block: a fill of its own is
  // refused as detached, not as a block without a frame.
  const fill = engine.createFill('color');
  throwsEngineError(() => engine.getGlobalBoundingBoxX(fill), `Block ${fill} is not attached to a scene.`);
});

test('getScreenSpaceBoundingBoxXYWH returns x, y, width and height in that order', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = sceneWithPage(engine, 2);
  const box = engine.getScreenSpaceBoundingBoxXYWH(blocks);
  assert.deepEqual(Object.keys(box), ['x', 'y', 'width', 'height']);
  for (const value of Object.values(box)) assert.equal(typeof value, 'number');
  // The two blocks side by side are 250 wide and 100 high in the scene; the
  // screen box keeps their proportions.
  assert.ok(box.width > 0 && Math.abs(box.width / box.height - 2.5) < 1e-3, JSON.stringify(box));
  assert.deepEqual(engine.getScreenSpaceBoundingBoxXYWH([]), {
    x: Infinity, y: Infinity, width: -Infinity, height: -Infinity,
  });
  throwsEngineError(() => engine.getScreenSpaceBoundingBoxXYWH([page, 987654]), 'Block 987654 is unknown.');
});

test('stacking moves reorder the siblings', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = sceneWithPage(engine, 3);
  const [a, b, c] = blocks;
  const cases = [
    ['bringToFront', a, [b, c, a]],
    ['sendToBack', a, [a, b, c]],
    ['bringForward', a, [b, a, c]],
    ['sendBackward', c, [b, c, a]],
  ];
  for (const [method, block, order] of cases) {
    assert.equal(engine[method](block), undefined);
    assert.deepEqual(engine.getChildren(page), order, method);
  }
  const fill = engine.createFill('color');
  throwsEngineError(() => engine.bringToFront(fill), 'Object of type //velmar.qor/fill/color cannot be arranged.');
});

test('alignment moves the blocks and refuses an unknown name', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 3);
  engine.setPositionY(blocks[1], 40);
  assert.equal(engine.isAlignable(blocks), true);
  engine.alignVertically(blocks, 'Bottom');
  for (const block of blocks) assert.equal(engine.getPositionY(block), 40);
  engine.alignHorizontally(blocks, 'Center');
  for (const block of blocks) assert.equal(engine.getPositionX(block), 150);
  engine.setPositionX(blocks[2], 400);
  // center (lower case) is no alignment name: nothing moves.
  throwsEngineError(() => engine.alignHorizontally(blocks, 'center'),
    "Invalid enum value, expected one of: ['Left', 'Right', 'Center']");
  assert.deepEqual(blocks.map((block) => engine.getPositionX(block)), [150, 150, 400]);

  assert.equal(engine.isAlignable([]), false);
  throwsEngineError(() => engine.alignHorizontally([], 'Left'), 'Empty blocks cannot be aligned.');
});

test('distribution spaces three blocks evenly', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 3);
  engine.setPositionX(blocks[1], 120);
  assert.equal(engine.isDistributable(blocks), true);
  engine.distributeHorizontally(blocks);
  assert.deepEqual(blocks.map((b) => engine.getPositionX(b)), [0, 150, 300]);
  assert.equal(engine.isDistributable([blocks[0]]), false);
  throwsEngineError(() => engine.distributeVertically([blocks[0]]), 'A single block cannot be distributed.');
});

test('group and ungroup change the tree', (t) => {
  const engine = cpuEngine(t);
  const { page, blocks } = sceneWithPage(engine, 2);
  assert.equal(engine.isGroupable(blocks), true);
  const group = engine.group(blocks);
  assert.equal(typeof group, 'number');
  assert.equal(engine.getType(group), '//velmar.qor/group');
  assert.deepEqual(engine.getChildren(page), [group]);
  assert.deepEqual(engine.getChildren(group), blocks);
  // A group keeps Absolute positions only.
  throwsEngineError(() => engine.setPositionXMode(group, 'Auto'), 'Block is a group and can only have Absolute position mode.');
  assert.equal(engine.setPositionXMode(group, 'Absolute'), undefined);
  assert.equal(engine.ungroup(group), undefined);
  assert.equal(engine.isValid(group), false);
  assert.deepEqual(engine.getChildren(page), blocks);

  assert.equal(engine.isGroupable([]), false);
  throwsEngineError(() => engine.group([]), 'A group cannot be empty.');
  throwsEngineError(() => engine.isGroupable([blocks[0], 987654]), 'Block 987654 is unknown.');
});

// A scale multiplies every length of the block and of what it holds: a
// factor of 0 or less was taken (sizes went to 0 or below while strokes and
// shadows kept theirs), and a factor bounded by the frame alone took an
// empty page, or a stroke far wider than its block, beyond the floats,
// after which the scene no longer saved.
test('scale refuses factors of 0 or less, and factors that would take any of its lengths beyond the floats',
  async (t) => {
    const engine = cpuEngine(t);
    const { scene, page } = sceneWithPage(engine);
    const graphic = engine.create('graphic');
    engine.appendChild(page, graphic);
    engine.setShape(graphic, engine.createShape('rect'));
    engine.update();
    for (const factor of [0, -0, -1, -2]) {
      assert.throws(() => engine.scale(graphic, factor), (error) => !(error instanceof TypeError) &&
        error.message.includes('of the scale factor is out of range: it must be greater than 0.'), `${factor}`);
    }
    assert.equal(engine.getWidth(graphic), 100);
    const cases = [
      ['an empty page', () => { engine.setWidth(page, 0); engine.setHeight(page, 0); }, page, 1e37],
      ['a stroke far wider than its block', () => engine.setStrokeWidth(graphic, 1e37), graphic, 1e3],
      ['a shadow far from its block', () => engine.setDropShadowOffsetX(graphic, 1e37), graphic, 1e3],
      ['page margins far beyond the page', () => engine.setFloat(page, 'page/margin/x', 1e37), page, 1e3],
    ];
    for (const [label, prepare, block, factor] of cases) {
      prepare();
      engine.update();
      assert.throws(() => engine.scale(block, factor), /of the scale factor is out of range: it must be at most/, label);
      engine.update();
      await engine.saveSceneToString(scene);
    }
  });

// A content-aware resize of the scene block took the camera for content and
// scaled it with the pages, and took extreme sizes: the pages shrank to
// nothing, the camera went to an endless place, and the scene no longer
// saved. The camera stays; a factor that would take the content beyond the
// floats, or shrink it below them, is refused and changes nothing.
test('resizeContentAware keeps the camera and refuses sizes that would take the content beyond the floats',
  async (t) => {
    const engine = cpuEngine(t);
    for (const layout of ['Free', 'VerticalStack']) {
      const scene = engine.createScene(layout);
      const stack = engine.getChildren(scene).find((b) => engine.getType(b) === '//velmar.qor/stack');
      const page = engine.create('page');
      engine.appendChild(stack ?? scene, page);
      engine.setWidth(page, 800);
      engine.setHeight(page, 600);
      const camera = engine.getChildren(scene).find((b) => engine.getType(b) === '//velmar.qor/camera');
      engine.update();
      const cameraBefore = ['getPositionX', 'getPositionY', 'getWidth', 'getHeight'].map((g) => engine[g](camera));
      for (const round of [1, 2]) {
        for (const [width, height] of [[1e30, 1], [2 ** 31, 1], [0.5, 1], [1, 1e30]]) {
          const label = `${layout}, round ${round}: ${width} x ${height}`;
          try {
            engine.resizeContentAware([scene], width, height);
          } catch (error) {
            assert.ok(!(error instanceof TypeError), label);
            assert.match(error.message, /of the content's scale factor is out of range: it must be at (most|least)/, label);
          }
          engine.update();
          const cameraNow = ['getPositionX', 'getPositionY', 'getWidth', 'getHeight'].map((g) => engine[g](camera));
          assert.deepEqual(cameraNow, cameraBefore, label);
          for (const getter of ['getPositionX', 'getPositionY', 'getWidth', 'getHeight']) {
            assert.ok(Number.isFinite(engine[getter](page)), `${label}: ${getter}`);
          }
          assert.ok(engine.getWidth(page) > 0 && engine.getHeight(page) > 0, `${label}: the page keeps a size`);
        }
      }
      const text = await engine.saveSceneToString(scene);
      const other = cpuEngine(t);
      const loaded = await other.loadSceneFromString(text);
      assert.equal(other.findByType('page').length, 1, layout);
      assert.ok(Number.isFinite(other.getPositionY(other.findByType('page')[0])));
      await other.saveSceneToString(loaded);
    }
  });

test('a refused content-aware resize leaves the scene as it was', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page, blocks: [near, far] } = sceneWithPage(engine, 2);
  // The measuring moves the content out and back behind the background,
  // and gives a place in percent design units: both are undone.
  const background = engine.create('graphic');
  engine.setShape(background, engine.createShape('rect'));
  engine.setWidth(background, 800);
  engine.setHeight(background, 600);
  engine.appendChild(page, background);
  engine.setPositionYMode(near, 'Percent');
  engine.setPositionY(near, 0.25);
  const cases = [
    ['content far beyond the page, scaled up', () => engine.setPositionX(far, 1e37), [1e30, 1e30], /at most/],
    ['small content on a vast page, scaled down', () => {
      engine.setWidth(page, 1e30);
      engine.setWidth(near, 1e-3);
    }, [1e-6, 1], /at least/],
    ['a size beyond the floats', () => {}, [2e38, 600], /of the width is out of range: it must be at most/],
  ];
  const measures = () => [page, near, far].flatMap((b) => [engine.getPositionX(b), engine.getWidth(b)])
    .concat([engine.getPositionY(near), engine.getPositionYMode(near)]);
  for (const [label, prepare, [width, height], refusal] of cases) {
    prepare();
    engine.update();
    const saved = await engine.saveSceneToString(scene);
    const before = [engine.getChildren(page), measures()];
    assert.throws(() => engine.resizeContentAware([page], width, height), refusal, label);
    engine.update();
    assert.deepEqual([engine.getChildren(page), measures()], before, label);
    assert.ok(await engine.saveSceneToString(scene) === saved, `${label}: the saved scene is the same`);
  }
});
