// Every string a block keeps has a budget, held by the setting of its kind:
// the setters refuse a longer string before they write it, and every
// document door (a scene and a block set, as strings and in archives)
// refuses a document that holds one before any of its blocks is kept.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, mod } = require('./support.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');
const { kinds } = require('./property_kinds.js');

const URI = 'web/maxUriLength';
const TEXT = 'text/maxLength';
const TEMPLATE = 'text/maxTemplateLength';
const NAME = 'text/maxNameLength';
const PATH = 'shapes/maxPathLength';

// The setting each string key keeps to. Every writable string key of every
// kind of block is here (the first test checks it).
const BUDGETS = {
  'audio/fileURI': URI, 'text/fontFileUri': URI, 'caption/fontFileUri': URI, 'effect/lut_filter/lutFileURI': URI,
  'fill/image/imageFileURI': URI, 'fill/image/previewFileURI': URI, 'fill/video/fileURI': URI,
  'text/text': TEXT, 'caption/text': TEXT,
  'page/titleTemplate': TEMPLATE,
  'name': NAME, 'text/typeface': NAME, 'caption/typeface': NAME, 'text/externalReference': NAME,
  'caption/externalReference': NAME, 'text/pathExternalRef': NAME, 'caption/pathExternalRef': NAME,
  'fill/image/externalReference': NAME, 'scene/pageFormatId': NAME, 'effect/lut_filter/filterId': NAME,
  'shape/vector_path/path': PATH, 'cutout/path': PATH,
};
// Small limits, one apart, so that a refusal shows which one it met.
const LIMITS = { [URI]: 70, [TEXT]: 71, [TEMPLATE]: 72, [NAME]: 73, [PATH]: 74 };
// Keys whose own setter writes no value (a font is set with its typeface).
const FONT_KEYS = new Set(['text/fontFileUri', 'caption/fontFileUri']);
// The legacy font reference of texts, which documents no longer hold.
const NOT_SAVED = new Set(['text/externalReference', 'caption/externalReference']);

function withLimits(engine, limits = LIMITS) {
  engine.setSettingBool('features/videoCaptionsEnabled', true);
  for (const [setting, limit] of Object.entries(limits)) engine.setSettingInt(setting, limit);
}

// A value of `length` bytes that its key takes.
function valueOf(key, length) {
  if (BUDGETS[key] === URI) return `file:///${'u'.repeat(length - 8)}`;
  if (BUDGETS[key] === PATH) return `M0 0L1 1${' '.repeat(length - 8)}`;
  return 's'.repeat(length);
}

function refusal(key, length) {
  const setting = BUDGETS[key];
  const limit = LIMITS[setting];
  if (setting === URI) return `[longer than ${limit} bytes] Failed to parse URI: ${valueOf(key, length)}`;
  const what = setting === TEXT ? 'Text' : `${key}`;
  return `${what} length ${length} is above the limit of ${limit} set by "${setting}".`;
}

// The kind of block of each string key (the first that has it; the scene
// for the scene's own), each as { make(page), target(block) }: a probe of
// every kind is made under `page` and destroyed again, up to the kind of
// `wanted` when it is given.
function kindsByKey(engine, scene, page, wanted) {
  const found = new Map();
  const stringKeys = (block) => engine.findAllProperties(block)
    .filter((key) => engine.isPropertyWritable(key) && engine.getPropertyType(key) === 'String');
  for (const kind of kinds(engine)) {
    if (found.has(wanted)) return found;
    const probe = kind.make(page);
    for (const key of stringKeys(kind.target(probe))) if (!found.has(key)) found.set(key, kind);
    engine.destroy(probe);
  }
  const own = { make: () => scene, target: (block) => block };
  for (const key of stringKeys(scene)) if (!found.has(key)) found.set(key, own);
  return found;
}

// A block of `kind` (of kindsByKey) under `page`: { owner, target }.
function blockOf(kind, page) {
  const owner = kind.make(page);
  return { owner, target: kind.target(owner) };
}

