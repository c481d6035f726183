// Folders of any name as a user's files lie in them: a base path (as a
// plain path and as its file URI) in a folder named with spaces, letters
// beyond ASCII, "#", "%", "?", ";", quotes, long names and leading dots,
// below which relative URIs (with ".." parts that stay inside) read a
// picture, a scene archive saved there loads again by a relative URI and by
// its file URI, and blocks loaded by their file URI find their pictures
// through "{{scene_root}}"; and the ways out of the base path (".." parts,
// their escapes, a link, a folder whose name begins as the base path's)
// refused with the reason, whatever the folders' names.
//
// Test seconds: 10
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { mod } = require('./support.js');
const { addGraphic, pageOfSize, pageWithGraphic } = require('./blocks_support.js');
const { decodePng, encodePng } = require('./image_files.js');
const { settle } = require('./media_engine.js');

const NAMES = ['plain', 'a b', ' leading space', 'grüße ü', '#1', '100%', '100%25', 'what?', 'semi;colon',
  'it\'s "quoted"', 'amp&=+', '..dots', 'ü'.repeat(120), 'x'.repeat(250)];
const RED = [255, 0, 0, 255];
const redPng = () => encodePng(4, 4, () => RED);

// A root folder that the test removes, holding `name`/base/in/red.png,
// `name`/outside/red.png, `name`/base2/red.png and a link
// `name`/base/link to `name`/outside.
function folders(t, name) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'folder-names-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const top = path.join(root, name);
  const base = path.join(top, 'base');
  for (const folder of [path.join(base, 'in'), path.join(top, 'outside'), path.join(top, 'base2')]) {
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'red.png'), redPng());
  }
  fs.symlinkSync(path.join(top, 'outside'), path.join(base, 'link'));
  return { root, top, base };
}

// The pixel that `uri` shows as the image fill of a page's graphic, or the
// export's error.
async function shown(engine, uri) {
  const { page } = pageOfSize(engine, [20, 20]);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  addGraphic(engine, page, 'rect', [0, 0, 20, 20], fill);
  engine.update();
  try {
    return decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png'))).at(10, 10);
  } catch (error) {
    return error.message;
  }
}

// A scene archive of a page with a picture held in a buffer.
async function sceneArchive() {
  const engine = mod.createEngine('', 'cpu');
  try {
    const picture = engine.createBuffer();
    engine.setBufferData(picture, 0, new Uint8Array(redPng()));
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', picture);
    const { scene } = pageWithGraphic(engine, [20, 20], 'rect', [0, 0, 20, 20], fill);
    return Buffer.from(await settle(engine, engine.saveSceneToArchive(scene)));
  } finally {
    engine.dispose();
  }
}

// A blocks document of a graphic whose picture is "{{scene_root}}/in/red.png".
async function blocksDocument() {
  const engine = mod.createEngine('', 'cpu');
  try {
    const { graphic } = pageWithGraphic(engine, [20, 20], 'rect', [0, 0, 20, 20], engine.createFill('image'));
    engine.setString(engine.getFill(graphic), 'fill/image/imageFileURI', '{{scene_root}}/in/red.png');
    return await settle(engine, engine.saveBlocksToString([graphic]));
  } finally {
    engine.dispose();
  }
}

const baseGivings = [['as a folder path', (base) => `${base}/`], ['as its file URI', (base) => `${pathToFileURL(base).href}/`]];

test('below a base path in a folder of any name, relative URIs, archives and blocks documents load', async (t) => {
  const [archive, blocks] = [await sceneArchive(), await blocksDocument()];
  const wrong = [];
  for (const name of NAMES) {
    const { base } = folders(t, name);
    fs.writeFileSync(path.join(base, 'in', 'scene.zip'), archive);
    fs.writeFileSync(path.join(base, 'graphic.blocks'), blocks);
    for (const [how, given] of baseGivings) {
      const label = `${JSON.stringify(name.slice(0, 24))} ${how}`;
      const engine = mod.createEngine(given(base), 'cpu');
      t.after(() => engine.dispose());
      for (const uri of ['in/red.png', './in/../in/red.png', '../base/in/red.png', `${pathToFileURL(base).href}/in/red.png`]) {
        const pixel = await shown(engine, uri);
        if (!Array.isArray(pixel) || pixel.join() !== RED.join()) wrong.push(`${label}, ${uri}: ${pixel}`);
      }
      for (const uri of ['in/scene.zip', `${pathToFileURL(path.join(base, 'in', 'scene.zip')).href}`]) {
        try {
          await settle(engine, engine.loadSceneFromArchiveURL(uri));
          const [page] = engine.findByType('page');
          const pixel = decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png'))).at(10, 10);
          if (pixel.join() !== RED.join()) wrong.push(`${label}, the archive ${uri}: ${pixel}`);
        } catch (error) {
          wrong.push(`${label}, the archive ${uri}: ${error.message}`);
        }
      }
      try {
        const [page] = engine.findByType('page');
        const [block] = await settle(engine, engine.loadBlocksFromURL(pathToFileURL(path.join(base, 'graphic.blocks')).href));
        engine.appendChild(page, block);
        engine.update();
        const pixel = decodePng(await settle(engine, engine.exportToBuffer(page, 'image/png'))).at(10, 10);
        if (pixel.join() !== RED.join()) wrong.push(`${label}, the blocks document: ${pixel}`);
      } catch (error) {
        wrong.push(`${label}, the blocks document: ${error.message}`);
      }
    }
  }
  assert.deepEqual(wrong, []);
});

test('the ways out of a base path in a folder of any name are refused, saying why', async (t) => {
  const wrong = [];
  for (const name of NAMES) {
    const { base, top } = folders(t, name);
    const engine = mod.createEngine(`${base}/`, 'cpu');
    t.after(() => engine.dispose());
    const baseUri = pathToFileURL(base).href;
    const ways = ['../outside/red.png', '%2E%2E/outside/red.png', '..%2Foutside/red.png', 'in/..%2F..%2Foutside/red.png',
      'link/red.png', '../base2/red.png', `${baseUri}/../outside/red.png`, `${baseUri}2/red.png`];
    for (const uri of ways) {
      const answer = await shown(engine, uri);
      if (typeof answer !== 'string' || !answer.includes('FILE_FETCH_FAILED: outside the folders the engine may read')) {
        wrong.push(`${JSON.stringify(name.slice(0, 24))}, ${uri}: ${answer}`);
      }
    }
    // Nothing outside was touched.
    assert.deepEqual(fs.readdirSync(path.join(top, 'outside')), ['red.png']);
  }
  assert.deepEqual(wrong, []);
});
