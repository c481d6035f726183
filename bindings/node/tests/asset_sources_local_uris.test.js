// Local asset sources from definition documents, URI resolution and
// resolvers, MIME types, colour-space conversion, the resources of a scene
// and the argument checks of these methods.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pump } = require('../../../index.js');
const { cpuEngine, nextTurn, waitFor } = require('./support.js');
const { pageWithGraphic, addGraphic } = require('./blocks_support.js');
const { encodePng } = require('./image_files.js');

function bufferWith(engine, bytes) {
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(bytes));
  return uri;
}

const PNG = encodePng(2, 2, () => [255, 0, 0, 255]);

test('local sources from documents: ids, base paths, matchers and failures', async (t) => {
  const engine = cpuEngine(t);
  const document = JSON.stringify({
    id: 'local',
    assets: [{ id: 'photo-1', meta: { uri: '{{base_url}}/p.png' }, label: { en: 'One' } }, { id: 'other' }],
  });
  assert.equal(engine.addLocalAssetSourceFromJSONString(document, 'https://cdn.test/'), 'local');
  assert.equal(engine.addLocalAssetSourceFromJSONString(document), 'local');  // nothing new, no error
  const page = await engine.findAssetSourceAssets('local', { locale: 'en', perPage: 10 });
  assert.deepEqual(page.assets.map((a) => [a.id, a.meta && a.meta.uri]), [['photo-1', 'https://cdn.test/p.png'], ['other', undefined]]);
  assert.equal(page.assets[0].label, 'One');
  assert.equal(engine.addLocalAssetSourceFromJSONString(JSON.stringify({ id: 'm', assets: [{ id: 'a1' }, { id: 'b1' }] }),
    undefined, ['a*']), 'm');
  assert.deepEqual((await engine.findAssetSourceAssets('m', { perPage: 10 })).assets.map((a) => a.id), ['a1']);
  assert.deepEqual(engine.getAssetSourceCredits('m'), { name: '', url: '' });

  const malformed = "Invalid JSON content for local asset source. Expected 'id' and 'assets' fields.\n";
  for (const text of [JSON.stringify({ id: 'x' }), JSON.stringify({ assets: [] }), 'null']) {
    assert.throws(() => engine.addLocalAssetSourceFromJSONString(text), { message: malformed }, text);
  }
  // A text that is no JSON says why before the same words.
  assert.throws(() => engine.addLocalAssetSourceFromJSONString('{'), {
    message: '[the text is no JSON: parse error at line 1, column 2: syntax error while parsing object key - ' +
      `unexpected end of input; expected string literal] ${malformed}` });
  assert.ok(!engine.findAllAssetSources().includes('x'));

  // By URI: the base path is the folder above the document's.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-sources-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  engine.setSettingString('web/localFileDirectories', dir);
  fs.mkdirSync(path.join(dir, 'a', 'b', 'c'), { recursive: true });
  const file = path.join(dir, 'a', 'b', 'c', 'source.json');
  fs.writeFileSync(file, JSON.stringify({ id: 'byUri', assets: [{ id: 'x', meta: { uri: '{{base_url}}/x.png' } }] }));
  assert.equal(await pump(engine, engine.addLocalAssetSourceFromJSONURI(`file://${file}`)), 'byUri');
  const [asset] = (await engine.findAssetSourceAssets('byUri', { perPage: 10 })).assets;
  assert.equal(asset.meta.uri, `file://${path.join(dir, 'a', 'b')}/x.png`);
  fs.writeFileSync(path.join(dir, 'bad.json'), JSON.stringify({ id: 'y' }));
  await assert.rejects(pump(engine, engine.addLocalAssetSourceFromJSONURI(`file://${dir}/bad.json`)), { message: malformed });
  fs.writeFileSync(path.join(dir, 'text.json'), 'not json');
  await assert.rejects(pump(engine, engine.addLocalAssetSourceFromJSONURI(`file://${dir}/text.json`)),
    { message: "[the text is no JSON: parse error at line 1, column 2: syntax error while parsing value - invalid " +
      `literal; last read: 'no'] Invalid JSON content in URI: file://${dir}/text.json\n` });
  await assert.rejects(engine.addLocalAssetSourceFromJSONURI(''), { message: 'Could not fetch JSON: URI cannot be empty.\n' });
});

