// The frame loop the reference gives a host (docs/api.md, "The frame loop"),
// run as it is written in a process of its own: it runs frames while the
// engine lives and ends once the engine is disposed, and so does the
// process.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const root = path.join(__dirname, '..', '..', '..');

function frameLoopSnippet() {
  const reference = fs.readFileSync(path.join(root, 'docs', 'api.md'), 'utf8');
  const start = reference.indexOf("A host's frame loop should wait between frames");
  assert.ok(start >= 0, 'the reference has its frame loop');
  const block = reference.slice(start).match(/```js\n([\s\S]*?)```/);
  assert.ok(block, 'the frame loop is a code block');
  return block[1];
}

test('the reference\'s frame loop runs frames until it disposes of the engine, then ends with its process', () => {
  const script = [
    `const { createEngine } = require(${JSON.stringify(root)});`,
    "const real = createEngine('', 'cpu');",
    // The loop calls the engine through this, which counts its frames.
    'let frames = 0;',
    'const engine = { update: () => { frames += 1; return real.update(); }, dispose: () => real.dispose() };',
    'let framesAtDispose = 0;',
    'setTimeout(() => { framesAtDispose = frames; stop(); }, 300);',
    "process.on('exit', () => console.log(JSON.stringify({ frames, framesAtDispose })));",
    frameLoopSnippet(),
  ].join('\n');
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const run = spawnSync(process.execPath, ['-e', script], { env, encoding: 'utf8', timeout: 20000 });
  assert.equal(run.signal, null, `the process did not end by itself: ${run.stderr}`);
  assert.equal(run.status, 0, run.stderr);
  const { frames, framesAtDispose } = JSON.parse(run.stdout.trim().split('\n').pop());
  assert.ok(framesAtDispose >= 10, `${framesAtDispose} frames ran in 300 ms`);
  // No frame runs once the engine is disposed.
  assert.equal(frames, framesAtDispose);
});
