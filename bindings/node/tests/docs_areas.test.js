// The documents say what the house is: docs/architecture.md names every
// area of engine/ (each folder holding a CMakeLists.txt), and the two lists
// of the layering order, the README's and the architecture's, give the
// areas in the order of engine/CMakeLists.txt, which scripts/check_layers.sh
// holds.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..', '..', '..');
const read = (name) => fs.readFileSync(path.join(root, name), 'utf8');

// The areas in the order of their add_subdirectory lines.
function areaOrder() {
  return [...read('engine/CMakeLists.txt').matchAll(/^\s*add_subdirectory\((\w+)\)/gm)].map((m) => m[1]);
}

// The comma-separated list that follows `lead` in `text` up to `end`, with
// its line breaks, "then the composition root (" and "and" taken out.
function listAfter(text, lead, end) {
  const start = text.indexOf(lead);
  assert.ok(start >= 0, `no "${lead}"`);
  const stop = text.indexOf(end, start + lead.length);
  assert.ok(stop >= 0, `no "${end}" after "${lead}"`);
  return text.slice(start + lead.length, stop).replace(/\s+/g, ' ').replace('then the composition root (', '')
    .split(',').map((name) => name.trim()).filter(Boolean);
}

test('docs/architecture.md names every area of engine/', () => {
  const text = read('docs/architecture.md');
  const areas = fs.readdirSync(path.join(root, 'engine'), { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && fs.existsSync(path.join(root, 'engine', entry.name, 'CMakeLists.txt')))
    .map((entry) => entry.name);
  assert.deepEqual([...areas].sort(), [...areaOrder()].sort());
  const missing = areas.filter((area) => !text.includes(`\`engine/${area}/`));
  assert.deepEqual(missing, []);
  assert.doesNotMatch(text, /still to come/);
});

test('the layer lists of the README and docs/architecture.md follow engine/CMakeLists.txt', () => {
  const order = areaOrder();
  assert.deepEqual(listAfter(read('README.md'), 'libraries ordered\nfoundation first (', ')'), order);
  assert.deepEqual(listAfter(read('docs/architecture.md'), 'list them, foundation first:', ')'), order);
});

// The editor and the facade are each one library in folders by concern:
// the folder table of their sections in docs/architecture.md names every
// folder that holds their sources, and only those.
test('docs/architecture.md names every folder of the editor and of the facade', () => {
  const text = read('docs/architecture.md');
  for (const [dir, section, skip] of [
    ['engine/editor', '### `engine/editor/`', ['tests']],
    ['api', '### `api/`', ['include', 'tests']],
  ]) {
    const start = text.indexOf(section);
    assert.ok(start >= 0, `no section ${section}`);
    const end = text.indexOf('\n### ', start + section.length);
    const body = text.slice(start, end < 0 ? undefined : end);
    const documented = [...body.matchAll(/^\| `([a-z_]+)\/` \|/gm)].map((m) => m[1]).sort();
    const folders = fs.readdirSync(path.join(root, dir), { withFileTypes: true })
      .filter((entry) => entry.isDirectory() && !skip.includes(entry.name)).map((entry) => entry.name).sort();
    assert.deepEqual(documented, folders, `the folders of ${dir}/`);
    const loose = fs.readdirSync(path.join(root, dir)).filter((name) => /\.(cpp|h)$/.test(name));
    assert.deepEqual(loose, [], `sources of ${dir}/ outside its folders`);
  }
});
