// A base path beyond ASCII: the engine keeps it percent-encoded as a URI, so
// that the URIs joined onto it parse and its files load.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { mod } = require('./support.js');
const { pageWithPictureAndText } = require('./blocks_support.js');
const { assertPixel, decodePng, encodePng } = require('./image_files.js');
const { settle } = require('./media_engine.js');

// A folder "bilder-ü" holding a red picture, and its URI as the engine
// keeps it.
function folderBeyondAscii(t) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'base-path-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const folder = path.join(root, 'bilder-ü');
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, 'rot.png'), encodePng(4, 4, () => [255, 0, 0, 255]));
  return { folder, kept: `file://${root}/bilder-%C3%BC/` };
}

// Ways of giving the base path: [name, engine of it].
const givings = [
  ['a file URI given to createEngine', (folder) => mod.createEngine(`file://${folder}/`, 'cpu')],
  ['a plain folder path given to createEngine', (folder) => mod.createEngine(`${folder}/`, 'cpu')],
  ['a file URI set as the setting', (folder) => {
    const engine = mod.createEngine('', 'cpu');
    engine.setSettingString('basePath', `file://${folder}/`);
    return engine;
  }],
];

test('a base path beyond ASCII is kept percent-encoded: a page with text exports and a relative URI below it loads',
  async (t) => {
    for (const [name, make] of givings) {
      const { folder, kept } = folderBeyondAscii(t);
      const engine = make(folder);
      t.after(() => engine.dispose());
      assert.equal(engine.getSettingString('basePath'), kept, name);
      const { page, fill } = pageWithPictureAndText(engine, 'rot.png', 40);
      const image = decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png')));
      assertPixel(image.at(10, 10), [255, 0, 0, 255], 2, `${name}: the picture below the base path`);
      assert.deepEqual(engine.getState(fill), { type: 'Ready' }, name);
    }
  });

test('a base path beyond ASCII given to an asset document is kept the same way', (t) => {
  const { folder, kept } = folderBeyondAscii(t);
  const engine = mod.createEngine('', 'cpu');
  t.after(() => engine.dispose());
  const document = JSON.stringify({ id: 'bilder', assets: [{ id: 'rot', meta: { uri: '{{base_url}}rot.png' } }] });
  engine.addLocalAssetSourceFromJSONString(document, `${folder}/`);
  return engine.findAssetSourceAssets('bilder', { perPage: 10 }).then(({ assets }) => {
    assert.equal(assets[0].meta.uri, `${kept}rot.png`);
  });
});

// A plain folder path names the folder its "file" URI names, and the URIs
// joined onto it are read as URIs there too: their escapes decoded, their
// query and fragment no part of the file's name, whether or not the folder's
// own name needed escaping.
test('relative URIs read the same files below a plain folder path as below its file URI', async (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'base-path-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  for (const folder of ['plain', 'bilder-ü']) {
    fs.mkdirSync(path.join(root, folder, 'a b'), { recursive: true });
    fs.writeFileSync(path.join(root, folder, 'a b', 'rot.png'), encodePng(4, 4, () => [255, 0, 0, 255]));
  }
  const uris = ['a%20b/rot.png', 'a%20b/rot%2Epng', 'a%20b/rot.png?v=2', 'a%20b/rot.png#top', '/a%20b/rot.png'];
  for (const folder of ['plain', 'bilder-ü']) {
    for (const given of [`${root}/${folder}/`, `file://${root}/${folder}/`]) {
      const engine = mod.createEngine(given, 'cpu');
      t.after(() => engine.dispose());
      for (const uri of uris) {
        const { page, fill } = pageWithPictureAndText(engine, uri, 40);
        const image = decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png')));
        assertPixel(image.at(10, 10), [255, 0, 0, 255], 2, `${uri} below ${given}`);
        assert.deepEqual(engine.getState(fill), { type: 'Ready' }, `${uri} below ${given}`);
      }
    }
  }
  // A scheme is the same in capitals.
  const engine = mod.createEngine(`${root}/plain/`, 'cpu');
  t.after(() => engine.dispose());
  for (const uri of [`FILE://${root}/plain/a%20b/rot.png`, `File://${root}/plain/a%20b/rot.png`]) {
    const { page, fill } = pageWithPictureAndText(engine, uri, 40);
    const image = decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png')));
    assertPixel(image.at(10, 10), [255, 0, 0, 255], 2, uri);
    assert.deepEqual(engine.getState(fill), { type: 'Ready' }, uri);
  }
});

// The folders an engine without a base path may read, listed by path or by
// file URI whatever their names hold: a ";" separates the list, so a folder
// named with one is listed by its URI, "%3B" in its place.
test('web/localFileDirectories lists folders of any name by path or by file URI', async (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'base-path-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const uriOf = (folder) => `file://${encodeURI(folder).replace(/#/g, '%23').replace(/;/g, '%3B')}`;
  const cases = [
    ['plain', (folder) => folder, true],
    ['a b #1 ü', (folder) => folder, true],
    ['a b #1 ü', (folder) => `${uriOf(folder)}/`, true],
    ['100%', uriOf, true],
    ['semi;colon', uriOf, true],
    ['semi;colon', (folder) => folder, false],
  ];
  for (const [name, listed, reads] of cases) {
    const folder = path.join(root, name);
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'rot.png'), encodePng(4, 4, () => [255, 0, 0, 255]));
    const engine = mod.createEngine('', 'cpu');
    t.after(() => engine.dispose());
    const list = `/no/such/folder;${listed(folder)};${root}/elsewhere`;
    engine.setSettingString('web/localFileDirectories', list);
    const { page, fill } = pageWithPictureAndText(engine, `${uriOf(folder)}/rot.png`, 40);
    const exported = settle(engine, engine.exportToBuffer(page, 'image/png'));
    if (reads) {
      assertPixel(decodePng(await exported).at(10, 10), [255, 0, 0, 255], 2, list);
      assert.deepEqual(engine.getState(fill), { type: 'Ready' }, list);
    } else {
      await assert.rejects(exported, /outside the folders the engine may read/, list);
    }
  }
});
