#!/usr/bin/env node
// Checks that sources and headers include what they use. Both builds compile
// sources in batches, where a file that lacks an include still compiles when
// an earlier file of its batch (or a precompiled header) brings the
// declaration; here each file is compiled on its own (-fsyntax-only, a
// header as the only include of an empty unit).
//
// Checked are the files of engine/, api/ and bindings/ (benchmarks and
// fuzzers aside) that changed against the base, and every file that
// includes, directly or through others, a header that lost or changed one of
// its own #include lines since the base: only such an edit can take away a
// declaration that an unchanged file had through it. The base is the merge
// base of HEAD with the main branch (main, else origin/main) when HEAD is
// ahead of it: a branch is checked for all of its changes. On the main
// branch itself (a clean clone of it, as CI makes), where that merge base is
// HEAD, the base is HEAD's first parent: the last commit is checked, and a
// merge for everything it brought in. A first commit is checked whole. A
// shallow clone, whose HEAD has no parent to compare with, is an error
// (fetch its history, or name a base); VANTOR_INCLUDE_BASE names another
// base. `--all` checks every file.
//
// The compile settings are those of the build whose compile_commands.json
// is given (build/test by default): the union of its include folders and
// definitions. JOBS sets the parallel compiles.
//
// usage: node scripts/check_includes.js [--all] [--build <folder>]
'use strict';
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');

