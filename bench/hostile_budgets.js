// The inputs of bench/hostile_inputs.js that the API builds or a save
// writes beyond what a load takes back: long lists through their setters
// (colour stops, a dash pattern, a typeface's fonts), many buffers and spot
// colours, a scene of as many bare
// graphics as a raised budget of blocks lets in, a scene made around an
// image with a DPI no document keeps, a page's blocks archive, an envelope
// followed by white space and a text saved before its first update. Each
// case says what the engine did, and how long the steps took.
'use strict';
const path = require('node:path');

const { pump } = require('..');
const { encodePng } = require('../bindings/node/tests/image_files.js');
const { readZipEntries } = require('../bindings/node/tests/zip_files.js');

const pumped = (engine, promise) => pump(engine, promise, 5);

function seconds(start) {
  return (Number(process.hrtime.bigint() - start) / 1e9).toFixed(2);
}

// What `run` answered (or its refusal, shortened) and how long it took.
async function timed(run, length = 90) {
  const start = process.hrtime.bigint();
  try {
    const value = await run();
    return { ok: true, value, text: `done in ${seconds(start)} s` };
  } catch (error) {
    return { ok: false, text: `refused in ${seconds(start)} s: ${String(error.message).trim().slice(0, length)}` };
  }
}

// A 256 x 256 page whose rectangle has a linear gradient of `count` stops,
// exported as `mime`; the save of the scene as a compressed string.
async function exportGradient(engine, count, mime) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 256);
  engine.setHeight(page, 256);
  engine.appendChild(scene, page);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setWidth(graphic, 256);
  engine.setHeight(graphic, 256);
  const fill = engine.createFill('gradient/linear');
  engine.setFill(graphic, fill);
  engine.appendChild(page, graphic);
  const stops = Array.from({ length: count }, (_, i) => ({
    color: { colorSpace: 0, components: { x: (i % 7) / 6, y: (i % 5) / 4, z: (i % 3) / 2, w: 1 } },
    stop: i / (count - 1),
  }));
  const set = await timed(() => engine.setGradientColorStops(fill, 'fill/gradient/colors', stops));
  if (!set.ok) return `set ${set.text}`;
  const exported = await timed(async () => (await pumped(engine, engine.exportToBuffer(page, mime))).length);
  const saved = await timed(async () =>
    (await pumped(engine, engine.saveSceneToString(scene, { compression: { format: 1, level: 1 } }))).length);
  return `set ${set.text}; export ${exported.text}${exported.ok ? `, ${exported.value} bytes` : ''}; ` +
    `compressed save ${saved.text}${saved.ok ? `, ${(saved.value / 1024).toFixed(0)} KB` : ''}`;
}

// A stroke's dash pattern of `count` lengths, then a save of the scene.
async function dashPattern(engine, count) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.appendChild(page, graphic);
  engine.setStrokeEnabled(graphic, true);
  const dashes = new Array(count).fill(2);
  const set = await timed(() => engine.setStrokeDashArray(graphic, dashes));
  const saved = await timed(async () => (await pumped(engine, engine.saveSceneToString(scene))).length);
  return `set ${set.text}; save ${saved.text}`;
}

// `count` buffers, each a small PNG drawn by a graphic of one page, saved
// as an archive and loaded again.
async function manyBuffers(engine, count) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const png = new Uint8Array(encodePng(2, 2, () => [255, 0, 0, 255]));
  const made = await timed(() => {
    for (let i = 0; i < count; i++) {
      const uri = engine.createBuffer();
      engine.setBufferData(uri, 0, png);
      const fill = engine.createFill('image');
      engine.setString(fill, 'fill/image/imageFileURI', uri);
      const graphic = engine.create('graphic');
      engine.setFill(graphic, fill);
      engine.appendChild(page, graphic);
    }
  });
  const saved = await timed(async () => (await pumped(engine, engine.saveSceneToArchive(scene))).length);
  return `${count} buffers ${made.text}; archive ${saved.text}${saved.ok ? `, ${saved.value} bytes` : ''}`;
}

// A scene of one page with bare graphics up to a budget of blocks raised
// to `limit` (the scene, its camera, the page with its fill and shape: 5),
// or as many with no budget of blocks (`setting` 0), saved as an archive
// and loaded into another engine of the same settings.
async function raisedBlocks(engine, limit, setting = limit) {
  engine.setSettingInt('documents/maxBlocks', setting);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const built = await timed(() => {
    for (let i = 5; i < limit; i++) engine.appendChild(page, engine.create('graphic'));
  });
  const saved = await timed(async () => Buffer.from(await pumped(engine, engine.saveSceneToArchive(scene))), 140);
  if (!saved.ok) return `built ${built.text}; archive ${saved.text}`;
  const other = require('..').createEngine('', 'cpu');
  other.setSettingInt('documents/maxBlocks', setting);
  const url = other.createBuffer();
  other.setBufferData(url, 0, new Uint8Array(saved.value));
  const loaded = await timed(async () => {
    await pumped(other, other.loadSceneFromArchiveURL(url));
    return other.findByType('graphic').length;
  }, 140);
  other.dispose();
  return `built ${built.text}; archive ${saved.text}, ${(saved.value.length / 1048576).toFixed(0)} MB; ` +
    `load ${loaded.text}${loaded.ok ? `, ${loaded.value} graphics` : ''}`;
}

