// The inputs of bench/hostile_inputs.js that cost by their size once they
// are drawn or edited rather than read: full-size exports of blurred and
// effected pages, one block far larger than its page with one effect (every
// effect type the engine makes, at sides of 200, 2,000 and 20,000 units),
// stacks of many effects, a text coloured a character at a
// time, archives of long entry names, and the inputs the fuzzers found
// (white space and tokens inside compressed documents, spans of SVG text on
// one line, a Lottie picture that declares more than it holds, an MP3 whose
// tag does). Each case makes its input in its own child and says what the
// engine did and how long it took.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const { pump } = require('..');
const { zstdRepeated } = require('../bindings/node/tests/zstd_frames.js');

const tests = path.join(__dirname, '..', 'bindings', 'node', 'tests');

// Promises of the engine settle during update().
const pumped = (engine, promise) => pump(engine, promise, 5);

function rgba(r, g, b, a) {
  return { colorSpace: 0, components: { x: r, y: g, z: b, w: a }, spotColorName: '', tint: 1, externalReference: '' };
}

function describe(error) {
  return `refused: ${String(error && error.message ? error.message : error).replace(/\n$/, '').slice(0, 160)}`;
}

// What `run` answered (its text, or its refusal) and how long it took.
async function timed(run) {
  const start = process.hrtime.bigint();
  let outcome;
  try {
    outcome = await run();
  } catch (error) {
    outcome = describe(error);
  }
  return `${outcome} in ${(Number(process.hrtime.bigint() - start) / 1e9).toFixed(3)} s`;
}

// A page of `width` x `height` pixels in a new scene whose one block, as
// large as the page, has `fill`.
function pageWithBlock(engine, width, height, fill) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, width);
  engine.setHeight(page, height);
  engine.appendChild(scene, page);
  const block = engine.create('graphic');
  engine.setShape(block, engine.createShape('rect'));
  engine.setWidth(block, width);
  engine.setHeight(block, height);
  engine.setFill(block, fill);
  engine.appendChild(page, block);
  return { page, block };
}

// A page of `side` pixels whose block shows a gradient blurred uniformly
// (sigma 14), after `effects`; exported to PNG.
function exportBlurredPage({ engine }, side, effects = []) {
  const fill = engine.createFill('gradient/linear');
  engine.setGradientColorStops(fill, 'fill/gradient/colors',
    [{ stop: 0, color: rgba(1, 0, 0, 1) }, { stop: 1, color: rgba(0, 0, 1, 1) }]);
  const { page, block } = pageWithBlock(engine, side, side, fill);
  engine.setBlur(block, engine.createBlur('uniform'));
  engine.setBlurEnabled(block, true);
  for (const type of effects) engine.appendEffect(block, engine.createEffect(type));
  return timed(async () => `exported ${(await pumped(engine, engine.exportToBuffer(page, 'image/png'))).length} bytes`);
}

// Keys an effect is given in the rows of large blocks beyond its defaults:
// a LUT picture for the LUT filter (which has none), and clarity and
// sharpness for the adjustments (whose defaults leave the picture alone).
const effectSettings = {
  lut_filter: ({ engine, dir }, effect) => {
    const { encodePng } = require(path.join(tests, 'image_files.js'));
    // 5 x 5 tiles of 8 x 8: red across a tile, green down it, blue by tile.
    const lut = encodePng(40, 40, (x, y) => [(x % 8) * 36, (y % 8) * 36, (Math.floor(x / 8) + 5 * Math.floor(y / 8)) * 10, 255]);
    const file = path.join(dir, 'lut.png');
    fs.writeFileSync(file, Buffer.from(lut));
    engine.setString(effect, 'effect/lut_filter/lutFileURI', `file://${file}`);
  },
  adjustments_detail: ({ engine }, effect) => {
    engine.setFloat(effect, 'effect/adjustments/clarity', 0.5);
    engine.setFloat(effect, 'effect/adjustments/sharpness', 0.5);
  },
};

