// Asset sources whose operations are JavaScript functions: registration,
// the query they receive, how their answers and failures come back, and a
// round trip of an asset through find, apply and fetch.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, nextTurn, waitFor, track } = require('./support.js');

// Each call a host function received, with `this` and its arguments.
function recorder() {
  const calls = [];
  const fn = function record(...args) {
    calls.push({ self: this, args });
  };
  return { calls, fn };
}

test('addAssetSource checks its configuration object', (t) => {
  const engine = cpuEngine(t);
  const find = () => {};
  const cases = [
    [[], 'Asset source configuration object expected'],
    [['h'], 'Asset source configuration object expected'],
    [[null], 'Asset source configuration object expected'],
    [[{ id: 5, findAssets: find }], "Asset source 'id' is required"],
    [[{ findAssets: find }], "Asset source 'id' is required"],
    [[{ id: 'h' }], "Asset source 'findAssets' callback is required"],
    [[{ id: 'h', findAssets: 'find' }], "Asset source 'findAssets' callback is required"],
    [[{ id: 'h', findAssets: find, credits: { name: 3 } }], 'A string was expected'],
  ];
  for (const [args, message] of cases) {
    assert.throws(() => engine.addAssetSource(...args), { name: 'TypeError', message }, JSON.stringify(args));
  }
  const builtIn = ['velmar.animations', 'velmar.scene.colors'];
  assert.deepEqual(engine.findAllAssetSources(), builtIn);

  // Keys of another type are left out; credits take only a string url.
  engine.addAssetSource({ id: 'h', findAssets: find, fetchAsset: 5, credits: { name: 'N', url: 7 } });
  assert.deepEqual(engine.getAssetSourceCredits('h'), { name: 'N', url: '' });
  assert.deepEqual(engine.getAssetSourceLicense('h'), { name: '', url: '' });
  assert.throws(() => engine.addAssetSource({ id: 'h', findAssets: find }),
    { name: 'Error', message: 'AssetSource with id h already exists.\n' });
  engine.addAssetSource({ id: '', findAssets: find });
  assert.deepEqual(engine.findAllAssetSources(), ['', 'h', ...builtIn]);
});

test('a host findAssets gets the whole query in a later turn and answers once', async (t) => {
  const engine = cpuEngine(t);
  const { calls, fn } = recorder();
  engine.addAssetSource({ id: 'h', findAssets: fn });

  const pending = track(engine.findAssetSourceAssets('h', {}));
  assert.equal(calls.length, 0);  // never inside the engine call
  await waitFor(() => calls.length === 1);
  const [query, handler] = calls[0].args;
  assert.equal(calls[0].self, undefined);
  assert.deepEqual(query, {
    query: '', page: 0, perPage: 0, locale: '', sortKey: '', sortingOrder: 'None', sortActiveFirst: false,
    groups: [], excludeGroups: [], tags: [], filter: [],
  });
  assert.equal(handler.name, 'findAssetsResultCb');
  handler(null, { assets: [{ id: 'a', label: 'A', payload: 3 }, 1], currentPage: 1.7, total: -5, nextPage: '2' });
  await waitFor(() => pending.settled);
  assert.deepEqual(pending.value, {
    assets: [{ id: 'a', label: 'A', active: false, payload: {} }, { id: '', active: false, payload: {} }],
    currentPage: 1, total: -5, nextPage: -1,
  });

  // A second answer is ignored (with a warning), not delivered twice.
  handler(new Error('late'));

  const filtered = track(engine.findAssetSourceAssets('h', {
    sortingOrder: 'Ascending', groups: ['g'], filter: [{ property: 'id', equals: 'x' }],
  }));
  await waitFor(() => calls.length === 2);
  assert.equal(calls[1].args[0].sortingOrder, 'Ascending');
  assert.deepEqual(calls[1].args[0].groups, ['g']);
  assert.equal(calls[1].args[0].filter.length, 1);
  calls[1].args[1](null);
  await waitFor(() => filtered.settled);
  assert.deepEqual(filtered.value, { assets: [], currentPage: 0, total: 0, nextPage: -1 });
});