// Writes `value` under `key` (a font through setFont, its typeface named).
function write(engine, target, key, value) {
  if (FONT_KEYS.has(key)) return engine.setFont(target, value, { name: 'Budget', fonts: [] });
  return engine.setString(target, key, value);
}

test('every string key keeps to the budget of its kind at its setter, and nothing changes when it is refused', (t) => {
  const engine = cpuEngine(t);
  withLimits(engine);
  const { scene, page } = sceneWithPage(engine);
  const byKey = kindsByKey(engine, scene, page);
  assert.deepEqual([...byKey.keys()].sort(), Object.keys(BUDGETS).sort(), 'the string keys and their budgets');
  for (const [key, kind] of byKey) {
    const { target } = blockOf(kind, page);
    const setting = BUDGETS[key];
    const limit = LIMITS[setting];
    const before = engine.getString(target, key);
    throwsEngineError(() => write(engine, target, key, valueOf(key, limit + 1)), refusal(key, limit + 1), key);
    assert.equal(engine.getString(target, key), before, `${key} stays as it was`);
    write(engine, target, key, valueOf(key, limit));
    assert.equal(engine.getString(target, key), valueOf(key, limit), key);
  }
  // A block's kind is a name too; 0 sets no limit.
  const graphic = blockOf(byKey.get('name'), page).owner;
  throwsEngineError(() => engine.setKind(graphic, 'k'.repeat(74)),
    `kind length 74 is above the limit of 73 set by "${NAME}".`);
  engine.setSettingInt(TEMPLATE, 0);
  engine.setString(page, 'page/titleTemplate', 't'.repeat(1000));
});

// The saved forms of a new scene of `source` (where no limit holds) holding
// a value of `key` one byte over the small limits: a scene and a block set.
async function documentsOver(source, key) {
  const { scene, page } = sceneWithPage(source);
  const { owner, target } = blockOf(kindsByKey(source, scene, page, key).get(key), page);
  write(source, target, key, valueOf(key, LIMITS[BUDGETS[key]] + 1));
  const saved = { document: await source.saveSceneToString(scene) };
  if (owner !== scene) saved.blocks = await source.saveBlocksToString([owner]);
  return saved;
}

test('a document holding a string over the budget of its kind is refused at every door, for every string key',
  async (t) => {
    const source = cpuEngine(t);
    withLimits(source, Object.fromEntries(Object.keys(LIMITS).map((setting) => [setting, 0])));
    const loader = cpuEngine(t);
    withLimits(loader);
    const { page } = sceneWithPage(loader);
    const blocksBefore = loader.findAll().length;
    for (const key of Object.keys(BUDGETS).filter((k) => !NOT_SAVED.has(k))) {
      const saved = await documentsOver(source, key);
      const message = `${refusal(key, LIMITS[BUDGETS[key]] + 1)}\n`;
      await assert.rejects(loader.loadSceneFromString(saved.document), { message }, `${key}: the scene`);
      if (saved.blocks) await assert.rejects(loader.loadBlocksFromString(saved.blocks), { message }, `${key}: blocks`);
    }
    assert.ok(loader.isValid(page), 'the scene loaded before stays');
    assert.equal(loader.findAll().length, blocksBefore, 'no block of a refused document is kept');
  });

// An archive holds the same documents: its doors refuse them alike (an
// archive loads during update()).
test('a scene or block archive holding a title template or name over its budget is refused', async (t) => {
  const source = cpuEngine(t);
  const { scene, page } = sceneWithPage(source);
  source.setString(page, 'page/titleTemplate', 't'.repeat(LIMITS[TEMPLATE] + 1));
  const sceneArchive = await source.saveSceneToArchive(scene);
  const graphic = source.create('graphic');
  source.appendChild(page, graphic);
  source.setName(graphic, 'n'.repeat(LIMITS[NAME] + 1));
  const blocksArchive = await source.saveBlocksToArchive([graphic]);
  const loader = cpuEngine(t);
  withLimits(loader);
  const bufferWith = (bytes) => {
    const uri = loader.createBuffer();
    loader.setBufferData(uri, 0, new Uint8Array(bytes));
    return uri;
  };
  await assert.rejects(mod.pump(loader, loader.loadSceneFromArchiveURL(bufferWith(sceneArchive))),
    { message: `${refusal('page/titleTemplate', LIMITS[TEMPLATE] + 1)}\n` });
  await assert.rejects(mod.pump(loader, loader.loadBlocksFromArchiveURL(bufferWith(blocksArchive))),
    { message: `${refusal('name', LIMITS[NAME] + 1)}\n` });
  // Within the budgets, both load.
  withLimits(loader, { [TEMPLATE]: 0, [NAME]: 0 });
  await mod.pump(loader, loader.loadSceneFromArchiveURL(bufferWith(sceneArchive)));
  assert.equal(loader.getString(loader.findByType('page')[0], 'page/titleTemplate').length, LIMITS[TEMPLATE] + 1);
});

