// Messages that carry the source location of an error name the source file
// relative to the repository, never where the module was built.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { mod } = require('./support.js');
const { dir, profileChangingVideo } = require('./media_files.js');

const repository = path.resolve(__dirname, '../../..');

test('a video decoding failure names its source file relative to the repository', async (t) => {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const fill = engine.createFill('video');
  engine.setString(fill, 'fill/video/fileURI', `file://${profileChangingVideo()}`);
  const errors = [];
  engine.generateVideoThumbnailSequence(fill, 16, 0, 29 / 30, 2, (error) => { if (error) errors.push(error.message); });
  for (const start = Date.now(); errors.length === 0 && Date.now() - start < 30000;) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  assert.equal(errors.length, 1);
  const [message] = errors;
  assert.match(message, /^Fatal video decoding error: /);
  const files = [...message.matchAll(/\nFile: (\S+) Line: \d+/g)].map((match) => match[1]);
  assert.ok(files.length > 0, message);
  for (const file of files) {
    assert.match(file, /^(engine|api|bindings)\/[\w/.-]+\.(cpp|h)$/, message);
  }
  assert.ok(!message.includes(repository), message);
});