// A text's typeface of `count` fonts (each a kind and file of its own), set
// and set again under its name, then a save of the scene; with the budgets
// of lists and of an archive's entries lifted where `lifted`.
async function typefaceFonts(engine, count, lifted) {
  if (lifted) {
    engine.setSettingInt('documents/maxListLength', 0);
    engine.setSettingInt('archival/maxEntryCount', 0);
  }
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.replaceText(text, 'Hi');
  const fonts = Array.from({ length: count }, (_, i) =>
    ({ uri: `file:///fonts/f${i}.ttf`, subFamily: `Kind ${i}`, weight: 'normal', style: 'normal' }));
  const set = await timed(() => engine.setTypeface(text, { name: 'Many', fonts }));
  const again = await timed(() => engine.setTypeface(text, { name: 'Many', fonts }));
  const saved = await timed(async () => (await pumped(engine, engine.saveSceneToString(scene))).length);
  return `set ${set.text}; set again ${again.text}; save ${saved.text}`;
}

// `count` spot colours of new names, then a save of the scene.
async function spotColors(engine, count) {
  const scene = engine.createScene();
  engine.appendChild(scene, engine.create('page'));
  const set = await timed(() => {
    for (let i = 0; i < count; i++) engine.setSpotColorRGB(`Ink ${i}`, 1, 0, 0);
  });
  const saved = await timed(async () => (await pumped(engine, engine.saveSceneToString(scene))).length);
  return `set ${set.text}; save ${saved.text}; ${engine.findAllSpotColors().length} held`;
}

// A scene made around an image with the DPI given, saved and loaded again.
async function sceneFromImage({ engine, dir }, dpi) {
  const file = path.join(dir, 'picture.png');
  require('node:fs').writeFileSync(file, encodePng(8, 8, () => [0, 128, 255, 255]));
  const made = await timed(() => pumped(engine, engine.createSceneFromImage(`file://${file}`, dpi)));
  if (!made.ok) return `made ${made.text}`;
  const saved = await timed(() => pumped(engine, engine.saveSceneToString(made.value)));
  if (!saved.ok) return `made ${made.text}; save ${saved.text}`;
  const loaded = await timed(() => pumped(engine, engine.loadSceneFromString(saved.value)));
  return `made ${made.text}; save ${saved.text}; load ${loaded.text}`;
}

module.exports = {
  'gradient-stops-16k-png': ({ engine }) => exportGradient(engine, 16000, 'image/png'),
  'gradient-stops-128k-png': ({ engine }) => exportGradient(engine, 128000, 'image/png'),
  'gradient-stops-128k-pdf': ({ engine }) => exportGradient(engine, 128000, 'application/pdf'),
  'dash-array-40m': ({ engine }) => dashPattern(engine, 40e6),
  'buffers-10001': ({ engine }) => manyBuffers(engine, 10001),
  'buffers-9992': ({ engine }) => manyBuffers(engine, 9992),
  'graphics-150k-raised-blocks': ({ engine }) => raisedBlocks(engine, 150000),
  'graphics-150k-no-block-limit': ({ engine }) => raisedBlocks(engine, 150000, 0),
  'typeface-fonts-9992': ({ engine }) => typefaceFonts(engine, 9992, false),
  'typeface-fonts-20k-unbudgeted': ({ engine }) => typefaceFonts(engine, 20000, true),
  'typeface-fonts-80k-unbudgeted': ({ engine }) => typefaceFonts(engine, 80000, true),
  'spot-colours-4m': ({ engine }) => spotColors(engine, 4e6),
  'scene-from-image-dpi-nan': (context) => sceneFromImage(context, NaN),
  'scene-from-image-dpi-0': (context) => sceneFromImage(context, 0),
  // A page with a size, whose title the engine draws in its own font.
  async 'blocks-archive-page'({ engine }) {
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.setWidth(page, 100);
    engine.setHeight(page, 100);
    engine.appendChild(scene, page);
    // Frames while the title's font loads.
    for (let i = 0; i < 30; i++) {
      engine.update();
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    const entries = readZipEntries(await pumped(engine, engine.saveBlocksToArchive([page])));
    return entries.map((entry) => `${entry.name} ${entry.data.length}`).join(', ');
  },
  async 'envelope-70k-spaces'({ engine }) {
    const scene = engine.createScene();
    engine.appendChild(scene, engine.create('page'));
    const saved = await pumped(engine, engine.saveSceneToString(scene));
    engine.setSettingInt('documents/maxWhiteSpace', 65536);
    const loaded = await timed(() => pumped(engine, engine.loadSceneFromString(`${saved}${' '.repeat(70000)}`)));
    return `load ${loaded.text}`;
  },
  async 'text-fill-before-update'({ engine }) {
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.setFillEnabled(text, true);
    const saved = await pumped(engine, engine.saveSceneToString(scene));
    const element = JSON.parse(Buffer.from(saved.slice(4), 'base64').toString('utf8')).designElements
      .find((e) => e.id === '//velmar.qor/text');
    return `getFillEnabled ${engine.getFillEnabled(text)}, saved block_fill.enabled ${element.block_fill.enabled}`;
  },
};
