// The lists a block keeps (a gradient's colour stops, a stroke's dash
// pattern, an image's or a video's source set) keep to the budget
// "documents/maxListLength" at their setters, which refuse a list beyond it
// before they convert it, and as an asset's source set is applied; and the
// buffers the host makes keep to what an archive of them holds
// ("archival/maxEntryCount"). What the setters take saves and loads again
// under the same settings.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, settled } = require('./support.js');
const { sceneWithPage, pageWithGraphic } = require('./blocks_support.js');
const { encodePng } = require('./image_files.js');

const refusal = (key, count, limit) =>
  `The number of entries of ${key} ${count} is above the limit of ${limit} set by "documents/maxListLength".\n`;

const color = { colorSpace: 0, components: { x: 0, y: 0.5, z: 1, w: 1 } };
const stops = (count) => Array.from({ length: count }, (_, i) => ({ color, stop: i / Math.max(count - 1, 1) }));
const sources = (count) => Array.from({ length: count }, (_, i) =>
  ({ uri: `https://example.test/${i}.png`, width: 100 * (i + 1), height: 50 * (i + 1) }));

// Each list: its key, the block that keeps it and how the setter is given
// `count` entries, and how many it holds.
function listCases(engine, graphic) {
  const gradient = engine.createFill('gradient/linear');
  const image = engine.createFill('image');
  const video = engine.createFill('video');
  engine.setStrokeEnabled(graphic, true);
  return [
    ['fill/gradient/colors', gradient, (n) => engine.setGradientColorStops(gradient, 'fill/gradient/colors', stops(n)),
      () => engine.getGradientColorStops(gradient, 'fill/gradient/colors').length],
    ['stroke/dashArray', graphic, (n) => engine.setStrokeDashArray(graphic, Array(n).fill(2)),
      () => engine.getStrokeDashArray(graphic).length],
    ['fill/image/sourceSet', image, (n) => engine.setSourceSet(image, 'fill/image/sourceSet', sources(n)),
      () => engine.getSourceSet(image, 'fill/image/sourceSet').length],
    ['fill/video/sourceSet', video, (n) => engine.setSourceSet(video, 'fill/video/sourceSet', sources(n)),
      () => engine.getSourceSet(video, 'fill/video/sourceSet').length],
  ];
}

test('each list setter takes a list up to the budget and refuses a longer one; what it took saves and loads',
  async (t) => {
    const engine = cpuEngine(t);
    const { scene, blocks } = sceneWithPage(engine, 3);
    assert.equal(engine.getSettingInt('documents/maxListLength'), 10000);
    engine.setSettingInt('documents/maxListLength', 5);
    const cases = listCases(engine, blocks[0]);
    engine.setFill(blocks[1], cases[0][1]);
    engine.setFill(blocks[2], cases[2][1]);
    for (const [key, , set, length] of cases) {
      set(5);
      assert.throws(() => set(6), { message: refusal(key, 6, 5) }, key);
      assert.equal(length(), 5, `${key}: the refused list changed nothing`);
    }
    const saved = await engine.saveSceneToString(scene);
    await engine.loadSceneFromString(saved);
    const [fill] = engine.findByType('//velmar.qor/fill/gradient/linear');
    assert.equal(engine.getGradientColorStops(fill, 'fill/gradient/colors').length, 5);
    assert.deepEqual(engine.findByType('graphic').map((block) => engine.getStrokeDashArray(block).length).sort(),
      [0, 0, 5]);
    // 0 sets none.
    engine.setSettingInt('documents/maxListLength', 0);
    const [key, , set, length] = listCases(engine, engine.findByType('graphic')[0])[1];
    set(12);
    assert.equal(length(), 12, key);
  });

test('a list far beyond the budget is refused before it is converted', (t) => {
  const engine = cpuEngine(t);
  const { blocks } = sceneWithPage(engine, 1);
  const [, [, gradient], [, image]] = listCases(engine, blocks[0]);
  // The first entries are read through getters: none is read.
  let reads = 0;
  const counted = (count, entry) => {
    const list = Array(count).fill(entry);
    for (let i = 0; i < 16; i++) {
      Object.defineProperty(list, i, { get: () => { reads += 1; return entry; } });
    }
    return list;
  };
  const huge = 4000000;
  assert.throws(() => engine.setStrokeDashArray(blocks[0], counted(huge, 1)),
    { message: refusal('stroke/dashArray', huge, 10000) });
  assert.throws(() => engine.setGradientColorStops(gradient, 'fill/gradient/colors', counted(huge, { color, stop: 0 })),
    { message: refusal('fill/gradient/colors', huge, 10000) });
  assert.throws(() => engine.setSourceSet(image, 'fill/image/sourceSet', counted(huge, sources(1)[0])),
    { message: refusal('fill/image/sourceSet', huge, 10000) });
  assert.equal(reads, 0);
});

