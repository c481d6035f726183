// What the tests that check code against index.d.ts share: the TypeScript
// compilers of scripts/typescript_compilers.js (installed into
// build/typescript/ by scripts/setup.sh), a compile with one of them, the
// names index.d.ts declares, and a project folder that has the package in
// its node_modules, so that code names it as a user's code does ('vantor').
'use strict';
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { toolEnvironment } = require('./tool_environment.js');

const root = path.resolve(__dirname, '..', '..', '..');
const { ensureCompilers, listFile } = require(path.join(root, 'scripts', 'typescript_compilers.js'));

// Every compiler, from the oldest the declarations support to the newest
// the registry serves; a checkout that skipped scripts/setup.sh fetches
// them here, once.
function typescriptCompilers() {
  if (!fs.existsSync(listFile)) ensureCompilers(() => {});
  const { newest, compilers } = JSON.parse(fs.readFileSync(listFile, 'utf8'));
  const versions = compilers.map((c) => c.typescript);
  assert.ok(versions.some((v) => v.startsWith('4.8.')), `the oldest supported, 4.8, among ${versions}`);
  assert.ok(versions.includes(newest), `the newest, ${newest}, among ${versions}`);
  return compilers;
}

// Compiles `files` (relative to `folder`) with `compiler` under the given
// options (noEmit and skipDefaultLibCheck added; with @types/node when
// withNode). Answers { name, status, out }, never rejects.
function compileWith(compiler, folder, name, options, files, withNode = true) {
  const config = path.join(folder, `tsconfig.${name}.json`);
  // TypeScript's own lib files go unchecked (skipDefaultLibCheck, not
  // skipLibCheck): the declarations add no globals and augment no module, so
  // nothing of theirs can make an error there, and checking lib.dom.d.ts took
  // about half of each compile. index.d.ts and @types/node are checked.
  fs.writeFileSync(config, JSON.stringify({
    compilerOptions: {
      noEmit: true, skipDefaultLibCheck: true, ...options,
      types: withNode ? ['node'] : [], typeRoots: [path.join(compiler.dir, 'node_modules', '@types')],
    },
    files,
  }));
  const tsc = path.join(compiler.dir, 'node_modules', '.bin', 'tsc');
  return new Promise((resolve) => {
    const child = spawn(tsc, ['-p', config], { cwd: folder, env: toolEnvironment(), stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.stderr.on('data', (chunk) => { out += chunk; });
    child.on('error', (error) => resolve({ name, status: -1, out: String(error) }));
    child.on('close', (status) => resolve({ name, status, out }));
  });
}

// The names index.d.ts exports as values (functions, classes, constants),
// in their order there.
function declaredValues() {
  const declarations = fs.readFileSync(path.join(root, 'index.d.ts'), 'utf8');
  const pattern = /^export (?:declare )?(?:abstract )?(?:function|class|const|let|var|enum|namespace) (\w+)/gm;
  return [...new Set([...declarations.matchAll(pattern)].map((m) => m[1]))];
}

// A new folder with node_modules/vantor linked to this checkout; removed
// after the test `t`.
function projectFolder(t, prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  fs.mkdirSync(path.join(folder, 'node_modules'));
  fs.symlinkSync(root, path.join(folder, 'node_modules', 'vantor'), 'dir');
  fs.writeFileSync(path.join(folder, 'package.json'), JSON.stringify({ private: true }));
  return folder;
}

module.exports = { root, typescriptCompilers, compileWith, declaredValues, projectFolder };
