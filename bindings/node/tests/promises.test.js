// Promise-returning methods settle on the JavaScript thread in a later turn
// of the event loop, never during the call, and never need the engine object.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { mod, cpuEngine, nextTurn, track } = require('./support.js');

test('a result the engine reports during the call still settles later', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const cases = [
    ['save', () => engine.saveSceneToString(scene), 'value'],
    ['load error', () => engine.loadSceneFromString('no scene'), 'error'],
    ['unparsable URL', () => engine.loadSceneFromURL('http://exa mple.com/\u00e9'), 'error'],
  ];
  for (const [label, call, outcome] of cases) {
    const promise = call();
    assert.ok(promise instanceof Promise, label);
    const state = track(promise);
    await Promise.resolve();
    await Promise.resolve();
    assert.equal(state.settled, false, `${label}: settled within the turn of the call`);
    await nextTurn();
    await nextTurn();
    assert.equal(state.settled, true, label);
    if (outcome === 'value') assert.equal(typeof state.value, 'string', label);
    else assert.ok(state.error instanceof Error && state.error.message.endsWith('\n'), label);
  }
});

test('a promise whose result is queued settles even when the engine is disposed at once', async () => {
  const engine = mod.createEngine('', 'cpu');
  const scene = engine.createScene();
  const saved = engine.saveSceneToString(scene);
  const failed = engine.loadSceneFromString('no scene');
  engine.dispose();
  assert.equal(typeof (await saved), 'string');
  await assert.rejects(failed, (error) => error.message.endsWith('\n'));
});

test('two calls back to back settle separately', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  // Each promise carries the result of its own call: the scene as it was
  // when that call was made.
  const bareChildren = engine.getChildren(scene).length;
  const bare = engine.saveSceneToString(scene);
  engine.appendChild(scene, engine.create('page'));
  const withPage = engine.saveSceneToString(scene);
  const [bareText, pageText] = await Promise.all([bare, withPage]);
  assert.equal(typeof bareText, 'string');
  assert.equal(typeof pageText, 'string');
  assert.notEqual(bareText, pageText);
  // A success and a failure queued together keep their own outcome.
  const [loaded, refused] = await Promise.allSettled([
    engine.loadSceneFromString(pageText),
    engine.loadSceneFromString('no scene'),
  ]);
  assert.equal(loaded.status, 'fulfilled');
  assert.equal(typeof loaded.value, 'number');
  assert.equal(refused.status, 'rejected');
  assert.ok(refused.reason instanceof Error && refused.reason.message.endsWith('\n'));
  // A loaded scene replaces the previous one and keeps the document's ids, so
  // two loads of one document may answer with the same id.
  assert.equal(engine.getChildren(loaded.value).length, bareChildren + 1);
  assert.equal(await engine.loadSceneFromString(bareText), loaded.value);
  assert.equal(engine.getChildren(loaded.value).length, bareChildren);
});

test('a load still waiting for its document is rejected when the engine is disposed', async (t) => {
  // A server that never answers keeps the request outstanding.
  const server = http.createServer(() => {});
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => { server.closeAllConnections(); server.close(); });
  const engine = mod.createEngine('', 'cpu');
  const pending = engine.loadSceneFromURL(`http://127.0.0.1:${server.address().port}/scene.json`);
  const state = track(pending);
  for (let i = 0; i < 3; i++) {
    engine.update();
    await nextTurn();
  }
  assert.equal(state.settled, false);
  engine.dispose();
  await assert.rejects(pending, { name: 'Error', message: 'Engine has been disposed' });
});

// Updates until every promise of `states` has settled.
async function updateUntilSettled(engine, states) {
  for (let i = 0; i < 200 && !states.every((state) => state.settled); i++) {
    engine.update();
    await nextTurn();
  }
}

test('loads of files that are missing, made in one turn, each reject with their own file', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-missing-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const doors = ['loadSceneFromURL', 'loadSceneFromArchiveURL', 'createSceneFromImage', 'createSceneFromVideo',
    'loadBlocksFromURL', 'loadBlocksFromArchiveURL', 'applyTemplateFromURL'];
  for (const door of doors) {
    const engine = cpuEngine(t);
    engine.setSettingString('web/localFileDirectories', dir);
    engine.createScene();
    // The door twice, then a scene load behind them.
    const calls = [[door, 'one'], [door, 'two'], ['loadSceneFromURL', 'three']];
    const states = calls.map(([name, file]) => track(engine[name](`file://${dir}/${file}`)));
    await updateUntilSettled(engine, states);
    for (const [i, state] of states.entries()) {
      const [name, file] = calls[i];
      assert.equal(state.settled, true, `${door}: ${name} of ${file} unanswered`);
      assert.ok(state.error instanceof Error, `${door}: ${name} of ${file} resolved`);
      assert.ok(state.error.message.includes(`${dir}/${file}`), `${door}: ${name}: ${state.error.message}`);
    }
  }
});

