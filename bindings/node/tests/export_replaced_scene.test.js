// Video and sound exports and thumbnail work whose scene a load or a new
// scene replaced while they ran: each ends with an error, answered once, and
// the new scene's page (which a load gives the old page's id) keeps its time
// and its children.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { mod } = require('./support.js');
const { audioBlock, settle, timedPage, videoPage } = require('./media_engine.js');
const { dir } = require('./media_files.js');
const { animatedPage } = require('./video_export_support.js');

const nextFrame = () => new Promise((resolve) => setTimeout(setImmediate, 5, resolve));

const exporters = {
  video: (engine, page, result) => engine.exportVideoToBuffer(page, 0, 3, 'video/mp4', () => {}, result, {}),
  wav: (engine, page, result) => engine.exportAudioToBuffer(page, 0, 3, 'audio/wav', () => {}, result, {}),
  m4a: (engine, page, result) => engine.exportAudioToBuffer(page, 0, 3, 'audio/mp4', () => {}, result, {}),
};

const replacements = {
  // The saved scene loaded again: its page gets the exported page's id.
  load: (engine, saved) => settle(engine, engine.loadSceneFromString(saved)),
  create: (engine) => engine.createVideoScene(),
};

async function frames(engine, count) {
  for (let i = 0; i < count; i++) {
    engine.update();
    await nextFrame();
  }
}

for (const [kind, start] of Object.entries(exporters)) {
  for (const [how, replace] of Object.entries(replacements)) {
    test(`a ${kind} export of a page that a scene ${how} replaced ends with an error, once`, async (t) => {
      const engine = mod.createEngine(dir, 'cpu');
      t.after(() => engine.dispose());
      const { page } = animatedPage(engine, 3);
      // A 3-s page mixes in three passes and draws one frame a pass: the
      // export is under way when the scene goes.
      const saved = await settle(engine, engine.saveSceneToString(engine.getParent(page)));
      engine.setPlaybackTime(page, 1.25);
      const answers = [];
      start(engine, page, (error, data) => answers.push({ error, data }));
      await frames(engine, 2);
      assert.equal(answers.length, 0, 'the export runs when the scene goes');
      await replace(engine, saved);
      const pages = engine.findByType('page');
      if (how === 'load') assert.deepEqual(pages, [page], 'the loaded page has the exported page\'s id');
      const children = pages.map((p) => engine.getChildren(p));
      for (const begin = Date.now(); answers.length === 0 && Date.now() - begin < 30000;) await frames(engine, 1);
      await frames(engine, 20);
      assert.equal(answers.length, 1, 'answered once');
      const [{ error, data }] = answers;
      assert.ok(error instanceof Error, 'an error, no file');
      assert.equal(data, undefined);
      assert.match(error.message, /^\[the scene was replaced while exporting it\] Block \d+ is unknown\./);
      for (const [i, p] of pages.entries()) {
        assert.equal(engine.getPlaybackTime(p), 0, 'the new page keeps its own time');
        assert.deepEqual(engine.getChildren(p), children[i], 'and its own children');
      }
      // The engine exports again: nothing of the ended export holds it.
      const current = how === 'load' ? pages[0] : animatedPage(engine, 1).page;
      const again = [];
      start(engine, current, (e, d) => again.push({ e, d }));
      for (const begin = Date.now(); again.length === 0 && Date.now() - begin < 60000;) await frames(engine, 1);
      assert.equal(again.length, 1);
      assert.equal(again[0].e, null, String(again[0].e));
    });
  }
}

// An image or PDF export that waits for a picture still loading (the URI
// resolver has not answered) when a load replaces the scene ends with the
// same error at its next try: not the loaded page under the old page's id.
for (const mime of ['image/png', 'application/pdf']) {
  test(`a ${mime} export waiting for its picture ends with an error when a load replaces the scene`, async (t) => {
    const engine = mod.createEngine(dir, 'cpu');
    t.after(() => engine.dispose());
    const { page } = animatedPage(engine, 1);
    const saved = await settle(engine, engine.saveSceneToString(engine.getParent(page)));
    const held = [];
    engine.setURIResolverAsync((uri, done) => (uri === 'pictures/held.png' ? held.push(done) : done(uri)));
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', 'pictures/held.png');
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    engine.setFill(graphic, fill);
    engine.appendChild(page, graphic);
    const answers = [];
    engine.exportToBuffer(page, mime).then((data) => answers.push({ data }), (error) => answers.push({ error }));
    await frames(engine, 5);
    assert.equal(answers.length, 0, 'the export waits for its picture');
    assert.ok(held.length > 0, 'the picture waits for the resolver');
    await replacements.load(engine, saved);
    assert.deepEqual(engine.findByType('page'), [page]);
    for (const begin = Date.now(); answers.length === 0 && Date.now() - begin < 30000;) await frames(engine, 1);
    await frames(engine, 5);
    assert.equal(answers.length, 1);
    assert.match(String(answers[0].error?.message), /^\[the scene was replaced while exporting it\] Block \d+ is unknown\./);
    for (const done of held) done(new Error('no such picture'));
    // The loaded page exports.
    const again = await settle(engine, engine.exportToBuffer(page, mime));
    assert.ok(again.length > 0);
  });
}