test('adding assets to local sources and to sources that take none', async (t) => {
  const engine = cpuEngine(t);
  engine.addLocalAssetSource('l', ['image/png']);
  await engine.addAssetToSource('l', { id: 'a', groups: ['g'], tags: { en: ['t', 1] }, payload: { color: { colorSpace: 'CMYK', c: 1, m: 0, y: 0, k: 0 } } });
  await assert.rejects(engine.addAssetToSource('l', { id: 'a' }), { message: 'Asset with id a already exists in asset source.\n' });
  const [asset] = (await engine.findAssetSourceAssets('l', { locale: 'en', perPage: 10 })).assets;
  assert.deepEqual([asset.tags, asset.payload.color], [['t'], { colorSpace: 'CMYK', c: 1, m: 0, y: 0, k: 0 }]);
  assert.throws(() => engine.addAssetToSource('l', { id: 'b', groups: ['g', 2] }),
    { name: 'TypeError', message: 'Asset groups must be an array of strings' });
  assert.throws(() => engine.addAssetToSource('l', { id: 'b', meta: { k: 1 } }),
    { name: 'TypeError', message: 'Asset meta values must be strings' });
  assert.throws(() => engine.addAssetToSource('l', { id: 'b', payload: { color: { colorSpace: 'Lab' } } }), { name: 'Error' });
  await engine.removeAssetFromSource('l', 'a');
  assert.equal((await engine.findAssetSourceAssets('l', { perPage: 10 })).total, 0);
  assert.deepEqual(engine.getAssetSourceSupportedMimeTypes('l'), ['image/png']);
});

test('URIs resolve against the base path or through the host resolver', async (t) => {
  const engine = cpuEngine(t);
  assert.equal(await engine.getAbsoluteURI('images/a.png'), 'images/a.png');
  engine.setSettingString('basePath', 'https://example.test/assets');
  for (const uri of ['images/a.png', '/images/a.png']) {
    assert.equal(await engine.getAbsoluteURI(uri), 'https://example.test/assets/images/a.png');
    assert.equal(engine.defaultURIResolver(uri), 'https://example.test/assets/images/a.png');
  }
  assert.equal(await engine.getAbsoluteURI('https://other.test/x'), 'https://other.test/x');

  // A synchronous resolver answers during the next update: here it maps a
  // name to a buffer, which an image fill then loads.
  const picture = bufferWith(engine, PNG);
  const asked = [];
  engine.setURIResolver((uri) => { asked.push(uri); return uri === 'pictures/red' ? picture : 42; });
  assert.equal(await pump(engine, engine.getAbsoluteURI('x')), '');
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', 'pictures/red');
  const { page } = pageWithGraphic(engine, [10, 10], 'rect', [0, 0, 10, 10], fill);
  const png = await pump(engine, engine.exportToBuffer(page, 'image/png'));
  assert.ok(png.length > 0);
  assert.ok(asked.includes('pictures/red'));
  assert.deepEqual(engine.getState(fill), { type: 'Ready' });
  assert.equal(engine.defaultURIResolver('a.png'), 'https://example.test/assets/a.png');

  // An asynchronous resolver replaces it and answers through its completion.
  let answer = (uri, done) => done(`https://resolved.test/${uri}`);
  engine.setURIResolverAsync((uri, done) => answer(uri, done));
  assert.equal(await engine.getAbsoluteURI('a'), 'https://resolved.test/a');
  const failures = [
    [(uri, done) => done(null), 'URI resolver returned an invalid result.\n'],
    [(uri, done) => done(), 'URI resolver returned an invalid result.\n'],
    [(uri, done) => done(new Error('denied')), 'denied\n'],
    [(uri, done) => done(42), 'URI resolution failed\n'],
    [() => { throw new Error('broken'); }, 'URIResolver callback threw: broken\n'],
  ];
  for (const [respond, message] of failures) {
    answer = respond;
    await assert.rejects(engine.getAbsoluteURI('a'), { message });
  }
  answer = (uri, done) => setTimeout(() => { done('first'); done('second'); }, 1);
  assert.equal(await engine.getAbsoluteURI('a'), 'first');
  await nextTurn();
});

