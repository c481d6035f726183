// The runner of the module's test files (scripts/node_tests.js): it finds
// the files `node --test` finds in a folder, starts those that name the
// most seconds first and the rest in the order of their names, and fails
// when a file fails.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { testFiles, inRunOrder } = require('../../../scripts/node_tests.js');

const RUNNER = path.join(__dirname, '..', '..', '..', 'scripts', 'node_tests.js');
// The runner's environment, as a shell gives it: without the test runner's
// mark of its own child processes.
const { NODE_TEST_CONTEXT, ...environment } = process.env;

// A folder of the files { relative path: text }.
function folderOf(t, files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-node-tests-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), text);
  }
  return folder;
}

test('the runner finds the files node --test finds, and starts the longest first, then the others by name', (t) => {
  const seconds = (n) => `// A test.\n//\n// Test seconds: ${n}\n'use strict';\n`;
  const folder = folderOf(t, {
    'b.test.js': '', 'a.test.js': '', 'long.test.js': seconds(40), 'longer.test.mjs': seconds(90), 'short-test.cjs': seconds(3),
    'under_test.js': '', 'test-first.js': '', 'test.js': '', 'test/anything.js': '', 'deep/c.test.js': seconds(3),
    'helper.js': '', 'notes.test.txt': '', 'node_modules/x.test.js': '', 'attest.js': '', 'testing.js': '',
    'named.test.js': '// Test seconds: twelve\n// text about Test seconds: 50 in a line\n',
  });
  const order = inRunOrder(testFiles(folder)).map((file) => path.relative(folder, file));
  assert.deepEqual(order, ['longer.test.mjs', 'long.test.js', 'deep/c.test.js', 'short-test.cjs', 'a.test.js', 'b.test.js',
    'named.test.js', 'test-first.js', 'test.js', 'test/anything.js', 'under_test.js']);
});

test('the runner runs every file in that order, at most the concurrency at once, and its status says whether one failed', (t) => {
  const log = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-node-tests-log-')), 'log');
  t.after(() => fs.rmSync(path.dirname(log), { recursive: true, force: true }));
  const file = (name, body = '') => `// Test seconds: ${name.charCodeAt(0)}\n` +
    `require('node:test')('${name}', () => { require('node:fs').appendFileSync(${JSON.stringify(log)}, '${name}'); ${body} });\n`;
  const cases = [
    [{ 'x.test.js': file('x'), 'y.test.js': file('y'), 'z.test.js': file('z') }, 'zyx', 0],
    [{ 'x.test.js': file('x'), 'y.test.js': file('y', 'throw new Error("a failure");'), 'z.test.js': file('z') }, 'zyx', 1],
  ];
  for (const [files, order, status] of cases) {
    fs.rmSync(log, { force: true });
    const run = spawnSync(process.execPath, [RUNNER, '--concurrency', '1', folderOf(t, files)], { encoding: 'utf8', env: environment });
    assert.equal(run.status, status, run.stdout + run.stderr);
    assert.equal(fs.readFileSync(log, 'utf8'), order);
    assert.match(run.stdout, new RegExp(`# pass ${3 - status}\\n# fail ${status}\\n`));
  }
  const refused = spawnSync(process.execPath, [RUNNER, '--concurrency', '0', path.dirname(log)], { encoding: 'utf8', env: environment });
  assert.equal(refused.status, 2);
  assert.match(refused.stderr, /--concurrency takes a whole number above 0, not 0/);
});
