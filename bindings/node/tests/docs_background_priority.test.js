// docs/exports.md states the nice value of the engine's decoding threads
// as the engine sets it (engine/utils/background_priority.cpp): the
// caller's plus a number of steps, at most the lowest priority there is.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..', '..', '..');

function constantOf(source, name) {
  const found = new RegExp(`constexpr int ${name} = (\\d+);`).exec(source);
  assert.ok(found, `background_priority.cpp defines ${name}`);
  return Number(found[1]);
}

test('docs/exports.md gives the decoding threads\' nice value as the engine sets it', () => {
  const source = fs.readFileSync(path.join(root, 'engine', 'utils', 'background_priority.cpp'), 'utf8');
  const below = constantOf(source, 'kBelowCaller');
  const lowest = constantOf(source, 'kLowestNice');
  const text = fs.readFileSync(path.join(root, 'docs', 'exports.md'), 'utf8').replace(/\s+/g, ' ');
  const stated = /the nice value of the thread that calls the engine plus (\d+), at most (\d+): nice (\d+) below a caller at (\d+), (\d+) below one at (\d+)/.exec(text);
  assert.ok(stated, 'docs/exports.md states the rule with two examples');
  const [, plus, most, ...examples] = stated.map(Number);
  assert.deepEqual([plus, most], [below, lowest]);
  for (let i = 0; i < examples.length; i += 2) {
    assert.equal(examples[i], Math.min(examples[i + 1] + below, lowest), `the example of a caller at ${examples[i + 1]}`);
  }
});