test('a source set grows by its adders and by an applied asset only within the budget', async (t) => {
  const engine = cpuEngine(t);
  const fill = engine.createFill('image');
  const { graphic } = pageWithGraphic(engine, [100, 100], 'rect', [0, 0, 100, 100], fill);
  engine.setSettingInt('documents/maxListLength', 3);
  const png = (width) => {
    const uri = engine.createBuffer();
    engine.setBufferData(uri, 0, new Uint8Array(encodePng(width, 2, () => [width, 0, 0, 255])));
    return uri;
  };
  for (const width of [4, 8, 16]) await settled(engine, engine.addImageFileURIToSourceSet(fill, 'fill/image/sourceSet', png(width)));
  await assert.rejects(settled(engine, engine.addImageFileURIToSourceSet(fill, 'fill/image/sourceSet', png(32))),
    { message: refusal('fill/image/sourceSet', 4, 3) });
  // A source of a width the set holds takes that one's place.
  const replacement = png(8);
  await settled(engine, engine.addImageFileURIToSourceSet(fill, 'fill/image/sourceSet', replacement));
  const set = engine.getSourceSet(fill, 'fill/image/sourceSet');
  assert.deepEqual(set.map((source) => source.width), [16, 8, 4]);
  assert.equal(set[1].uri, replacement);
  // An asset's source set replaces the block's, within the budget.
  const asset = (count) => ({ id: `a${count}`, meta: { uri: 'https://example.test/a.png' }, payload: { sourceSet: sources(count) } });
  await assert.rejects(settled(engine, engine.defaultApplyAssetToBlock(asset(4), graphic)),
    { message: refusal('fill/image/sourceSet', 4, 3) });
  assert.deepEqual(engine.getSourceSet(fill, 'fill/image/sourceSet'), set, 'the refused asset changed nothing');
  await settled(engine, engine.defaultApplyAssetToBlock(asset(3), graphic));
  assert.equal(engine.getSourceSet(fill, 'fill/image/sourceSet').length, 3);
});

test('the host makes no more buffers than an archive of them holds beside its document and folders', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingInt('archival/maxEntryCount', 12);
  const refused = (count) => `The number of archive entries of ${count} buffers with a document and its folders ` +
    `${count + 8} is above the limit of 12 set by "archival/maxEntryCount".\n`;
  const { scene, page } = sceneWithPage(engine);
  const made = [];
  for (let i = 0; i < 4; i++) {
    const uri = engine.createBuffer();
    engine.setBufferData(uri, 0, new Uint8Array(encodePng(2 + i, 2, () => [0, 64 * i, 0, 255])));
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', uri);
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    engine.setFill(graphic, fill);
    engine.appendChild(page, graphic);
    made.push(uri);
  }
  assert.throws(() => engine.createBuffer(), { message: refused(5) });
  const copies = engine.cloneBuffers();
  assert.throws(() => engine.restoreBuffers([...copies, { uri: 'buffer://999999', data: new Uint8Array(1) }]),
    { message: refused(5) });
  assert.deepEqual(engine.cloneBuffers().map((copy) => copy.uri), made, 'the refused restore changed nothing');
  // Every buffer named by a scene: its archive loads under the same settings.
  const archive = await settled(engine, engine.saveSceneToArchive(scene));
  engine.destroyBuffer(made[3]);
  const url = engine.createBuffer();
  engine.setBufferData(url, 0, new Uint8Array(archive));
  await settled(engine, engine.loadSceneFromArchiveURL(url));
  assert.equal(engine.findByType('graphic').length, 4);
  // 0 sets none.
  engine.setSettingInt('archival/maxEntryCount', 0);
  for (let i = 0; i < 20; i++) engine.createBuffer();
});

const dejavu = (file) => `file:///usr/share/fonts/truetype/dejavu/DejaVu${file}.ttf`;
// `count` fonts of as many kinds (sub-families), each its own file.
const fonts = (count, from = 0) => Array.from({ length: count }, (_, i) =>
  ({ uri: `${dejavu('Sans')}#${from + i}`, subFamily: `Kind ${from + i}`, weight: 'normal', style: 'normal' }));

