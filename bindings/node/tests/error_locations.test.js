// Messages the host reads name the file that failed, never where in the
// engine's sources the error was raised nor where the module was built.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { mod } = require('./support.js');
const { dir, profileChangingVideo } = require('./media_files.js');

const repository = path.resolve(__dirname, '../../..');

test('a video decoding failure names the video and none of the engine\'s sources', async (t) => {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const fill = engine.createFill('video');
  const uri = `file://${profileChangingVideo()}`;
  engine.setString(fill, 'fill/video/fileURI', uri);
  const errors = [];
  engine.generateVideoThumbnailSequence(fill, 16, 0, 29 / 30, 2, (error) => { if (error) errors.push(error.message); });
  for (const start = Date.now(); errors.length === 0 && Date.now() - start < 30000;) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  assert.equal(errors.length, 1);
  const [message] = errors;
  assert.ok(message.startsWith(`[${uri}] Fatal video decoding error: `), message);
  for (const inside of ['Function:', 'File:', 'Line:', 'qor::', '.cpp', repository]) {
    assert.ok(!message.includes(inside), message);
  }
});