test('host answers that are errors, and host functions that throw, reject with their text', async (t) => {
  const engine = cpuEngine(t);
  let answer;
  engine.addAssetSource({ id: 'h', findAssets: (query, handler) => answer(handler) });
  const cases = [
    [(handler) => handler(42), 'callback error\n'],
    [(handler) => handler({ message: 'gone' }), 'gone\n'],
    [(handler) => handler('plain text'), 'plain text\n'],
    [() => { throw new Error('offline'); }, 'findAssets callback threw: offline\n'],
    [() => { throw 'text'; }, 'findAssets callback threw: \n'],  // eslint-disable-line no-throw-literal
  ];
  for (const [respond, message] of cases) {
    answer = respond;
    await assert.rejects(engine.findAssetSourceAssets('h', {}), { message });
  }
  // An empty error text is success.
  answer = (handler) => handler('', { total: 2 });
  assert.equal((await engine.findAssetSourceAssets('h', {})).total, 2);
  // An unreadable answer throws to the host's caller and leaves the request open.
  answer = (handler) => {
    assert.throws(() => handler(null, { assets: [null] }), TypeError);
    handler(null, { total: 3 });
  };
  assert.equal((await engine.findAssetSourceAssets('h', {})).total, 3);
  await assert.rejects(engine.findAssetSourceAssets('nope', {}), { message: 'AssetSource with id nope does not exist.\n' });
});

