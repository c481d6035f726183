// What the tests that check code against index.d.ts share: the TypeScript
// compilers of scripts/typescript_compilers.js (installed into
// build/typescript/ by scripts/setup.sh), a compile with one of them of one
// project or of several, the names index.d.ts declares, and a project
// folder that has the package in its node_modules, so that code names it as
// a user's code does ('vantor').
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

// Writes folder/tsconfig.<name>.json for `files` (relative to `folder`)
// under the given options (noEmit and skipDefaultLibCheck added; with
// @types/node when withNode); answers its path.
function writeConfig(compiler, folder, name, options, files, withNode) {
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
  return config;
}

// Runs `command` with `args` in `cwd`, `input` on its stdin; answers
// { status, out } (stdout and stderr as they came), never rejects.
function run(command, args, cwd, input) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { cwd, env: toolEnvironment(), stdio: [input === undefined ? 'ignore' : 'pipe', 'pipe', 'pipe'] });
    let out = '';
    let stdout = '';
    child.stdout.on('data', (chunk) => { out += chunk; stdout += chunk; });
    child.stderr.on('data', (chunk) => { out += chunk; });
    child.on('error', (error) => resolve({ status: -1, out: String(error), stdout }));
    child.on('close', (status) => resolve({ status, out, stdout }));
    if (input !== undefined) child.stdin.end(input);
  });
}

// Compiles `files` (relative to `folder`) with `compiler`'s tsc under the
// given options (see writeConfig). Answers { name, status, out }, never
// rejects.
async function compileWith(compiler, folder, name, options, files, withNode = true) {
  const config = writeConfig(compiler, folder, name, options, files, withNode);
  const { status, out } = await run(path.join(compiler.dir, 'node_modules', '.bin', 'tsc'), ['-p', config], folder);
  return { name, status, out };
}

// Whether `compiler` is written in JavaScript and so offers its API to a
// Node.js process; the native one (7 on) offers only its tsc.
function hasScriptApi(compiler) {
  return fs.existsSync(path.join(compiler.dir, 'node_modules', 'typescript', 'lib', 'typescript.js'));
}

// Compiles each project { folder, name, options, files, withNode } with
// `compiler` as compileWith does, with what tsc prints and a status that is
// 0 exactly when tsc's is. Where the compiler offers its API, one process
// checks them all (typescript_batch.js), parsing each declaration file once
// for all and checking @types/node's files only where a project's own files
// could change what they report; the native compiler runs a tsc for each. Answers the
// { name, status, out } of each in order, never rejects.
async function compileProjects(compiler, projects) {
  if (!hasScriptApi(compiler)) {
    return Promise.all(projects.map((p) => compileWith(compiler, p.folder, p.name, p.options, p.files, p.withNode ?? true)));
  }
  const job = projects.map((p) => ({
    name: p.name, folder: p.folder, config: writeConfig(compiler, p.folder, p.name, p.options, p.files, p.withNode ?? true),
  }));
  const batch = await run(process.execPath, [path.join(__dirname, 'typescript_batch.js'), compiler.dir], root, JSON.stringify(job));
  try {
    if (batch.status !== 0) throw new Error(`status ${batch.status}`);
    return JSON.parse(batch.stdout);
  } catch (error) {
    return projects.map((p) => ({ name: p.name, status: -1, out: `the batch of TypeScript ${compiler.typescript} failed (${error.message}): ${batch.out}` }));
  }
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

module.exports = { root, typescriptCompilers, compileWith, compileProjects, declaredValues, projectFolder };
