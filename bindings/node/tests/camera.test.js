// The camera methods from JavaScript: zoom level, auto-fit, the mouse wheel,
// zoom to block (queued and animated) and camera clamping.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine, nextTurn, track, waitFor } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber } = require('./blocks_support.js');

function graphicOn(engine, page, width, height) {
  const block = engine.create('graphic');
  engine.appendChild(page, block);
  engine.setWidth(block, width);
  engine.setHeight(block, height);
  return block;
}

test('zoom levels and auto-fit follow the view', (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine, 0);
  const graphic = graphicOn(engine, page, 200, 100);
  // The default view is 1 x 1 pixel: fitting 100 units of height gives 0.01.
  engine.enableZoomAutoFit(graphic, 'Vertical');
  engine.update();
  assert.ok(Math.abs(engine.getZoomLevel(scene) - 0.01) < 1e-6);
  assert.equal(engine.isZoomAutoFitEnabled(scene), true);
  // A zoom of 0 or less is refused (a saved scene would not load), and
  // changes nothing; a zoom taken switches the auto-fit off.
  for (const [level, shown] of [[-2, '-2'], [0, '0'], [-0, '-0']]) {
    throwsEngineError(() => engine.setZoomLevel(scene, level),
      `The value ${shown} of camera/zoomLevel is out of range: it must be above 0 and at most 3.4028235e+38.`);
  }
  assert.equal(engine.isZoomAutoFitEnabled(scene), true);
  engine.setZoomLevel(scene, 2);
  assert.equal(engine.getZoomLevel(scene), 2);
  assert.equal(engine.isZoomAutoFitEnabled(graphic), false);
  throwsEngineError(() => engine.disableZoomAutoFit(graphic), 'This block does not have zoom auto-fit enabled.');
  throwsEngineError(() => engine.setZoomLevel(scene, NaN), '[camera/zoomLevel] The value nan must be a finite number.');
  // The reference said that a negative level gives 0.
  const reference = fs.readFileSync(path.join(__dirname, '..', '..', '..', 'docs', 'api.md'), 'utf8');
  const line = reference.split('\n').find((row) => row.startsWith('- `setZoomLevel('));
  assert.ok(line.includes('a level of 0 or less, or one that is not finite, is refused') && !line.includes('give 0'), line);
  throwsEngineError(() => engine.enableZoomAutoFit(graphic, 'Vertical', NaN), 'The padding values must be finite numbers.');
  throwsEngineError(() => engine.enableZoomAutoFit(graphic, 'Vertical', 1e39), refusedNumber(1e39, 'paddingLeft'));
  assert.throws(() => engine.setZoomLevel(scene, '2'), { name: 'TypeError', message: 'Block ID and zoom level expected' });
  assert.throws(() => engine.enableZoomAutoFit(graphic), { name: 'TypeError', message: 'Block ID and axis expected' });
});

test('the mouse wheel scrolls the root camera', (t) => {
  const engine = cpuEngine(t);
  sceneWithPage(engine, 0);
  engine.update();
  assert.equal(engine.mouseWheel(0, 0), false);
  assert.equal(engine.mouseWheel(10, 0), true);
  assert.equal(engine.mouseWheel(0, 5, 1, 'x'), true);
  assert.throws(() => engine.mouseWheel(1), { name: 'TypeError', message: 'Delta X and Delta Y expected' });
});

