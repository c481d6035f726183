// The code blocks of the README and docs/ run as they are written. The
// JavaScript blocks of the README and the guides are whole scripts: each
// runs in a project of its own that has the package installed (an
// `import` as an ES module), against the module under test; the README's
// first script runs in api_reference.test.js, which checks what it
// prints, and the reference's blocks (docs/api.md), parts of a script, are
// checked against index.d.ts (api_snippets.js). The C++ blocks, with the
// CMake blocks before them, are built and run against the installed package
// by scripts/cpp_host_test.sh (docs_cpp_host.js). The shell blocks are the
// commands that package_install.test.js and the C++ host test run; text
// blocks show output.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { documentBlocks, root } = require('./markdown_blocks.js');
const { hostProjects } = require('./docs_cpp_host.js');

const blocks = documentBlocks();

test('every code block of the README and docs/ is of a language the tests run or check', () => {
  const unknown = blocks.filter((block) => !['js', 'cpp', 'cmake', 'sh', 'text'].includes(block.language));
  assert.deepEqual(unknown.map((block) => `${block.document}:${block.line} ${block.language || '(none)'}`), []);
  // Each C++ block has its CMake block, and each CMake block a program.
  const projects = hostProjects(blocks);
  assert.ok(projects.length >= 1, 'the docs show a C++ host');
  assert.deepEqual(blocks.filter((block) => block.language === 'cpp' && !projects.some((p) => p.program === block)), []);
});

test('the JavaScript blocks of the README and the guides run as written in a project that installed the package', (t) => {
  const project = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-docs-blocks-'));
  t.after(() => fs.rmSync(project, { recursive: true, force: true }));
  fs.mkdirSync(path.join(project, 'node_modules'));
  fs.symlinkSync(root, path.join(project, 'node_modules', 'vantor'));
  const scripts = blocks.filter((block) => block.language === 'js' && block.document !== 'docs/api.md')
    .filter((block) => !fs.readFileSync(path.join(root, block.document), 'utf8').slice(0, block.index).endsWith('<!-- first-script -->\n'));
  assert.ok(scripts.length >= 4, scripts.length);
  const failed = [];
  scripts.forEach((block, i) => {
    const file = path.join(project, `block${i}.${/^import /m.test(block.code) ? 'mjs' : 'js'}`);
    fs.writeFileSync(file, block.code);
    const run = spawnSync(process.execPath, [file], { cwd: project, encoding: 'utf8', timeout: 120000 });
    if (run.status !== 0) failed.push(`${block.document}:${block.line}: ${run.stderr.trim().split('\n').slice(0, 3).join(' | ')}`);
  });
  assert.deepEqual(failed, []);
});