function git(args) {
  try {
    return execFileSync('git', args, { cwd: root, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return null;
  }
}

// Git's empty tree: the base of a first commit, against which every file is
// a change.
const EMPTY_TREE = '4b825dc642cb6eb9a060e54bf8d69288fbee4904';

function findBase() {
  if (process.env.VANTOR_INCLUDE_BASE) {
    const named = git(['rev-parse', '--verify', '--quiet', `${process.env.VANTOR_INCLUDE_BASE}^{commit}`]);
    if (!named) {
      throw new Error(`check_includes: VANTOR_INCLUDE_BASE names no commit (${process.env.VANTOR_INCLUDE_BASE})`);
    }
    return named;
  }
  const head = git(['rev-parse', '--verify', '--quiet', 'HEAD']);
  if (!head) throw new Error('check_includes: the checkout has no commit to compare with; --all checks every file');
  for (const branch of ['main', 'origin/main']) {
    const base = git(['merge-base', 'HEAD', branch]);
    if (base && base !== head) return base;
    if (base) break;
  }
  const parent = git(['rev-parse', '--verify', '--quiet', 'HEAD^']);
  if (parent) return parent;
  if (git(['rev-parse', '--is-shallow-repository']) === 'true') {
    throw new Error('check_includes: this shallow clone has no parent of HEAD to compare with: fetch its ' +
      'history (git fetch --unshallow), name a base in VANTOR_INCLUDE_BASE, or check every file with --all');
  }
  return EMPTY_TREE;
}

// The project's own files that a build compiles or includes.
function projectFiles() {
  const listed = git(['ls-files', '--cached', '--others', '--exclude-standard', '--', 'engine', 'api', 'bindings']);
  if (listed === null) throw new Error('check_includes: not a git checkout (use it in a clone of the project)');
  return listed.split('\n').filter((file) => /\.(h|cpp)$/.test(file) && !/\/(fuzz|bench)\//.test(file) &&
    fs.existsSync(path.join(root, file)));
}

// The project files a file includes by a quoted path (from the checkout, from
// the facade's public headers in api/include/, or beside the file).
function quotedIncludes(file, known) {
  const text = fs.readFileSync(path.join(root, file), 'utf8');
  const found = [];
  for (const match of text.matchAll(/^[ \t]*#[ \t]*include[ \t]*"([^"]+)"/gm)) {
    const beside = path.posix.normalize(path.posix.join(path.posix.dirname(file), match[1]));
    const named = [match[1], `api/include/${match[1]}`, beside].find((candidate) => known.has(candidate));
    if (named) found.push(named);
  }
  return found;
}

// The headers whose #include lines differ from the base's.
function headersWithChangedIncludes(base, changed) {
  const headers = [];
  for (const file of changed) {
    if (!file.endsWith('.h')) continue;
    const diff = git(['diff', '--unified=0', base, '--', file]) || '';
    if (/^-[ \t]*#[ \t]*include/m.test(diff)) headers.push(file);
  }
  return headers;
}

function filesToCheck(all, files) {
  if (all) return { files, reason: 'every file' };
  const base = findBase();
  const known = new Set(files);
  const changed = (git(['diff', '--name-only', base, '--', 'engine', 'api', 'bindings']) || '')
    .split('\n').filter((file) => known.has(file));
  const untracked = (git(['ls-files', '--others', '--exclude-standard', '--', 'engine', 'api', 'bindings']) || '')
    .split('\n').filter((file) => known.has(file));
  const selected = new Set([...changed, ...untracked]);
  // Everything that reaches a header whose includes changed.
  const includers = new Map();
  for (const file of files) {
    for (const header of quotedIncludes(file, known)) {
      if (!includers.has(header)) includers.set(header, []);
      includers.get(header).push(file);
    }
  }
  const pending = headersWithChangedIncludes(base, changed);
  const reached = new Set(pending);
  while (pending.length) {
    for (const file of includers.get(pending.pop()) || []) {
      if (!reached.has(file)) {
        reached.add(file);
        pending.push(file);
      }
    }
  }
  for (const file of reached) selected.add(file);
  const since = base === EMPTY_TREE ? 'the first commit' : `changes since ${base.slice(0, 12)}`;
  return { files: files.filter((file) => selected.has(file)), reason: since };
}

// The union of the build's include folders and definitions, with the forced
// include that every unit without precompiled headers takes.
function compileOptions(build) {
  const commands = JSON.parse(fs.readFileSync(path.join(build, 'compile_commands.json'), 'utf8'));
  const options = new Set();
  for (const { command } of commands) {
    const words = command.split(/\s+/);
    for (let i = 0; i < words.length; ++i) {
      const word = words[i];
      if (word === '-isystem' && i + 1 < words.length) options.add(`-isystem${words[++i]}`);
      else if (/^-(I|isystem|D)/.test(word) && !word.includes('"')) options.add(word);
      else if (/^-DQOR_SOURCE_REVISION=/.test(word)) options.add('-DQOR_SOURCE_REVISION=""');
    }
  }
  return ['-std=c++23', '-pthread', ...options, '-include', path.join(root, 'engine/utils/rapidjson_config.h')];
}

// A header is compiled as a source that includes only it, given on the
// compiler's input; a source is compiled from its file, with no input. A
// compiler that ends before it read its input is judged by its status (the
// write then fails, which is no error of the check's).
function compile(file, options) {
  const header = file.endsWith('.h');
  const args = header
    ? [...options, '-fsyntax-only', '-x', 'c++', '-']
    : [...options, '-fsyntax-only', path.join(root, file)];
  return new Promise((resolve) => {
    const child = spawn('g++', args, { cwd: root, stdio: [header ? 'pipe' : 'ignore', 'ignore', 'pipe'] });
    let errors = '';
    child.stderr.on('data', (chunk) => { errors += chunk; });
    child.on('error', (error) => { errors += `${error.message}\n`; });
    child.on('close', (status) => resolve({ file, ok: status === 0, errors }));
    if (header) {
      child.stdin.on('error', () => {});
      child.stdin.end(`#include "${file}"\n`);
    }
  });
}

async function main() {
  const args = process.argv.slice(2);
  const all = args.includes('--all');
  const at = args.indexOf('--build');
  const build = at >= 0 ? path.resolve(args[at + 1]) : path.join(root, 'build', 'test');
  const { files, reason } = filesToCheck(all, projectFiles());
  const options = compileOptions(build);
  const jobs = Math.max(1, Number(process.env.JOBS) || os.availableParallelism());
  const started = Date.now();
  const failed = [];
  let next = 0;
  await Promise.all(Array.from({ length: Math.min(jobs, files.length) }, async () => {
    while (next < files.length) {
      const result = await compile(files[next++], options);
      if (!result.ok) failed.push(result);
    }
  }));
  for (const { file, errors } of failed) {
    console.error(`check_includes: ${file} does not compile on its own:\n${errors}`);
  }
  console.log(`check_includes: ${files.length} files on their own (${reason}), ` +
    `${failed.length} failed, ${((Date.now() - started) / 1000).toFixed(1)} s`);
  process.exitCode = failed.length ? 1 : 0;
}

main().catch((error) => {
  console.error(error.message);
  process.exitCode = 1;
});