test('a resolution handed to a synchronous resolver survives its replacement', async (t) => {
  const engine = cpuEngine(t);
  const calls = [];
  const resolver = (name) => (uri) => { calls.push(`${name}:${uri}`); return `https://${name}.test/${uri}`; };
  engine.setURIResolver(resolver('a'));
  const first = engine.getAbsoluteURI('one');
  const second = engine.getAbsoluteURI('two');
  engine.setURIResolver(resolver('b'));
  const third = engine.getAbsoluteURI('three');
  assert.deepEqual(await pump(engine, Promise.all([first, second, third])),
    ['https://a.test/one', 'https://a.test/two', 'https://b.test/three']);
  assert.deepEqual(calls, ['a:one', 'a:two', 'b:three']);
  // Replaced again, and again before an update: each resolution keeps the
  // resolver it was handed to.
  engine.setURIResolver(resolver('c'));
  const fourth = engine.getAbsoluteURI('four');
  engine.setURIResolver(resolver('d'));
  engine.setURIResolverAsync((uri, done) => done(`https://e.test/${uri}`));
  const fifth = engine.getAbsoluteURI('five');
  assert.deepEqual(await pump(engine, Promise.all([fourth, fifth])), ['https://c.test/four', 'https://e.test/five']);
  assert.deepEqual(calls.slice(3), ['c:four']);
});

test('a resolution pending under a replaced synchronous resolver is answered once at dispose, without it', async () => {
  const { mod } = require('./support.js');
  const engine = mod.createEngine('', 'cpu');
  const calls = [];
  engine.setURIResolver((uri) => { calls.push(uri); return uri; });
  const pending = engine.getAbsoluteURI('late');
  engine.setURIResolver((uri) => uri);
  let settled = 0;
  const outcome = pending.then(() => { settled += 1; return 'resolved'; }, (error) => { settled += 1; return error.message; });
  engine.dispose();
  assert.equal(await outcome, 'Engine has been disposed');
  await nextTurn();
  assert.equal(settled, 1);
  assert.deepEqual(calls, []);
});

test('a resolution an asynchronous resolver never answers is answered once at dispose, and a late answer reaches nothing',
  async () => {
    const { mod } = require('./support.js');
    for (const when of ['asked', 'queued']) {
      const engine = mod.createEngine('', 'cpu');
      const held = [];
      engine.setURIResolverAsync((uri, done) => { held.push(done); });
      const pending = engine.getAbsoluteURI('never');
      let settled = 0;
      const outcome = pending.then(() => { settled += 1; return 'resolved'; },
        (error) => { settled += 1; return error.message; });
      if (when === 'asked') await waitFor(() => { engine.update(); return held.length === 1; });
      if (when === 'asked') assert.equal(held.length, 1, 'the resolver was asked');
      engine.dispose();
      let timer;
      const unanswered = new Promise((resolve) => { timer = setTimeout(resolve, 5000, 'not answered in 5 s'); });
      assert.equal(await Promise.race([outcome, unanswered]), 'Engine has been disposed', when);
      clearTimeout(timer);
      for (const done of held) done('https://late.test/never');
      await nextTurn();
      assert.equal(settled, 1, when);
    }
  });

test('MIME types of loaded content', async (t) => {
  const engine = cpuEngine(t);
  assert.equal(await pump(engine, engine.getMimeType(bufferWith(engine, PNG))), 'image/png');
  assert.equal(await pump(engine, engine.getMimeType(bufferWith(engine, Buffer.from('WEBVTT\n\n00:00.000 --> 00:01.000\nHi\n')))), 'text/vtt');
  assert.equal(await pump(engine, engine.getMimeType(bufferWith(engine, Buffer.from('just some words')))), 'unknown');
  await assert.rejects(pump(engine, engine.getMimeType('buffer://999999')), { message: 'Error fetching resource: buffer://999999\n' });
  await assert.rejects(engine.getMimeType('ünïcode'), { message: 'Failed to parse URL: ünïcode\n' });
});