// A wheel's deltas move the camera only to where a saved scene can hold it:
// deltas that are no finite floats are refused as they were passed, and a
// pan that would take the camera beyond the floats leaves it where it is (it
// then held an endless position, and the scene did not save).
test('the mouse wheel never takes the camera where a saved scene cannot hold it', async (t) => {
  const engine = cpuEngine(t);
  const { scene } = sceneWithPage(engine, 1);
  engine.update();
  const [camera] = engine.findByType('camera');
  const at = () => [engine.getPositionX(camera), engine.getPositionY(camera)];
  const start = at();
  for (const [deltas, refusal] of [[[NaN, 1], refusedNumber(NaN, 'deltaX')], [[1, NaN], refusedNumber(NaN, 'deltaY')],
    [[Infinity, 0], refusedNumber(Infinity, 'deltaX')], [[0, -Infinity], refusedNumber(-Infinity, 'deltaY')],
    [[1e39, 0], refusedNumber(1e39, 'deltaX')]]) {
    throwsEngineError(() => engine.mouseWheel(...deltas), refusal, `${deltas}`);
    engine.update();
    assert.deepEqual(at(), start, `${deltas}`);
  }
  for (let i = 0; i < 3; i++) {
    engine.mouseWheel(3e38, -3e38);
    engine.update();
  }
  const [x, y] = at();
  assert.ok(Number.isFinite(x) && Number.isFinite(y), `the camera at ${x}, ${y}`);
  assert.equal(engine.mouseWheel(3e38, -3e38), false, 'a pan beyond the floats is not used');
  const other = cpuEngine(t);
  await other.loadSceneFromString(await engine.saveSceneToString(scene));
  const [loaded] = other.findByType('camera');
  assert.deepEqual([other.getPositionX(loaded), other.getPositionY(loaded)], [x, y]);
});

test('zoomToBlock settles in a later update', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine, 0);
  const graphic = graphicOn(engine, page, 200, 100);
  engine.update();
  // A padding that is not finite is the engine's to refuse, through the
  // promise; one beyond the floats is refused before the engine is asked.
  await assert.rejects(engine.zoomToBlock(graphic, NaN),
    { code: 'EDITOR.PADDING_NOT_FINITE', message: 'The padding values must be finite numbers.\n' });
  assert.throws(() => engine.zoomToBlock(graphic, 1e39), { message: `${refusedNumber(1e39, 'paddingLeft')}\n` });
  let settled = false;
  const zoom = engine.zoomToBlock(graphic, 'ten').then(() => { settled = true; });
  await nextTurn();
  assert.equal(settled, false);
  engine.update();
  await zoom;
  assert.equal(settled, true);
  engine.immediateZoomToBlock(graphic);
  assert.throws(() => engine.immediateZoomToBlock(graphic, '10'), { name: 'TypeError', message: 'A number was expected' });
});

test('an animated zoom resolves once updates have spanned its duration', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine, 0);
  const graphic = graphicOn(engine, page, 200, 100);
  engine.update();
  let done = false;
  const first = engine.zoomToBlockWithAnimation(graphic, 0, 0, 0, 0, 0.05, 'Linear').then(() => { done = true; });
  const started = Date.now();
  engine.update();
  await nextTurn();
  assert.equal(done, false);
  await waitFor(() => {
    engine.update();
    return done;
  });
  await first;
  assert.ok(Date.now() - started >= 50);
  // A second animation ends the first one at once.
  let replaced = false;
  const long = engine.zoomToBlockWithAnimation(graphic, 0, 0, 0, 0, 60).then(() => { replaced = true; });
  const next = engine.zoomToBlockWithAnimation(graphic, 0, 0, 0, 0, 0);
  await long;
  assert.equal(replaced, true);
  engine.update();
  await next;
  assert.throws(() => engine.zoomToBlockWithAnimation(999999), /Block 999999 is unknown/);
});

// A first animation that has reached its target leaves the camera where a
// second one on the same block heads: the second still runs from there and
// settles, however many updates came between the two.
test('an animated zoom asked after a first one has ended settles', async (t) => {
  for (const [firstDuration, updatesBetween] of [[0, 0], [0, 1], [0, 2], [0, 3], [0.5, 1]]) {
    const engine = cpuEngine(t);
    const { scene, page } = sceneWithPage(engine, 0);
    const graphic = graphicOn(engine, page, 200, 100);
    engine.update();
    const first = track(engine.zoomToBlockWithAnimation(graphic, 0, 0, 0, 0, firstDuration, 'Linear'));
    for (let i = 0; i < updatesBetween; i++) engine.update();
    const zoom = engine.getZoomLevel(scene);
    const second = track(engine.zoomToBlockWithAnimation(graphic, 0, 0, 0, 0, 0.03, 'Linear'));
    await waitFor(() => {
      engine.update();
      return second.settled;
    });
    const which = `a first of ${firstDuration} s, ${updatesBetween} updates between`;
    assert.equal(first.settled, true, which);
    assert.deepEqual(second, { settled: true, value: undefined, error: undefined }, which);
    if (firstDuration === 0 && updatesBetween > 0) assert.equal(engine.getZoomLevel(scene), zoom, which);
  }
});

