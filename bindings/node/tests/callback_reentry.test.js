// Every JavaScript function the engine calls may call the methods of its
// engine, dispose() among them, also while engine code waits below it for
// the function to return (a synchronous URI resolver runs inside update(), a
// host source's getSupportedMimeTypes inside the method that asks). The
// engine finishes the call it is in and goes once control is back in it:
// the process lives, methods called after dispose() throw, and every
// promise and callback of the engine's work is answered exactly once.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod } = require('./support.js');
const { pageWithGraphic, pageOfSize } = require('./blocks_support.js');
const { timedPage } = require('./media_engine.js');
const { encodePng } = require('./image_files.js');

const DISPOSED = 'Engine has been disposed';
const PNG = encodePng(2, 2, () => [255, 0, 0, 255]);

// The outcome of the engine's work that the test waits for: promises and
// Node-style callbacks, each answered how many times.
function answers() {
  const counts = new Map();
  const note = (name) => counts.set(name, (counts.get(name) || 0) + 1);
  return {
    counts,
    promise(name, promise) {
      counts.set(name, 0);
      promise.then(() => note(name), () => note(name));
    },
    callback(name) {
      counts.set(name, 0);
      return () => note(name);
    },
    allAnswered: () => [...counts.values()].every((count) => count > 0),
  };
}

// An image fill of `uri` on a page, and the PNG export of that page.
function imageExport(engine, uri, expected) {
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  const { page } = pageWithGraphic(engine, [8, 8], 'rect', [0, 0, 8, 8], fill);
  expected.promise('exportToBuffer', engine.exportToBuffer(page, 'image/png'));
}

function redPicture(engine) {
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(PNG));
  return uri;
}

// A host asset source whose function `key` calls `hook` first; the others
// answer at once.
function hostSource(engine, key, hook) {
  const asset = { id: 'a', label: 'A', meta: {} };
  const functions = {
    findAssets: (query, handler) => handler(null, { assets: [asset], currentPage: 0, total: 1, nextPage: -1 }),
    fetchAsset: (id, query, handler) => handler(null, asset),
    getGroups: (handler) => handler(null, ['g']),
    getSupportedMimeTypes: () => ['image/png'],
    applyAsset: (found, handler) => handler(null, 0),
    applyAssetToBlock: (found, block, handler) => handler(null),
    applyAssetProperty: (found, property, handler) => handler(null),
    addAsset: () => {},
    removeAsset: () => {},
  };
  const plain = functions[key];
  engine.addAssetSource({ id: 'h', ...functions, [key]: (...args) => { hook(); return plain(...args); } });
  return asset;
}