test('colours convert to sRGB and CMYK, never to a spot colour', (t) => {
  const engine = cpuEngine(t);
  const cyanHalf = { colorSpace: 1, components: { x: 1, y: 0, z: 0, w: 0 }, tint: 0.5 };
  const rgb = engine.convertColorToColorSpace(cyanHalf, 0);
  assert.equal(rgb.colorSpace, 0);
  assert.deepEqual(rgb.components, { x: 0.5, y: 1, z: 1, w: 1 });
  const black = engine.convertColorToColorSpace({ colorSpace: 0, components: { x: 0, y: 0, z: 0, w: 0.5 } }, 1);
  assert.deepEqual([black.colorSpace, black.components, black.tint], [1, { x: 0, y: 0, z: 0, w: 1 }, 0.5]);
  assert.throws(() => engine.convertColorToColorSpace(cyanHalf, 2), { message: 'Cannot convert to that color space.\n' });
  // The target is an unsigned 32-bit number whose low byte names the space:
  // 258 asks for a spot colour too, 257 for CMYK; a fraction or a negative
  // number is no such number.
  assert.throws(() => engine.convertColorToColorSpace(cyanHalf, 258),
    { message: 'Cannot convert to that color space.\n', code: 'BLOCK.COLOR_SPACE_CONVERSION_NOT_SUPPORTED' });
  assert.deepEqual(engine.convertColorToColorSpace(black, 257), engine.convertColorToColorSpace(black, 1));
  for (const target of [1.5, -1, 2 ** 32]) {
    assert.throws(() => engine.convertColorToColorSpace(cyanHalf, target), { code: 'BLOCK.PROPERTY_VALUE_OUT_OF_RANGE' });
  }
  assert.throws(() => engine.convertColorToColorSpace(cyanHalf, 'CMYK'),
    { name: 'TypeError', message: 'Color and target color space expected' });
});

test('the transient resources of a scene, their bytes and their relocation', async (t) => {
  const engine = cpuEngine(t);
  const picture = bufferWith(engine, PNG);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', picture);
  const { page } = pageWithGraphic(engine, [10, 10], 'rect', [0, 0, 10, 10], fill);
  const second = engine.createFill('image');
  engine.setString(second, 'fill/image/imageFileURI', picture);
  addGraphic(engine, page, 'rect', [0, 0, 5, 5], second);
  engine.update();
  await waitFor(() => engine.findAllTransientResources().length > 0);
  assert.deepEqual(engine.findAllTransientResources(), [{ uri: picture, size: PNG.length }]);
  for (const chunkSize of [undefined, 1, 0, 'x']) {
    const bytes = await engine.getResourceData(picture, chunkSize);
    assert.deepEqual([...bytes], [...PNG], String(chunkSize));
  }
  await assert.rejects(engine.getResourceData('buffer://424242'), { message: 'Resource not found: buffer://424242\n' });
  await assert.rejects(engine.getResourceData('  '), { message: 'Invalid URI:   \n' });
  assert.deepEqual(engine.findAllMediaURIs(), []);

  assert.throws(() => engine.relocateResource(picture, 'https://example.test/ä.png'), { name: 'Error' });
  assert.equal(engine.getString(fill, 'fill/image/imageFileURI'), picture);
  engine.relocateResource(picture, 'https://example.test/red.png');
  assert.equal(engine.getString(fill, 'fill/image/imageFileURI'), 'https://example.test/red.png');
  assert.equal(engine.getString(second, 'fill/image/imageFileURI'), 'https://example.test/red.png');
  assert.deepEqual(engine.findAllMediaURIs(), ['https://example.test/red.png']);
  assert.deepEqual(engine.findAllTransientResources(), []);
});