// The lists a document keeps beside its blocks' properties: each setter
// adds one entry, or a list; a new entry past the budget is refused and
// changes nothing, an entry it holds is set again.
test('metadata, variables, spot colours and a typeface\'s fonts keep to the budget at their setters', async (t) => {
  const engine = cpuEngine(t);
  const { scene, blocks } = sceneWithPage(engine, 1);
  const text = engine.create('text');
  engine.appendChild(engine.findByType('page')[0], text);
  engine.replaceText(text, 'Hi');
  const spotsBefore = engine.findAllSpotColors().length;
  engine.setSettingInt('documents/maxListLength', spotsBefore + 3);
  const limit = spotsBefore + 3;
  const cases = [
    ['metadata', limit, (i) => engine.setMetadata(blocks[0], `key ${i}`, 'v'), () => engine.findAllMetadata(blocks[0]).length],
    ['variables', limit, (i) => engine.setVariableString(`name ${i}`, 'v'), () => engine.findAllVariables().length],
    ['spot colours', limit - spotsBefore, (i) => engine.setSpotColorRGB(`Ink ${i}`, 1, 0, 0),
      () => engine.findAllSpotColors().length],
    ['spot colours', limit - spotsBefore, (i) => engine.setSpotColorCMYK(`Ink ${i}`, 0, 1, 0, 0),
      () => engine.findAllSpotColors().length],
  ];
  for (const [key, room, add, count] of cases) {
    for (let i = 0; i < room; i++) add(i);
    const held = count();
    assert.equal(held, limit, key);
    assert.throws(() => add(room), { message: refusal(key, limit + 1, limit) }, key);
    assert.equal(count(), held, `${key}: the refused entry changed nothing`);
    add(0);
  }
  // A typeface's fonts: the list given, and the fonts it gathers as it is
  // set again under its name with others.
  assert.throws(() => engine.setTypeface(text, { name: 'Gathered', fonts: fonts(limit + 1) }),
    { message: refusal('typeface fonts', limit + 1, limit) });
  assert.throws(() => engine.setFont(text, dejavu('Sans'), { name: 'Gathered', fonts: fonts(limit + 1) }),
    { message: refusal('typeface fonts', limit + 1, limit) });
  engine.setTypeface(text, { name: 'Gathered', fonts: fonts(limit - 1) });
  engine.setTypeface(text, { name: 'Gathered', fonts: fonts(2, limit - 2) });
  assert.equal(engine.getTypeface(text).fonts.length, limit);
  assert.throws(() => engine.setTypeface(text, { name: 'Gathered', fonts: fonts(1, limit) }),
    { message: refusal('typeface fonts', limit + 1, limit) });
  assert.equal(engine.getTypeface(text).fonts.length, limit, 'the refused typeface changed nothing');
  // A font of a kind it holds, under another file, is no new font.
  engine.setTypeface(text, { name: 'Gathered', fonts: [{ ...fonts(1)[0], uri: dejavu('Serif') }] });
  assert.equal(engine.getTypeface(text).fonts.length, limit);
  // What the setters took saves and loads again.
  const saved = await engine.saveSceneToString(scene);
  await engine.loadSceneFromString(saved);
  const [loaded] = engine.findByType('text');
  assert.equal(engine.getTypeface(loaded).fonts.length, limit);
  assert.equal(engine.findAllVariables().length, limit);
  assert.equal(engine.findAllMetadata(engine.findByType('graphic')[0]).length, limit);
  // A document's spot colours join those the engine holds: together they
  // keep to the budget.
  const inks = cpuEngine(t);
  inks.setSettingInt('documents/maxListLength', limit);
  for (const name of ['Own 1', 'Own 2']) inks.setSpotColorRGB(name, 0, 0, 1);
  await assert.rejects(inks.loadSceneFromString(saved), { message: refusal('spot colours', limit + 2, limit) });
  assert.equal(inks.findAllSpotColors().length, spotsBefore + 2, 'the refused load changed nothing');
  // A block set whose typeface would gather more under its name in the
  // scene is refused before its blocks are made.
  const other = cpuEngine(t);
  const { page } = sceneWithPage(other);
  const pasted = other.create('text');
  other.appendChild(page, pasted);
  other.replaceText(pasted, 'Yo');
  other.setTypeface(pasted, { name: 'Gathered', fonts: fonts(1, limit) });
  const set = await other.saveBlocksToString([pasted]);
  const texts = engine.findByType('text').length;
  await assert.rejects(engine.loadBlocksFromString(set), { message: refusal('typeface fonts', limit + 1, limit) });
  assert.equal(engine.findByType('text').length, texts);
});