// A 200 x 160 page holding one block of `side` x 0.6 `side` units, centred
// on it, with a gradient fill and one effect of `type` (`adjustments_detail`
// is the adjustments with their detail keys set), exported as a PNG of 160
// px across: the rows of growing sides show whether the effect costs what
// the export draws of the block (plus its reach) or the block's whole area.
function exportLargeEffectedBlock(context, side, type) {
  const { engine } = context;
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 200);
  engine.setHeight(page, 160);
  engine.appendChild(scene, page);
  const block = engine.create('graphic');
  engine.setShape(block, engine.createShape('rect'));
  engine.setWidth(block, side);
  engine.setHeight(block, side * 0.6);
  engine.setPositionX(block, 100 - side / 2);
  engine.setPositionY(block, 80 - side * 0.3);
  engine.setFill(block, engine.createFill('gradient/linear'));
  engine.appendChild(page, block);
  const effect = engine.createEffect(type === 'adjustments_detail' ? 'adjustments' : type);
  effectSettings[type]?.(context, effect);
  engine.appendEffect(block, effect);
  const options = { targetWidth: 160, targetHeight: 128 };
  return timed(async () => `exported ${(await pumped(engine, engine.exportToBuffer(page, 'image/png', options))).length} bytes`);
}

// The rows of large effected blocks: every effect type the engine
// registers (read from its sources), and the adjustments' detail.
function largeEffectedBlockCases() {
  const { typeNames } = require('../scripts/type_names.js');
  const cases = {};
  for (const type of [...typeNames().EffectType, 'adjustments_detail']) {
    for (const side of [200, 2000, 20000]) {
      cases[`effect-${type}-block-${side}`] = (context) => exportLargeEffectedBlock(context, side, type);
    }
  }
  return cases;
}

// A 400 x 300 page whose block has `count` effects (posterize, every one a
// pass over the block's picture), exported.
function exportManyEffects({ engine }, count) {
  const { page, block } = pageWithBlock(engine, 400, 300, engine.createFill('color'));
  return timed(async () => {
    let added = 0;
    try {
      for (; added < count; added++) engine.appendEffect(block, engine.createEffect('posterize'));
    } catch (error) {
      return `${added} effects added, then ${describe(error)}`;
    }
    return `exported ${(await pumped(engine, engine.exportToBuffer(page, 'image/png'))).length} bytes`;
  });
}

// A text of `length` letters coloured one character at a time, each its own
// colour.
function colourEachCharacter({ engine }, length) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.replaceText(block, 'abcdefghij'.repeat(Math.ceil(length / 10)).slice(0, length));
  return timed(() => {
    for (let i = 0; i < length; i++) engine.setTextColor(block, rgba((i % 7) / 7, (i % 5) / 5, (i % 3) / 3, 1), i, i + 1);
    engine.update();
    return `${engine.getTextColors(block).length} colours`;
  });
}

// A ZIP of `count` stored entries of 16 bytes whose names are
// `nameLength` bytes long, loaded as a scene archive.
function loadLongNames({ engine, dir }, count, nameLength) {
  const { storedZip } = require(path.join(tests, 'zip_files.js'));
  const entries = [{ name: 'scene.scene', data: Buffer.from('QOR1e30=') }];
  for (let i = 0; i < count; i++) {
    const name = `images/${String(i).padStart(6, '0')}${'n'.repeat(nameLength - 17)}.png`;
    entries.push({ name, data: Buffer.alloc(16, i & 255) });
  }
  const file = path.join(dir, 'names.zip');
  fs.writeFileSync(file, storedZip(entries));
  const size = fs.statSync(file).size;
  return timed(async () => {
    let longest = 0;
    const promise = engine.loadSceneFromArchiveURL(`file://${file}`);
    let settled = false;
    promise.then(() => { settled = true; }, () => { settled = true; });
    while (!settled) {
      const start = Date.now();
      engine.update();
      longest = Math.max(longest, Date.now() - start);
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    let outcome = 'loaded';
    await promise.catch((error) => { outcome = describe(error); });
    return `${(size / 1e6).toFixed(0)} MB: ${outcome}, longest update ${longest} ms`;
  });
}

// A compressed scene of `prefix` and a gibibyte of `byte`, loaded.
function loadFlood({ engine }, byte, prefix) {
  const text = `QOR2${zstdRepeated(byte, 1024 ** 3, prefix).toString('base64')}`;
  return timed(async () => {
    await engine.loadSceneFromString(text);
    return 'loaded';
  });
}

// An SVG image of one <text> of `spans` spans of 499 W at 65,000 px, on one
// line or each placed anew, exported.
function exportSpans({ engine, dir }, spans, placed) {
  const span = (i) => `<tspan${placed ? ` x="0" y="${100 + i * 10}"` : ''}>${'W'.repeat(499)}</tspan>`;
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200"><g font-size="65000">' +
    `<text x="0" y="100">${Array.from({ length: spans }, (_, i) => span(i)).join('')}</text></g></svg>`;
  return exportPicture({ engine, dir }, Buffer.from(svg), 'spans.svg');
}

// An image fill of `bytes`, exported.
function exportPicture({ engine, dir }, bytes, name) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  const animated = name.endsWith('.json');
  const fill = engine.createFill(animated ? 'video' : 'image');
  engine.setString(fill, animated ? 'fill/video/fileURI' : 'fill/image/imageFileURI', `file://${file}`);
  const { page } = pageWithBlock(engine, 400, 300, fill);
  return timed(async () => `exported ${(await pumped(engine, engine.exportToBuffer(page, 'image/png'))).length} bytes`);
}

