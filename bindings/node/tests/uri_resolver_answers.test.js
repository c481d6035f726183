// What a host URI resolver answers is the load's outcome: an answer longer
// than "web/maxUriLength" (1,048,576 bytes by default) or no URI at all, and
// a resolver's error, fail the image fill, and an export waiting for it
// rejects. The failure stays (the resolver is not asked again at every
// frame) until the host installs a resolver again.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { mod } = require('./support.js');
const { pageWithGraphic } = require('./blocks_support.js');
const { encodePng } = require('./image_files.js');

const LIMIT = 1 << 20;
const TOO_LONG = 'the URI resolver\'s answer is longer than "web/maxUriLength" (1048576 bytes)';

function engineBelow(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'resolver-answers-'));
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => {
    engine.dispose();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return { engine, dir };
}

// Installs `answer` (the URI for "pictures/a"; every other URI stays) as
// the synchronous or the asynchronous resolver; counts the questions about
// "pictures/a".
function install(engine, asynchronous, answer) {
  const asked = { count: 0 };
  const resolve = (uri) => {
    if (uri !== 'pictures/a') return uri;
    asked.count += 1;
    return answer();
  };
  if (asynchronous) {
    engine.setURIResolverAsync((uri, done) => {
      try {
        done(resolve(uri));
      } catch (error) {
        done(error);
      }
    });
  } else {
    engine.setURIResolver(resolve);
  }
  return asked;
}

// The export of a page whose image fill names "pictures/a": its outcome
// ('resolved' or the rejection's message) once it settles.
async function exportOutcome(engine, uri = 'pictures/a') {
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  const { page } = pageWithGraphic(engine, [8, 8], 'rect', [0, 0, 8, 8], fill);
  let outcome = 'pending';
  engine.exportToBuffer(page, 'image/png').then(() => { outcome = 'resolved'; }, (error) => { outcome = error.message; });
  for (const start = Date.now(); outcome === 'pending' && Date.now() - start < 20000;) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  return { outcome, fill, page };
}

// An answer of exactly `length` characters: a file below the base path
// that is not there.
const fileAnswer = (dir, length) => {
  const head = `file://${dir}/`;
  return head + 'a'.repeat(length - head.length - 4) + '.png';
};

const cases = [
  ['one character over the limit', (dir) => fileAnswer(dir, LIMIT + 1), TOO_LONG],
  ['far over the limit', (dir) => fileAnswer(dir, 8 * LIMIT), TOO_LONG],
  ['at the limit (refused by the file read, not by the limit)', (dir) => fileAnswer(dir, LIMIT), 'File name too long'],
  ['no URI', () => 'bilder-ü.png', "the URI resolver's answer is no URI"],
  ['a scheme no loader reads', () => 'gopher://host/a.png', 'no loader reads "gopher" URIs'],
  ['an error', () => { throw new Error('not here'); }, null],
];

for (const asynchronous of [false, true]) {
  const kind = asynchronous ? 'asynchronous' : 'synchronous';
  for (const [what, answer, reason] of cases) {
    if (asynchronous === false && reason === null) continue;  // a synchronous resolver answers no error
    test(`a ${kind} resolver's answer that is ${what} fails the fill and the export`, async (t) => {
      const { engine, dir } = engineBelow(t);
      const asked = install(engine, asynchronous, () => answer(dir));
      const { outcome, fill } = await exportOutcome(engine);
      assert.match(outcome, /^The export was cancelled due to block \d+ having an error: FILE_FETCH_FAILED: /);
      assert.ok(outcome.includes(reason ?? 'the URI resolver failed: not here'), outcome.slice(0, 300));
      if (reason === TOO_LONG) {
        assert.ok(outcome.endsWith(`${TOO_LONG} (pictures/a)\n`), 'the message names the URI the scene gave');
        assert.ok(outcome.length < 1000, 'the answer is not echoed');
      }
      // The failure stays: later frames do not ask the resolver again.
      for (let i = 0; i < 5; i++) {
        engine.update();
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
      assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'FileFetch' });
      assert.equal(asked.count, 1);
    });
  }
}

// Without a host resolver no resolver answered: the URI itself is named as
// what does not parse, with or without a base path to join it onto.
test('without a host resolver, a URI that does not parse fails the fill and says so', async (t) => {
  for (const basePath of [null, '']) {
    const { engine, dir } = engineBelow(t);
    if (basePath !== null) engine.setSettingString('basePath', basePath);
    const { outcome, fill } = await exportOutcome(engine, 'bilder-ü.png');
    assert.match(outcome, /^The export was cancelled due to block \d+ having an error: FILE_FETCH_FAILED: /);
    assert.ok(outcome.includes('the URI does not parse: '), `${dir}: ${outcome.slice(0, 300)}`);
    assert.ok(!outcome.includes('resolver'), outcome.slice(0, 300));
    assert.deepEqual(engine.getState(fill), { type: 'Error', errorType: 'FileFetch' });
  }
});

test('a resolver installed after a failed answer is asked again, and its answer loads', async (t) => {
  const { engine, dir } = engineBelow(t);
  install(engine, false, () => fileAnswer(dir, LIMIT + 1));
  const { outcome, page, fill } = await exportOutcome(engine);
  assert.ok(outcome.includes(TOO_LONG));
  const picture = engine.createBuffer();
  engine.setBufferData(picture, 0, new Uint8Array(encodePng(2, 2, () => [255, 0, 0, 255])));
  const asked = install(engine, true, () => picture);
  let exported;
  engine.exportToBuffer(page, 'image/png').then((png) => { exported = png; }, (error) => { exported = error; });
  for (const start = Date.now(); exported === undefined && Date.now() - start < 20000;) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  assert.ok(exported instanceof Uint8Array, String(exported));
  assert.equal(asked.count, 1);
  assert.deepEqual(engine.getState(fill), { type: 'Ready' });
});