test('a typeface of fonts far beyond the budget is refused before they are read',
  (t) => {
    const engine = cpuEngine(t);
    const { page } = sceneWithPage(engine);
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.replaceText(text, 'Hi');
    let reads = 0;
    const list = fonts(16);
    const huge = new Array(4000000).fill(list[0]);
    for (let i = 0; i < 16; i++) Object.defineProperty(huge, i, { get: () => { reads += 1; return list[i]; } });
    assert.throws(() => engine.setTypeface(text, { name: 'Huge', fonts: huge }),
      { message: refusal('typeface fonts', 4000000, 10000) });
    assert.throws(() => engine.setFont(text, dejavu('Sans'), { name: 'Huge', fonts: huge }),
      { message: refusal('typeface fonts', 4000000, 10000) });
    assert.equal(reads, 0);
  });

// The lists whose entries are files an archive holds keep to the entries
// an archive's load takes, as the host's buffers do: a list the setter
// takes is archived and loads again under the same settings.
test('a source set and a typeface\'s fonts keep to the entries of an archive beside its document and folders',
  async (t) => {
    const engine = cpuEngine(t);
    const fill = engine.createFill('image');
    const { scene, page } = pageWithGraphic(engine, [100, 100], 'rect', [0, 0, 100, 100], fill);
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.replaceText(text, 'Hi');
    const pngs = [4, 8, 16].map((width) => {
      const uri = engine.createBuffer();
      engine.setBufferData(uri, 0, new Uint8Array(encodePng(width, 2, () => [width, 0, 0, 255])));
      return { uri, width, height: 2 };
    });
    engine.setSettingInt('archival/maxEntryCount', 11);
    const beyond = (what, count) => `The number of archive entries of ${count} files of ${what} with a document and ` +
      `its folders ${count + 8} is above the limit of 11 set by "archival/maxEntryCount".\n`;
    assert.throws(() => engine.setSourceSet(fill, 'fill/image/sourceSet', [...pngs, sources(1)[0]]),
      { message: beyond('fill/image/sourceSet', 4) });
    assert.throws(() => engine.setTypeface(text, { name: 'Filed', fonts: fonts(4) }),
      { message: beyond('typeface fonts', 4) });
    engine.setSourceSet(fill, 'fill/image/sourceSet', pngs);
    const archive = await settled(engine, engine.saveSceneToArchive(scene));
    const other = cpuEngine(t);
    const url = other.createBuffer();
    other.setBufferData(url, 0, new Uint8Array(archive));
    other.setSettingInt('archival/maxEntryCount', 11);
    await settled(other, other.loadSceneFromArchiveURL(url));
    const [loaded] = other.findByType('//velmar.qor/fill/image');
    assert.equal(other.getSourceSet(loaded, 'fill/image/sourceSet').length, 3);
    // A document that gives a block a longer one is refused by its load,
    // and by its save once the setting is lowered; 0 sets none.
    engine.setSourceSet(fill, 'fill/image/sourceSet', sources(3));
    engine.setSettingInt('archival/maxEntryCount', 10);
    const fileEntries = /number of archive entries of 3 files of fill\/image\/sourceSet with a document and its folders 11 is above the limit of 10 set by "archival\/maxEntryCount"\.\n$/;
    await assert.rejects(engine.saveSceneToString(scene), (error) => {
      assert.ok(error.message.startsWith('[nothing is saved: the document would not load with these settings] Block '),
        error.message);
      assert.match(error.message, fileEntries);
      return true;
    });
    engine.setSettingInt('archival/maxEntryCount', 0);
    const text10 = await engine.saveSceneToString(scene);
    other.setSettingInt('archival/maxEntryCount', 10);
    await assert.rejects(other.loadSceneFromString(text10), { message: fileEntries });
    engine.setSourceSet(fill, 'fill/image/sourceSet', sources(20));
    // At the defaults a source set of the list budget's length would not
    // be archived: the archive's entries bind it first.
    engine.setSettingInt('archival/maxEntryCount', 10000);
    assert.throws(() => engine.setSourceSet(fill, 'fill/image/sourceSet', sources(10000)),
      { message: beyond('fill/image/sourceSet', 10000).replace('limit of 11', 'limit of 10000') });
    engine.setSourceSet(fill, 'fill/image/sourceSet', sources(9992));
  });