// Thumbnail work still running when a load or a new scene replaces the
// scene: the pictures it waits for are served by a server that never
// answers, or it has thousands of frames to draw. Each ends with the same
// error at its next step, answered once through its callback or promise,
// and delivers nothing of the new scene's block that has its block's id.
async function stalledServer(t) {
  const server = http.createServer(() => {});
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => { server.closeAllConnections(); server.close(); });
  return (name) => `http://127.0.0.1:${server.address().port}/${name}`;
}

// Each row makes its block, starts the work on it with `answer` (called
// with an Error or 'value' for each answer) and hands back the block.
const viaCallback = (answer) => (error) => answer(error ?? 'value');
const viaPromise = (promise, answer) => promise.then(() => answer('value'), answer);
const thumbnailRows = {
  'a block thumbnail sequence': (engine, answer) => {
    const page = timedPage(engine, [32, 32], 60);
    engine.generateVideoThumbnailSequence(page, 16, 0, 60, 10000, viaCallback(answer));
    return page;
  },
  'a video thumbnail sequence of a video that loads': (engine, answer, url) => {
    const { fill } = videoPage(engine, url('frames.mp4'));
    engine.generateVideoThumbnailSequence(fill, 16, 0, 1, 4, viaCallback(answer));
    return fill;
  },
  'an audio thumbnail sequence of audio that loads': (engine, answer, url) => {
    const audio = audioBlock(engine, url('wave.wav'));
    engine.generateAudioThumbnailSequence(audio, 10, 0, 10, 100, 1, viaCallback(answer));
    return audio;
  },
  'a video fill thumbnail': (engine, answer, url) => {
    const { fill } = videoPage(engine, url('a.mp4'));
    viaPromise(engine.getVideoFillThumbnail(fill, 16), answer);
    return fill;
  },
  'a video fill thumbnail atlas': (engine, answer, url) => {
    const { fill } = videoPage(engine, url('b.mp4'));
    viaPromise(engine.getVideoFillThumbnailAtlas(fill, 2, 2, 16), answer);
    return fill;
  },
  'a page thumbnail atlas': (engine, answer, url) => {
    const { page } = videoPage(engine, url('c.mp4'));
    viaPromise(engine.getPageThumbnailAtlas(page, 2, 2, 16), answer);
    return page;
  },
};

for (const [kind, start] of Object.entries(thumbnailRows)) {
  for (const how of Object.keys(replacements)) {
    test(`${kind} whose scene a scene ${how} replaced ends with an error, once`, async (t) => {
      const url = await stalledServer(t);
      const engine = mod.createEngine(dir, 'cpu');
      t.after(() => engine.dispose());
      const answers = [];
      const block = start(engine, (a) => answers.push(a), url);
      await frames(engine, 4);
      assert.ok(answers.every((a) => a === 'value'), `still running when the scene goes: ${answers}`);
      const saved = await settle(engine, engine.saveSceneToString(engine.findByType('scene')[0]));
      const before = answers.length;
      await replacements[how](engine, saved);
      if (how === 'load') assert.ok(engine.isValid(block), 'the loaded scene has a block of the same id');
      for (const begin = Date.now(); answers.length === before && Date.now() - begin < 15000;) await frames(engine, 1);
      await frames(engine, 10);
      const after = answers.slice(before);
      assert.equal(after.length, 1, `answered once after the scene went: ${after}`);
      assert.ok(after[0] instanceof Error, String(after[0]));
      assert.match(after[0].message, /^\[the scene was replaced while exporting it\] Block \d+ is unknown\./);
      assert.match(after[0].message, new RegExp(`Block ${block} is unknown`));
    });
  }
}
