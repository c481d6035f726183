// The typefaces of a document's texts travel with its scene and block-set
// documents; a loaded scene brings its own and drops those no text names.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine, mod } = require('./support.js');
const { pump } = require('../../../index.js');
const { sceneWithPage, throwsEngineError } = require('./blocks_support.js');

const DEJAVU = 'file:///usr/share/fonts/truetype/dejavu';
const SANS = {
  name: 'DejaVu Sans',
  fonts: [{ uri: `${DEJAVU}/DejaVuSans.ttf`, subFamily: 'Book', weight: 'normal', style: 'normal' }],
};
const SERIF = {
  name: 'DejaVu Serif',
  fonts: [{ uri: `${DEJAVU}/DejaVuSerif.ttf`, subFamily: 'Book', weight: 'normal', style: 'normal' }],
};
const NO_TYPEFACE = 'block has no typeface set and the default font is not registered as a typeface.';

function textWithTypeface(engine, page, text, typeface) {
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.replaceText(block, text);
  engine.setFont(block, typeface.fonts[0].uri, typeface);
  return block;
}

// The ids of the typeface assets of a saved document ("QOR1" and Base64).
const savedTypefaces = (text) =>
  JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8')).documentTypefaces.map((asset) => asset.id);

test('a saved scene carries the typefaces its texts name, and loading it brings them back', async (t) => {
  const engine = cpuEngine(t);
  const { scene, page } = sceneWithPage(engine);
  textWithTypeface(engine, page, 'Sans', SANS);
  const gone = textWithTypeface(engine, page, 'Serif', SERIF);
  engine.destroy(gone);
  const text = await engine.saveSceneToString(scene);
  assert.deepEqual(savedTypefaces(text), ['DejaVu Sans']);

  const other = cpuEngine(t);
  const { page: otherPage } = sceneWithPage(other);
  textWithTypeface(other, otherPage, 'Serif', SERIF);
  await other.loadSceneFromString(text);
  const [loaded] = other.findByType('text');
  assert.deepEqual(other.getTypeface(loaded), { ...SANS, fonts: [{ ...SANS.fonts[0] }] });
  assert.equal(other.getString(loaded, 'text/text'), 'Sans');
});

test('loaded blocks bring the typefaces of their texts into the document', async (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = textWithTypeface(engine, page, 'Serif', SERIF);
  const text = await engine.saveBlocksToString([block]);
  assert.deepEqual(savedTypefaces(text), ['DejaVu Serif']);

  const other = cpuEngine(t);
  const { page: otherPage } = sceneWithPage(other);
  const [loaded] = await other.loadBlocksFromString(text);
  other.appendChild(otherPage, loaded);
  assert.equal(other.getTypeface(loaded).name, 'DejaVu Serif');
  // A block without a typeface of its own finds none.
  const plain = other.create('text');
  other.appendChild(otherPage, plain);
  throwsEngineError(() => other.getTypeface(plain), NO_TYPEFACE);
});

// Blocks whose typeface the document knows already under other URIs (the
// same fonts from a second load of an archive, say) take the document's
// fonts: every run of their texts, in each of its styles, names the
// document's font of that style, so that the styles read back as written.
test('loaded blocks of a typeface the document holds under other URIs keep the style of every run', async (t) => {
  const typefaceIn = (folder) => ({
    name: 'DejaVu Sans',
    fonts: [
      { uri: `${folder}/DejaVuSans.ttf`, subFamily: 'Book', weight: 'normal', style: 'normal' },
      { uri: `${folder}/DejaVuSans-Bold.ttf`, subFamily: 'Bold', weight: 'bold', style: 'normal' },
      { uri: `${folder}/DejaVuSans-Oblique.ttf`, subFamily: 'Oblique', weight: 'normal', style: 'italic' },
      { uri: `${folder}/DejaVuSans-BoldOblique.ttf`, subFamily: 'Bold Oblique', weight: 'bold', style: 'italic' },
    ],
  });
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = textWithTypeface(engine, page, 'plain bold italic both', typefaceIn('file:///srv/copies'));
  engine.setTextFontWeight(block, 'bold', 6, 10);
  engine.setTextFontStyle(block, 'italic', 11, 17);
  engine.setTextFontWeight(block, 'bold', 18, 22);
  engine.setTextFontStyle(block, 'italic', 18, 22);
  const text = await engine.saveBlocksToString([block]);

  const other = cpuEngine(t);
  const { page: otherPage } = sceneWithPage(other);
  textWithTypeface(other, otherPage, 'held', typefaceIn(DEJAVU));
  const [loaded] = await other.loadBlocksFromString(text);
  other.appendChild(otherPage, loaded);
  const held = typefaceIn(DEJAVU).fonts.map((font) => font.uri);
  assert.deepEqual(other.getTypeface(loaded).fonts.map((font) => font.uri), held);
  const cases = [[0, 5, 'normal', 'normal'], [6, 10, 'bold', 'normal'], [11, 17, 'normal', 'italic'], [18, 22, 'bold', 'italic']];
  for (const [from, to, weight, style] of cases) {
    assert.deepEqual([other.getTextFontWeights(loaded, from, to), other.getTextFontStyles(loaded, from, to)],
      [[weight], [style]], `${from}..${to}`);
  }
  // Every font the text names is one of the document's.
  const saved = JSON.stringify(JSON.parse(Buffer.from((await other.saveBlocksToString([loaded])).slice(4), 'base64')).designElements);
  assert.ok(!saved.includes('/srv/copies'), 'no run keeps a font of the loaded copy');
});

// A new scene replaces the document: the typefaces of the old one's texts
// go with it, and so do the buffers of their fonts that a loaded archive
// made, as its other buffers do.
test('a new scene holds none of the typefaces of the scene it replaces, nor the buffers of their fonts', async (t) => {
  const engine = mod.createEngine(`${DEJAVU}/`, 'cpu');
  t.after(() => engine.dispose());
  const typefaces = async () =>
    (await engine.findAssetSourceAssets('velmar.document-typefaces', { page: 0, perPage: 10 })).assets.map((a) => a.id);
  const { scene, page } = sceneWithPage(engine);
  textWithTypeface(engine, page, 'Sans', SANS);
  await pump(engine, engine.forceLoadResources([]));
  const archive = await pump(engine, engine.saveSceneToArchive(scene));
  for (const replace of [() => engine.createScene(), () => engine.createVideoScene()]) {
    const held = engine.createBuffer();
    engine.setBufferData(held, 0, archive);
    await pump(engine, engine.loadSceneFromArchiveURL(held));
    assert.deepEqual(await typefaces(), ['DejaVu Sans']);
    assert.match(engine.getTypeface(engine.findByType('text')[0]).fonts[0].uri, /^buffer:\/\//);
    engine.destroyBuffer(held);
    replace();
    assert.deepEqual(await typefaces(), []);
    assert.deepEqual(engine.cloneBuffers().map((b) => b.uri), []);
  }
});