test('scene loads made in one turn replace the scene in the order they were made', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-scenes-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const source = cpuEngine(t);
  const scene = source.createScene();
  const page = source.create('page');
  source.appendChild(scene, page);
  for (let graphics = 0; graphics < 3; graphics++) {
    fs.writeFileSync(path.join(dir, `${graphics}.scene`), await source.saveSceneToString(scene));
    source.appendChild(page, source.create('graphic'));
  }
  const engine = cpuEngine(t);
  engine.setSettingString('web/localFileDirectories', dir);
  for (const order of [[0, 2, 1], [2, 1, 0], [1, 0, 2]]) {
    const states = order.map((graphics) => track(engine.loadSceneFromURL(`file://${dir}/${graphics}.scene`)));
    await updateUntilSettled(engine, states);
    for (const state of states) assert.equal(typeof state.value, 'number', state.error?.message);
    assert.equal(engine.findByType('graphic').length, order.at(-1), `loaded in the order ${order}`);
  }
  // A load still waiting for its document when another scene loads is
  // rejected, saying why.
  const server = http.createServer(() => {});
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => { server.closeAllConnections(); server.close(); });
  const slow = `http://127.0.0.1:${server.address().port}/slow.scene`;
  const states = [track(engine.loadSceneFromURL(slow)), track(engine.loadSceneFromURL(`file://${dir}/1.scene`))];
  await updateUntilSettled(engine, states);
  assert.equal(states[0].error?.message, `[another scene was loaded] Could not load scene from ${slow}.\n`);
  assert.equal(typeof states[1].value, 'number');
  assert.equal(engine.findByType('graphic').length, 1);
});

test('a promise method whose arguments are refused throws at once and leaves no promise behind', async (t) => {
  const engine = cpuEngine(t);
  const rejections = [];
  const onRejection = (reason) => rejections.push(reason);
  process.on('unhandledRejection', onRejection);
  t.after(() => process.off('unhandledRejection', onRejection));
  const calls = [
    ['loadSceneFromString', [7]], ['loadSceneFromURL', [{}]], ['saveSceneToString', ['scene']],
    ['applyTemplateFromString', [null]], ['loadBlocksFromString', [1]], ['saveBlocksToString', ['x']],
    ['exportToBuffer', ['block', 'image/png']], ['getFontMetrics', [3]],
    ['addImageFileURIToSourceSet', [1, 'fill/image/sourceSet']],
  ];
  for (const [name, args] of calls) {
    let returned;
    assert.throws(() => { returned = engine[name](...args); }, { name: 'TypeError' }, name);
    assert.equal(returned, undefined, name);
  }
  await nextTurn();
  await nextTurn();
  assert.deepEqual(rejections, []);
});

// Runs `body` (the text of an async function of `mod`) in a child process
// and returns its exit status and what it wrote.
function inChild(body) {
  const script = `
    const mod = require(${JSON.stringify(require.resolve('../../../index.js'))});
    (${body})(mod).then((out) => process.stdout.write(JSON.stringify(out)));
  `;
  return spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 120000 });
}

test('a document whose hierarchy names a block it does not hold rejects with the document error; the process ends well', () => {
  const result = inChild(`async (mod) => {
    const engine = mod.createEngine('', 'cpu');
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    const decode = (text) => JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
    const encode = (doc) => 'QOR1' + Buffer.from(JSON.stringify(doc)).toString('base64');
    const sceneDoc = decode(await engine.saveSceneToString(scene));
    sceneDoc.hierarchy.children.push({ key: 999999, value: [] });
    const blocksDoc = decode(await engine.saveBlocksToString([page]));
    blocksDoc.designElements.hierarchies[0].children.push({ key: 999999, value: [] });
    const outcome = async (call) => {
      let promise;
      try { promise = call(); } catch (error) { return 'threw: ' + error.message; }
      if (!(promise instanceof Promise)) return 'no promise';
      return promise.then((value) => 'resolved: ' + value, (error) => 'rejected: ' + error.message);
    };
    const out = {
      scene: await outcome(() => engine.loadSceneFromString(encode(sceneDoc))),
      blocks: await outcome(() => engine.loadBlocksFromString(encode(blocksDoc))),
      kept: engine.getChildren(scene).includes(page),
    };
    // Disposed with such a load just made: nothing is left to reject unheard.
    const late = engine.loadSceneFromString(encode(sceneDoc));
    engine.dispose();
    out.late = await outcome(() => late);
    return out;
  }`);
  assert.equal(result.status, 0, result.stderr);
  assert.deepEqual(JSON.parse(result.stdout), {
    scene: 'rejected: [the hierarchy names the unknown block 999999] Received scene input is not a valid serialization.\n',
    blocks: 'rejected: [the hierarchy names the unknown block 999999] Received blocks input is not a valid serialization.\n',
    kept: true,
    late: 'rejected: [the hierarchy names the unknown block 999999] Received scene input is not a valid serialization.\n',
  });
});