test('an asset keeps its payload, labels, tags and meta through find, apply and fetch', async (t) => {
  const engine = cpuEngine(t);
  const asset = {
    id: 'red', label: 'Red', locale: 'en', active: true, meta: { kind: 'color' }, groups: ['g'], tags: ['warm'],
    payload: {
      color: { colorSpace: 'sRGB', r: 1, g: 0, b: 0 },
      sourceSet: [{ uri: 'https://example.test/r.png', width: 4, height: 2 }],
      transformPreset: { type: 'FixedSize', width: 100, height: 50, designUnit: 'Millimeter' },
    },
  };
  const applied = [];
  engine.addAssetSource({
    id: 'h',
    findAssets: (query, handler) => handler(null, { assets: [asset], currentPage: 0, total: 1, nextPage: -1 }),
    fetchAsset: (id, query, handler) => handler(null, id === 'red' ? asset : null),
    applyAsset: (found, handler) => { applied.push(found); handler(null, 42); },
    applyAssetProperty: (found, property, handler) => { applied.push(property); handler(null); },
  });
  const page = await engine.findAssetSourceAssets('h', {});
  assert.deepEqual(page.assets[0], asset);
  assert.equal(await engine.applyAssetSourceAsset('h', page.assets[0]), 42);
  assert.deepEqual(applied[0], asset);
  assert.deepEqual(await engine.fetchAssetSourceAsset('h', 'red'), asset);
  assert.equal(await engine.fetchAssetSourceAsset('h', 'blue'), null);

  // A property as the engine writes it reads back as the same property.
  const property = { property: 'size', type: 'Float', value: 0.5, defaultValue: 0, min: -1, max: 1, step: 0.25 };
  await engine.applyAssetSourceProperty('h', asset, property);
  assert.deepEqual(applied[1], property);
  // An integer property's numbers are whole: a fraction is refused, not cut.
  await assert.rejects(async () => engine.applyAssetSourceProperty('h', asset, { property: 'n', type: 'int', value: 2.7 }),
    { message: 'The value 2.7 of value is out of range: it must be an integer from -2147483648 to 2147483647.\n',
      code: 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE' });
  assert.equal(applied.length, 2);
  await engine.applyAssetSourceProperty('h', asset, { property: 'n', type: 'int', value: 2 });
  assert.deepEqual(applied[2], { property: 'n', type: 'Int', value: 2, defaultValue: 0, min: -2147483648, max: 2147483647, step: 1 });
  await engine.applyAssetSourceProperty('h', asset, { property: 'c', type: 'color' });
  assert.deepEqual(applied[3], { property: 'c', type: 'String', value: '', defaultValue: '' });
});

test('applying through a host source reads the block id and passes errors on', async (t) => {
  const engine = cpuEngine(t);
  let answer;
  const seen = [];
  engine.addAssetSource({
    id: 'h',
    findAssets: () => {},
    applyAsset: (asset, handler) => answer(handler),
    applyAssetToBlock: (asset, block, handler) => { seen.push(block); handler(null, 'ignored'); },
  });
  for (const [value, block] of [[42, 42], [-1, 4294967295], [3.9, 3], [NaN, 0], ['7', 0], [undefined, 0]]) {
    answer = (handler) => handler(null, value);
    assert.equal(await engine.applyAssetSourceAsset('h', { id: 'a' }), block, String(value));
  }
  answer = () => { throw new Error('no'); };
  await assert.rejects(engine.applyAssetSourceAsset('h', { id: 'a' }), { message: 'applyAsset callback threw: no\n' });
  await engine.applyAssetSourceAssetToBlock('h', { id: 'a' }, 2147483648);
  assert.deepEqual(seen, [2147483648]);
  // Without its own function a property cannot be applied.
  await assert.rejects(engine.applyAssetSourceProperty('h', { id: 'a' }, { property: 'p' }),
    { message: 'This asset source does not support property modification.\n' });
});

test('host additions and removals answer once the host has run them', async (t) => {
  const engine = cpuEngine(t);
  const added = [];
  let fail = null;
  engine.addAssetSource({
    id: 'h',
    findAssets: () => {},
    addAsset: (definition) => {
      added.push(definition);
      if (fail) throw new Error(fail);
    },
    removeAsset: async (id) => {
      await nextTurn();
      if (id === 'missing') throw new Error('not there');
    },
  });
  engine.addAssetSource({ id: 'bare', findAssets: () => {} });
  const updated = [];
  engine.subscribeToAssetSourceUpdated((id) => updated.push(id));

  await engine.addAssetToSource('h', { id: 'a', groups: ['g1', 'g2'], meta: { k: 'v' }, label: { en: 'A' } });
  assert.deepEqual(added, [{ id: 'a', groups: ['g1', 'g2'], meta: { k: 'v' } }]);
  fail = 'disk full';
  await assert.rejects(engine.addAssetToSource('h', { id: 'b' }), { message: 'addAsset callback threw: disk full\n' });
  await engine.removeAssetFromSource('h', 'a');
  await assert.rejects(engine.removeAssetFromSource('h', 'missing'),
    { message: 'removeAsset callback threw: not there\n' });
  await assert.rejects(engine.addAssetToSource('bare', { id: 'x' }),
    { message: 'Assets cannot be added to this asset source: bare.\n' });
  await assert.rejects(engine.removeAssetFromSource('bare', 'x'),
    { message: 'Assets cannot be removed from this asset source: bare.\n' });

  // Only the two changes that succeeded are announced, once per source.
  engine.update();
  await waitFor(() => updated.length > 0);
  assert.deepEqual(updated, ['h']);
});

test('groups and MIME types of a host source', async (t) => {
  const engine = cpuEngine(t);
  let mimeTypes = () => ['image/png', 'image/png'];
  engine.addAssetSource({
    id: 'h',
    findAssets: () => {},
    getGroups: (handler) => handler(null, ['b', 'a', 'b']),
    getSupportedMimeTypes: () => mimeTypes(),
  });
  engine.addAssetSource({ id: 'bare', findAssets: () => {} });
  assert.deepEqual(await engine.getAssetSourceGroups('h'), ['b', 'a', 'b']);
  assert.deepEqual(await engine.getAssetSourceGroups('bare'), []);
  assert.deepEqual(engine.getAssetSourceSupportedMimeTypes('h'), ['image/png', 'image/png']);
  mimeTypes = () => ['a/b', 3];
  assert.deepEqual(engine.getAssetSourceSupportedMimeTypes('h'), ['a/b']);  // with a warning
  mimeTypes = () => { throw new Error('bad'); };
  assert.deepEqual(engine.getAssetSourceSupportedMimeTypes('h'), []);
  assert.deepEqual(engine.getAssetSourceSupportedMimeTypes('bare'), []);
  await assert.rejects(engine.getAssetSourceGroups('nope'), { message: 'AssetSource with id nope does not exist.\n' });
  assert.throws(() => engine.getAssetSourceCredits('nope'), { message: 'AssetSource with id nope does not exist.\n' });
});

test('an answer after dispose reaches nothing, and a fetch without fetchAsset fails', async () => {
  const { createEngine } = require('../../../index.js');
  const engine = createEngine('', 'cpu');
  let handler;
  engine.addAssetSource({ id: 'h', findAssets: (query, answer) => { handler = answer; } });
  const pending = track(engine.findAssetSourceAssets('h', {}));
  await waitFor(() => handler !== undefined);
  await assert.rejects(engine.fetchAssetSourceAsset('h', 'a'),
    { message: 'Assets cannot be fetched from this asset source.\n' });
  engine.dispose();
  handler(null, { total: 1 });
  await waitFor(() => pending.settled);
  assert.equal(pending.error.message, 'Engine has been disposed');
});

test('source subscriptions hear additions, removals and changes after the update', async (t) => {
  const engine = cpuEngine(t);
  engine.update();  // the engine's own typeface source is announced first
  const heard = [];
  engine.subscribeToAssetSourceAdded((id) => heard.push(`added ${id}`));
  engine.subscribeToAssetSourceRemoved((id) => heard.push(`removed ${id}`));
  engine.subscribeToAssetSourceUpdated((id) => heard.push(`updated ${id}`));
  engine.addLocalAssetSource('b', []);
  engine.addLocalAssetSource('a', []);
  engine.removeAssetSource('b');
  for (let i = 0; i < 3; i += 1) engine.assetSourceContentsChanged('a');
  assert.throws(() => engine.assetSourceContentsChanged('b'), { message: 'The asset source b is unknown.\n' });
  engine.update();
  assert.deepEqual(heard, []);
  await waitFor(() => heard.length === 4);
  assert.deepEqual(heard, ['added b', 'added a', 'removed b', 'updated a']);
});