test('every argument check of the asset-source and resource methods', (t) => {
  const engine = cpuEngine(t);
  const cases = [
    ['addLocalAssetSourceFromJSONString', [5], 'JSON string expected'],
    ['addLocalAssetSourceFromJSONURI', [], 'JSON URI expected'],
    ['addAssetToSource', ['s', 'a'], 'Source ID and asset expected'],
    ['removeAssetFromSource', ['s', 1], 'Source ID and asset ID expected'],
    ['assetSourceContentsChanged', [1], 'Source ID expected'],
    ['getAssetSourceGroups', [], 'Source ID expected'],
    ['getAssetSourceLicense', [new String('s')], 'Source ID expected'],  // eslint-disable-line no-new-wrappers
    ['getAssetSourceCredits', [1], 'Source ID expected'],
    ['getAssetSourceSupportedMimeTypes', [null], 'Source ID expected'],
    ['findAssetSourceAssets', ['s', null], 'Source ID and query expected'],
    ['fetchAssetSourceAsset', [1, 2], 'Source ID and asset ID expected'],
    ['applyAssetSourceAsset', ['s'], 'Source ID and asset result object expected'],
    ['applyAssetSourceAssetToBlock', ['s', {}, '7'], 'Source ID, asset result object, and block ID expected'],
    ['applyAssetSourceAssetToBlock', ['s', {}, 7n], 'Source ID, asset result object, and block ID expected'],
    ['applyAssetSourceProperty', ['s', {}, null], 'Source ID, asset result object, and property object expected'],
    ['subscribeToAssetSourceAdded', ['f'], 'Callback expected'],
    ['subscribeToAssetSourceRemoved', [], 'Callback expected'],
    ['subscribeToAssetSourceUpdated', [1], 'Callback expected'],
    ['setURIResolver', [null], 'Resolver function expected'],
    ['setURIResolverAsync', [undefined], 'Async resolver function expected'],
    ['getAbsoluteURI', [1], 'URI expected'],
    ['defaultURIResolver', [1], 'URI expected'],
    ['getMimeType', [], 'URI expected'],
    ['relocateResource', ['a'], 'Current URI and relocated URI expected'],
    ['getResourceData', [1], 'URI expected'],
    ['setNativePixelBuffer', [1, 2n], 'Block ID and pixel buffer pointer expected'],
    ['convertColorToColorSpace', [{}], 'Color and target color space expected'],
  ];
  for (const [method, args, message] of cases) {
    assert.throws(() => engine[method](...args), { name: 'TypeError', message }, method);
  }
  assert.throws(() => engine.findAssetSourceAssets('s', { groups: ['a', 1] }), { name: 'TypeError' });
  assert.throws(() => engine.findAssetSourceAssets('s', { filter: {} }),
    { message: 'Asset filter must be an array of filter expressions.\n' });
  assert.throws(() => engine.findAssetSourceAssets('s', { filter: () => {} }),
    { message: 'Value cannot be represented as JSON.\n' });
  assert.throws(() => engine.setNativePixelBuffer(123456, 0), { message: /^The block with ID 123456 is not valid/ });
});

test('after dispose every method of these families throws', () => {
  const { createEngine } = require('../../../index.js');
  const engine = createEngine('', 'cpu');
  engine.dispose();
  for (const method of ['addAssetSource', 'findAssetSourceAssets', 'setURIResolver', 'getResourceData', 'convertColorToColorSpace',
    'getAssetSourceGroups', 'subscribeToAssetSourceAdded', 'relocateResource']) {
    assert.throws(() => engine[method](), { message: 'Engine has been disposed' }, method);
  }
});

test('the spot colour of each cut-out type', (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.getSpotColorForCutoutType('Solid'), 'CutContour');
  assert.equal(engine.getSpotColorForCutoutType('Dashed'), 'PerfCutContour');
  // A name that is no cut-out type is refused.
  const choices = "Invalid enum value, expected one of: ['Solid', 'Dashed']\n";
  assert.throws(() => engine.getSpotColorForCutoutType('dashed'), { message: choices });
  assert.throws(() => engine.setSpotColorForCutoutType('other', 'Knife'), { message: choices });
  engine.setSpotColorForCutoutType('Solid', 'Knife');
  assert.equal(engine.getSpotColorForCutoutType('Solid'), 'Knife');
  engine.setSpotColorForCutoutType('Dashed', '');
  assert.equal(engine.getSpotColorForCutoutType('Dashed'), '');
  assert.throws(() => engine.getSpotColorForCutoutType(0), { name: 'TypeError', message: 'Cutout type expected' });
  assert.throws(() => engine.setSpotColorForCutoutType('Solid'),
    { name: 'TypeError', message: 'Cutout type and spot color name expected' });
});

test('forced loading loads the resources of blocks again and marks the ones that fail', async (t) => {
  const engine = cpuEngine(t);
  const picture = bufferWith(engine, PNG);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', picture);
  const { page, graphic } = pageWithGraphic(engine, [10, 10], 'rect', [0, 0, 10, 10], fill);
  const missing = engine.createFill('image');
  engine.setString(missing, 'fill/image/imageFileURI', 'buffer://987654');
  addGraphic(engine, page, 'rect', [0, 0, 5, 5], missing);

  await pump(engine, engine.forceLoadResources([graphic]));
  assert.deepEqual(engine.getState(fill), { type: 'Ready' });
  await assert.rejects(pump(engine, engine.forceLoadResources([])), { message: 'Not all resources were loaded.\n' });
  assert.equal(engine.getState(missing).type, 'Error');
  await assert.rejects(engine.forceLoadResources([123456]), { message: /123456/ });
  assert.throws(() => engine.forceLoadResources(5), { name: 'TypeError', message: 'Block IDs array expected' });
});