test('a pending zoom rejects when the engine is disposed', async () => {
  const { createEngine } = require('../../../index.js');
  const engine = createEngine('', 'cpu');
  const { page } = sceneWithPage(engine, 0);
  const graphic = graphicOn(engine, page, 200, 100);
  const pending = engine.zoomToBlock(graphic);
  engine.dispose();
  await assert.rejects(pending, { message: 'Engine has been disposed' });
});

test('camera clamping checks its requests as the engine words them', (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine, 0);
  engine.update();
  throwsEngineError(() => engine.unstable_enableCameraPositionClamping([]), 'Cannot clamp camera to an empty block list.');
  throwsEngineError(() => engine.unstable_enableCameraZoomClamping([]), 'Cannot clamp camera to blocks without a scene.');
  throwsEngineError(() => engine.unstable_enableCameraZoomClamping([page], 2, 1),
    'The minZoomLimit has to be smaller or equal to maxZoomLimit.');
  throwsEngineError(() => engine.unstable_enableCameraZoomClamping([page], -1, -1),
    'To enable camera zoom clamping, at least one of minZoomLimit or maxZoomLimit must be positive.');
  throwsEngineError(() => engine.unstable_enableCameraZoomClamping([page], 0.5, Infinity),
    'The zoom limits must be finite numbers.');
  throwsEngineError(() => engine.unstable_enableCameraZoomClamping([page], 0.5, 1e39), refusedNumber(1e39, 'maxZoomLimit'));
  // Position clamping keeps its paddings unchecked: the module refuses what
  // a saved scene could not hold.
  throwsEngineError(() => engine.unstable_enableCameraPositionClamping([page], NaN), refusedNumber(NaN, 'paddingLeft'));
  assert.throws(() => engine.unstable_enableCameraPositionClamping([page], '10'), { name: 'TypeError' });
  assert.throws(() => engine.unstable_enableCameraPositionClamping(page), (error) => !(error instanceof TypeError));
  engine.unstable_enableCameraZoomClamping([page], undefined, null);
  assert.equal(engine.unstable_isCameraZoomClampingEnabled(page), true);
  engine.unstable_enableCameraPositionClamping([page], 10, 10, 10, 10);
  assert.equal(engine.unstable_isCameraPositionClampingEnabled(scene), true);
  engine.update();
  engine.unstable_disableCameraPositionClamping(page);
  engine.unstable_disableCameraZoomClamping(scene);
  throwsEngineError(() => engine.unstable_disableCameraZoomClamping(scene), 'This block does not have camera zoom clamping enabled.');
});

test('setSceneMode takes the mode by name', (t) => {
  const engine = cpuEngine(t);
  const { scene } = sceneWithPage(engine, 0);
  engine.setSceneMode(scene, 'Video');
  assert.equal(engine.getSceneMode(scene), 'Video');
  assert.throws(() => engine.setSceneMode(scene), { name: 'TypeError', message: 'Scene ID and mode string expected' });
});

test('zoom and active-scene subscriptions call back after the update that changed them', async (t) => {
  const engine = cpuEngine(t);
  let zooms = 0;
  let scenes = 0;
  const zoomId = engine.subscribeToZoomLevel(() => { zooms += 1; });
  const sceneId = engine.subscribeToActiveSceneChange(() => { scenes += 1; });
  assert.notEqual(zoomId, sceneId);
  const { scene } = sceneWithPage(engine, 0);
  engine.update();
  await waitFor(() => scenes > 0);
  assert.ok(scenes > 0);
  const before = zooms;
  engine.setZoomLevel(scene, 3);
  engine.update();
  await waitFor(() => zooms > before);
  assert.ok(zooms > before);
  engine.unsubscribe(zoomId);
  assert.throws(() => engine.subscribeToZoomLevel(), { name: 'TypeError', message: 'Callback function expected' });
  assert.throws(() => engine.subscribeToActiveSceneChange(1), { name: 'TypeError', message: 'Callback function expected' });
});