// The strings a scene keeps beside the property keys, each with the budget
// it keeps to and what writes it: a block's metadata, the names of colours
// wherever a colour goes, the engine's spot colours and variables, the fonts
// of a typeface and the texts of the settings a scene document carries. Without a budget, a setter took strings of any size
// that a saved document then held as tokens longer than its reader takes.
const spot = (name) => ({ colorSpace: 2, components: { x: 0, y: 0, z: 0, w: 0 }, spotColorName: name, tint: 1,
  externalReference: '' });
const referenced = (reference) => ({ colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 }, spotColorName: '', tint: 1,
  externalReference: reference });
const font = (uri, subFamily) => ({ uri, subFamily, weight: 'normal', style: 'normal' });
const BESIDE = [
  ['metadata key', NAME, (e, { graphic }, v) => e.setMetadata(graphic, v, 'value')],
  ['Text', TEXT, (e, { graphic }, v) => e.setMetadata(graphic, 'key', v), 'metadata value'],
  ['variable name', NAME, (e, _, v) => e.setVariableString(v, 'value')],
  ['spotColorName', NAME, (e, _, v) => e.setSpotColorRGB(v, 1, 0, 0), 'a spot colour by RGB'],
  ['spotColorName', NAME, (e, _, v) => e.setSpotColorCMYK(v, 0, 1, 0, 0), 'a spot colour by CMYK'],
  ['spotColorName', NAME, (e, _, v) => e.setSpotColorForCutoutType('Solid', v), 'the spot colour of a cut-out type'],
  ['spotColorName', NAME, (e, { fill }, v) => e.setColor(fill, 'fill/color/value', spot(v)), 'a colour by key'],
  ['externalReference', NAME, (e, { fill }, v) => e.setColor(fill, 'fill/color/value', referenced(v)),
    'a colour by key'],
  ['spotColorName', NAME, (e, { fill }, v) => e.setColorSpot(fill, 'fill/color/value', v, 1), 'setColorSpot'],
  ['spotColorName', NAME, (e, { graphic }, v) => e.setStrokeColor(graphic, spot(v)), 'a stroke colour'],
  ['spotColorName', NAME, (e, { graphic }, v) => e.setDropShadowColor(graphic, spot(v)), 'a drop shadow colour'],
  ['spotColorName', NAME, (e, { text }, v) => e.setTextColor(text, spot(v)), 'a text colour'],
  ['spotColorName', NAME, (e, { text }, v) => e.setTextDecoration(text, { lines: ['Underline'], underlineColor: spot(v) }),
    'an underline colour'],
  ['spotColorName', NAME, (e, { gradient }, v) => e.setGradientColorStops(gradient, 'fill/gradient/colors',
    [{ stop: 0, color: spot(v) }]), 'a gradient stop'],
  ['font subFamily', NAME, (e, { text }, v) => e.setFont(text, 'file:///f.ttf',
    { name: 'Budget', fonts: [font('file:///f.ttf', v)] }), 'setFont'],
  ['font subFamily', NAME, (e, { text }, v) => e.setTypeface(text, { name: 'Budget', fonts: [font('file:///f.ttf', v)] }),
    'setTypeface'],
  ['text/typeface', NAME, (e, { text }, v) => e.setTypeface(text, { name: v, fonts: [] }), 'setTypeface'],
  ['font uri', URI, (e, { text }, v) => e.setTypeface(text, { name: 'Budget', fonts: [font(v, 'Book')] }), 'setTypeface'],
  ['Text', TEXT, (e, _, v) => e.setSettingString('page/title/separator', v), 'a setting a scene carries'],
  ['font uri', URI, (e, _, v) => e.setSettingString('defaultFontFileUri', v), 'a font setting a scene carries'],
];