// What each row's callback is and what makes the engine call it. `start`
// installs `hook` so that it runs inside the callback, sets the engine to
// work and notes the work's answers; the hook runs once per engine.
const rows = [
  ['synchronous URI resolver, inside update()', (engine, hook, expected) => {
    const picture = redPicture(engine);
    engine.setURIResolver((uri) => { hook(); return uri === 'pictures/red' ? picture : uri; });
    imageExport(engine, 'pictures/red', expected);
  }],
  ['asynchronous URI resolver', (engine, hook, expected) => {
    const picture = redPicture(engine);
    engine.setURIResolverAsync((uri, done) => { hook(); done(uri === 'pictures/red' ? picture : uri); });
    imageExport(engine, 'pictures/red', expected);
  }],
  ['asynchronous URI resolver answering later', (engine, hook, expected) => {
    const picture = redPicture(engine);
    engine.setURIResolverAsync((uri, done) => setTimeout(() => { done(uri === 'pictures/red' ? picture : uri); hook(); }, 1));
    imageExport(engine, 'pictures/red', expected);
  }],
  ['subscribe', (engine, hook) => {
    const { page } = pageOfSize(engine, [8, 8]);
    engine.subscribe([], hook);
    engine.setWidth(page, 9);
  }],
  ['subscribeToBlockState', (engine, hook) => {
    const { page } = pageOfSize(engine, [8, 8]);
    engine.subscribeToBlockState([], hook);
    engine.setState(page, { type: 'Pending', progress: 0.5 });
  }],
  ['subscribeToSettings', (engine, hook) => {
    engine.subscribeToSettings(hook);
    engine.setSettingBool('grid/enabled', true);
  }],
  ['subscribeToZoomLevel', (engine, hook) => {
    const scene = engine.createScene();
    engine.update();
    engine.subscribeToZoomLevel(hook);
    engine.setZoomLevel(scene, 3);
  }],
  ['subscribeToActiveSceneChange', (engine, hook) => {
    engine.subscribeToActiveSceneChange(hook);
    engine.createScene();
  }],
  ['subscribeToRoleChange', (engine, hook) => {
    engine.subscribeToRoleChange(hook);
    engine.setRole('Adopter');
  }],
  ['subscribeToEditorState', (engine, hook) => {
    pageOfSize(engine, [8, 8]);
    engine.subscribeToEditorState(hook);
    engine.setEditMode('Crop');
  }],
  ['subscribeToSelectionChange', (engine, hook) => {
    const { page } = pageOfSize(engine, [8, 8]);
    engine.subscribeToSelectionChange(hook);
    engine.select(page);
  }],
  ['subscribeToHistoryWithKind', (engine, hook) => {
    engine.subscribeToHistoryWithKind(hook);
    engine.setActiveHistory(engine.getActiveHistory());
  }],
  ['subscribeToAssetSourceAdded', (engine, hook) => {
    engine.subscribeToAssetSourceAdded(hook);
    engine.addLocalAssetSource('s', []);
  }],
  ['subscribeToAssetSourceRemoved', (engine, hook) => {
    engine.addLocalAssetSource('s', []);
    engine.subscribeToAssetSourceRemoved(hook);
    engine.removeAssetSource('s');
  }],
  ['subscribeToAssetSourceUpdated', (engine, hook) => {
    engine.addLocalAssetSource('s', []);
    engine.subscribeToAssetSourceUpdated(hook);
    engine.assetSourceContentsChanged('s');
  }],
  // The progress callback of a long export, the result callback of a short one.
  ...[['exportVideoToBuffer', 'video/mp4', 2], ['exportAudioToBuffer', 'audio/wav', 30]].flatMap(([method, mime, long]) => [
    [`${method} progress`, (engine, hook, expected) => {
      const page = timedPage(engine, [16, 16], long);
      engine[method](page, 0, long, mime, hook, expected.callback(method), {});
    }],
    [`${method} result`, (engine, hook, expected) => {
      const page = timedPage(engine, [16, 16], 0.2);
      const result = expected.callback(method);
      engine[method](page, 0, 0.2, mime, () => {}, () => { result(); hook(); }, {});
    }],
  ]),
  ['generateVideoThumbnailSequence', (engine, hook) => {
    const page = timedPage(engine, [16, 16], 2);
    engine.generateVideoThumbnailSequence(page, 8, 0, 2, 4, hook);
  }],
  ...[
    ['findAssets', (engine) => engine.findAssetSourceAssets('h', {})],
    ['fetchAsset', (engine) => engine.fetchAssetSourceAsset('h', 'a')],
    ['getGroups', (engine) => engine.getAssetSourceGroups('h')],
    ['getSupportedMimeTypes', (engine) => engine.getAssetSourceSupportedMimeTypes('h')],
    ['applyAsset', (engine, asset) => engine.applyAssetSourceAsset('h', asset)],
    ['applyAssetToBlock', (engine, asset) =>
      engine.applyAssetSourceAssetToBlock('h', asset, pageOfSize(engine, [8, 8]).page)],
    ['applyAssetProperty', (engine, asset) =>
      engine.applyAssetSourceProperty('h', asset, { property: 'p', type: 'Float', value: 1 })],
    ['addAsset', (engine) => engine.addAssetToSource('h', { id: 'b' })],
    ['removeAsset', (engine) => engine.removeAssetFromSource('h', 'a')],
  ].map(([key, ask]) => [`host asset source ${key}`, (engine, hook, expected) => {
    const asset = hostSource(engine, key, hook);
    const answer = ask(engine, asset);
    if (answer instanceof Promise) expected.promise(key, answer);
  }]),
];

// What the hook does inside the callback: other methods, then (when
// `disposes`) dispose() and the methods after it.
function makeHook(engine, disposes) {
  const seen = { calls: 0 };
  const hook = () => {
    seen.calls += 1;
    if (seen.calls > 1) return;
    seen.found = Array.isArray(engine.findAll());
    seen.updated = typeof engine.update();
    if (!disposes) return;
    seen.disposed = engine.dispose();
    assert.throws(() => engine.findAll(), { message: DISPOSED });
    seen.threwAfter = true;
    seen.updateAfter = engine.update();
    seen.disposedAgain = engine.dispose();
  };
  return { seen, hook };
}

for (const disposes of [false, true]) {
  for (const [kind, start] of rows) {
    const action = disposes ? 'disposes of the engine' : 'calls other methods';
    test(`a ${kind} callback that ${action}`, async () => {
      const engine = mod.createEngine('', 'cpu');
      const { seen, hook } = makeHook(engine, disposes);
      const expected = answers();
      start(engine, hook, expected);
      for (const begin = Date.now(); Date.now() - begin < 30000;) {
        if (seen.calls > 0 && expected.allAnswered()) break;
        engine.update();
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
      assert.ok(seen.calls > 0, 'the engine called the callback');
      assert.equal(seen.found, true, 'findAll() inside the callback');
      assert.equal(seen.updated, 'boolean', 'update() inside the callback');
      if (disposes) {
        assert.deepEqual([seen.disposed, seen.threwAfter, seen.updateAfter, seen.disposedAgain],
          [undefined, true, false, undefined]);
        assert.throws(() => engine.findAll(), { message: DISPOSED });
      } else {
        assert.ok(Array.isArray(engine.findAll()), 'the engine still works');
        engine.dispose();
      }
      // Whatever was still outstanding is answered at the dispose.
      for (const begin = Date.now(); !expected.allAnswered() && Date.now() - begin < 5000;) {
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
      for (const [name, count] of expected.counts) assert.equal(count, 1, `${name} answered once`);
    });
  }
}