// A 556-byte Lottie animation whose embedded 8 x 8 PNG has image data that
// declares 536,871,041 bytes.
function lottieWithDeclaringPicture() {
  const { encodePng } = require(path.join(tests, 'image_files.js'));
  const png = Buffer.from(encodePng(8, 8, () => [255, 0, 0, 255]));
  const idat = png.indexOf('IDAT');
  png.writeUInt32BE(536871041, idat - 4);
  return Buffer.from(JSON.stringify({
    v: '5.5.2', fr: 30, ip: 0, op: 30, w: 8, h: 8,
    assets: [{ id: 'i', w: 8, h: 8, u: '', p: `data:image/png;base64,${png.toString('base64')}`, e: 1 }],
    layers: [{ ty: 2, ind: 1, refId: 'i', ip: 0, op: 30, st: 0,
      ks: { o: { a: 0, k: 100 }, p: { a: 0, k: [0, 0, 0] }, a: { a: 0, k: [0, 0, 0] }, s: { a: 0, k: [100, 100, 100] },
        r: { a: 0, k: 0 } } }],
  }));
}

// An audio block of an MP3 whose ID3 tag declares 256 MiB, force-loaded.
function loadTaggedSound({ engine, dir }) {
  const { mp3WithOversizedTag } = require(path.join(tests, 'fixtures', 'hostile_files.js'));
  const file = path.join(dir, 'tag.mp3');
  fs.writeFileSync(file, mp3WithOversizedTag());
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const audio = engine.create('audio');
  engine.setString(audio, 'audio/fileURI', `file://${file}`);
  engine.appendChild(page, audio);
  return timed(async () => {
    await pumped(engine, engine.forceLoadAVResource(audio));
    return `loaded, ${JSON.stringify(engine.getState(audio))}`;
  });
}

module.exports = {
  'blurred-page-4096': (context) => exportBlurredPage(context, 4096),
  'blurred-page-8192': (context) => exportBlurredPage(context, 8192),
  'blurred-page-11585': (context) => exportBlurredPage(context, 11585),
  'blurred-page-16384': (context) => exportBlurredPage(context, 16384),
  'five-effects-16384': (context) =>
    exportBlurredPage(context, 16384, ['adjustments', 'posterize', 'vignette', 'glow', 'pixelize']),
  'effects-10000': (context) => exportManyEffects(context, 10000),
  ...largeEffectedBlockCases(),
  'text-colours-2000': (context) => colourEachCharacter(context, 2000),
  'text-colours-8000': (context) => colourEachCharacter(context, 8000),
  'zip-names-3000x65000': (context) => loadLongNames(context, 3000, 65000),
  'document-object-spaces-1g': (context) => loadFlood(context, 0x20, '{'),
  'document-key-spaces-1g': (context) => loadFlood(context, 0x20, '{"a"'),
  'document-string-1g': (context) => loadFlood(context, 0x78, '{"a":"'),
  'svg-spans-5-on-a-line': (context) => exportSpans(context, 5, false),
  'svg-spans-20-on-a-line': (context) => exportSpans(context, 20, false),
  'svg-spans-20-placed': (context) => exportSpans(context, 20, true),
  'lottie-png-idat-512m': (context) => exportPicture(context, lottieWithDeclaringPicture(), 'declaring.json'),
  'mp3-id3-audio-block': (context) => loadTaggedSound(context),
};