function blocksBeside(engine) {
  const { scene, page } = sceneWithPage(engine);
  const graphic = engine.create('graphic');
  engine.appendChild(page, graphic);
  engine.setShape(graphic, engine.createShape('rect'));
  const fill = engine.createFill('color');
  engine.setFill(graphic, fill);
  const other = engine.create('graphic');
  engine.appendChild(page, other);
  engine.setShape(other, engine.createShape('rect'));
  const gradient = engine.createFill('gradient/linear');
  engine.setFill(other, gradient);
  const text = engine.create('text');
  engine.appendChild(page, text);
  return { scene, page, graphic, fill, gradient, text };
}

const besideValue = (setting, length) => (setting === URI ? `file:///${'u'.repeat(length - 8)}` : 's'.repeat(length));
function besideRefusal(what, setting, length) {
  const limit = LIMITS[setting];
  if (setting === URI) return `[longer than ${limit} bytes] Failed to parse URI: ${besideValue(setting, length)}`;
  return `${what} length ${length} is above the limit of ${limit} set by "${setting}".`;
}

test('the strings beside the property keys keep to their budgets at their setters, and a scene within them loads',
  async (t) => {
    const engine = cpuEngine(t);
    withLimits(engine);
    const blocks = blocksBeside(engine);
    for (const [what, setting, write, label = what] of BESIDE) {
      const limit = LIMITS[setting];
      throwsEngineError(() => write(engine, blocks, besideValue(setting, limit + 1)),
        besideRefusal(what, setting, limit + 1), `${label}: one byte over`);
      write(engine, blocks, besideValue(setting, limit));
    }
    engine.update();
    const saved = await engine.saveSceneToString(blocks.scene);
    const loader = cpuEngine(t);
    withLimits(loader);
    await loader.loadSceneFromString(saved, true);
    const [graphic] = loader.findByType('graphic');
    assert.equal(loader.getMetadata(graphic, 's'.repeat(LIMITS[NAME])), 'value');
    assert.equal(loader.getMetadata(graphic, 'key'), 's'.repeat(LIMITS[TEXT]));
    assert.equal(loader.getVariableString('s'.repeat(LIMITS[NAME])), 'value');
    assert.ok(loader.findAllSpotColors().includes('s'.repeat(LIMITS[NAME])));
  });

test('a scene or block document holding metadata over its budgets is refused at every door', async (t) => {
  const source = cpuEngine(t);
  const loader = cpuEngine(t);
  withLimits(loader);
  const { page } = sceneWithPage(loader);
  const blocksBefore = loader.findAll().length;
  for (const [what, setting, key, value] of [
    ['metadata key', NAME, 'k'.repeat(LIMITS[NAME] + 1), 'v'],
    ['Text', TEXT, 'k', 'v'.repeat(LIMITS[TEXT] + 1)],
  ]) {
    const { scene, graphic } = blocksBeside(source);
    source.setMetadata(graphic, key, value);
    const message = `${besideRefusal(what, setting, LIMITS[setting] + 1)}\n`;
    await assert.rejects(loader.loadSceneFromString(await source.saveSceneToString(scene)), { message }, what);
    await assert.rejects(loader.loadBlocksFromString(await source.saveBlocksToString([graphic])), { message }, what);
    const archive = await source.saveSceneToArchive(scene);
    const uri = loader.createBuffer();
    loader.setBufferData(uri, 0, archive);
    await assert.rejects(mod.pump(loader, loader.loadSceneFromArchiveURL(uri)), { message }, `${what}: archive`);
  }
  assert.ok(loader.isValid(page), 'the scene loaded before stays');
  assert.equal(loader.findAll().length, blocksBefore, 'no block of a refused document is kept');
});
