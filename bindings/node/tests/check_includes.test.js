// The include check (scripts/check_includes.js) in the clones CI makes: a
// source or header that lacks an include is found when it changed, on a
// branch and on the main branch itself, whose merge base with main is HEAD.
// Each case is a small repository of its own with a copy of the script, one
// library and a compile database naming its folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { toolEnvironment: sharedToolEnvironment } = require('./tool_environment.js');

const script = path.join(__dirname, '..', '..', '..', 'scripts', 'check_includes.js');

// git, g++ and the script run without the sanitizer runtimes of the module
// under test, as a fixed author.
const GIT_IDENTITY = { GIT_AUTHOR_NAME: 'check', GIT_AUTHOR_EMAIL: 'check@localhost',
  GIT_COMMITTER_NAME: 'check', GIT_COMMITTER_EMAIL: 'check@localhost' };
function toolEnvironment(extra = {}) {
  return sharedToolEnvironment({ ...GIT_IDENTITY, ...extra }, ['VANTOR_INCLUDE_BASE']);
}

function git(folder, ...args) {
  return execFileSync('git', args, { cwd: folder, env: toolEnvironment(), encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'] }).trim();
}

const SHAPES_HEADER = '#pragma once\n#include <string>\n#include <vector>\n#include "engine/shapes/limits.h"\n\n' +
  'std::vector<std::string> shapeNames();\n';
const SHAPES_SOURCE = '#include "engine/shapes/shapes.h"\n\n' +
  'std::vector<std::string> shapeNames() { return {"rect", "ellipse"}; }\n';
// Has the limit through the header of the shapes only.
const COUNT_SOURCE = '#include "engine/shapes/shapes.h"\n\n' +
  'bool shapesFit() { return shapeNames().size() <= kMaxShapes; }\n';

// A repository whose main branch has one sound commit on top of a first one.
function repository(t) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-includes-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const write = (file, text) => {
    fs.mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
    fs.writeFileSync(path.join(folder, file), text);
  };
  write('scripts/check_includes.js', fs.readFileSync(script, 'utf8'));
  write('engine/utils/rapidjson_config.h', '#pragma once\n');
  write('.gitignore', 'build/\n');
  git(folder, 'init', '--quiet', '--initial-branch=main');
  git(folder, 'add', '.');
  git(folder, 'commit', '--quiet', '-m', 'first');
  write('engine/shapes/shapes.h', SHAPES_HEADER);
  write('engine/shapes/shapes.cpp', SHAPES_SOURCE);
  write('engine/shapes/count.cpp', COUNT_SOURCE);
  write('engine/shapes/limits.h', '#pragma once\n\nconstexpr unsigned kMaxShapes = 8;\n');
  git(folder, 'add', '.');
  git(folder, 'commit', '--quiet', '-m', 'shapes');
  const build = path.join(folder, 'build');
  fs.mkdirSync(build);
  fs.writeFileSync(path.join(build, 'compile_commands.json'), JSON.stringify([{ directory: build,
    file: path.join(folder, 'engine/shapes/shapes.cpp'),
    command: `/usr/bin/c++ -I${folder} -std=c++23 -c ${path.join(folder, 'engine/shapes/shapes.cpp')}` }]));
  return { folder, write, commit: (message) => { git(folder, 'commit', '--quiet', '-am', message); } };
}

function check(folder, extra = {}) {
  return spawnSync(process.execPath, [path.join(folder, 'scripts', 'check_includes.js'), '--build',
    path.join(folder, 'build')], { cwd: folder, env: toolEnvironment({ JOBS: '2', ...extra }), encoding: 'utf8' });
}

// Each fault is committed in the clone CI makes of the branch it lands on.
const faults = [
  ['a source that lost its include, on the main branch', false, 'engine/shapes/shapes.cpp',
    SHAPES_SOURCE.replace('#include "engine/shapes/shapes.h"\n', '')],
  ['a source that lost its include, on a branch', true, 'engine/shapes/shapes.cpp',
    SHAPES_SOURCE.replace('#include "engine/shapes/shapes.h"\n', '')],
  ['a header that lost an include its own declarations need, on the main branch', false, 'engine/shapes/shapes.h',
    SHAPES_HEADER.replace('#include <string>\n', '')],
  ['a header whose lost include an unchanged source needed, on the main branch', false, 'engine/shapes/shapes.h',
    SHAPES_HEADER.replace('#include "engine/shapes/limits.h"\n', '')],
];

for (const [name, onBranch, file, text] of faults) {
  test(`the check finds ${name} in a fresh clone`, (t) => {
    const { folder: origin, write, commit } = repository(t);
    if (onBranch) {
      git(origin, 'switch', '--quiet', '-c', 'topic');
      write('engine/shapes/notes.h', '#pragma once\n');
      git(origin, 'add', '.');
      commit('a header of notes');
    }
    write(file, text);
    commit('the fault');
    const clone = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-includes-clone-'));
    t.after(() => fs.rmSync(clone, { recursive: true, force: true }));
    git(clone, 'clone', '--quiet', '--branch', onBranch ? 'topic' : 'main', origin, '.');
    fs.cpSync(path.join(origin, 'build'), path.join(clone, 'build'), { recursive: true });
    const database = path.join(clone, 'build', 'compile_commands.json');
    fs.writeFileSync(database, fs.readFileSync(database, 'utf8').replaceAll(origin, clone));
    const run = check(clone);
    assert.equal(run.status, 1, `${run.stdout}${run.stderr}`);
    assert.match(run.stderr, /does not compile on its own/);
  });
}

// A compiler that ends at once, before the check could hand it a header's
// input, fails the files it was given; it does not end the check.
test('a compiler that ends before reading its input fails each file it had, and the check reports them all', (t) => {
  const { folder, write } = repository(t);
  const names = Array.from({ length: 24 }, (_, i) => `engine/shapes/part${i}`);
  for (const name of names) {
    write(`${name}.h`, '#pragma once\n');
    write(`${name}.cpp`, `#include "${name}.h"\n`);
  }
  git(folder, 'add', '.');
  git(folder, 'commit', '--quiet', '-m', 'parts');
  const tools = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-includes-tools-'));
  t.after(() => fs.rmSync(tools, { recursive: true, force: true }));
  fs.writeFileSync(path.join(tools, 'g++'), '#!/bin/sh\nexit 1\n', { mode: 0o755 });
  const run = check(folder, { JOBS: '8', PATH: `${tools}:${process.env.PATH}` });
  assert.equal(run.status, 1, `${run.stdout}${run.stderr}`);
  assert.doesNotMatch(run.stderr, /EPIPE|Unhandled/);
  for (const name of names) {
    for (const file of [`${name}.h`, `${name}.cpp`]) assert.ok(run.stderr.includes(file), `${file} is not reported`);
  }
});

test('the check passes a sound change and names a base it cannot find', (t) => {
  const { folder, write, commit } = repository(t);
  write('engine/shapes/count.cpp', `${COUNT_SOURCE}\nunsigned twiceTheLimit() { return 2 * kMaxShapes; }\n`);
  commit('sound');
  const sound = check(folder);
  assert.equal(sound.status, 0, `${sound.stdout}${sound.stderr}`);
  assert.match(sound.stdout, /check_includes: 1 files on their own \(changes since [0-9a-f]{12}\), 0 failed/);
  const unknown = check(folder, { VANTOR_INCLUDE_BASE: 'no-such-commit' });
  assert.equal(unknown.status, 1);
  assert.match(unknown.stderr, /VANTOR_INCLUDE_BASE names no commit \(no-such-commit\)/);
});

test('a shallow clone without the parent of HEAD is an error, not a check of nothing', (t) => {
  const { folder: origin } = repository(t);
  const clone = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-includes-shallow-'));
  t.after(() => fs.rmSync(clone, { recursive: true, force: true }));
  git(clone, 'clone', '--quiet', '--depth=1', `file://${origin}`, '.');
  fs.cpSync(path.join(origin, 'build'), path.join(clone, 'build'), { recursive: true });
  const run = check(clone);
  assert.equal(run.status, 1, `${run.stdout}${run.stderr}`);
  assert.match(run.stderr, /shallow clone has no parent of HEAD to compare with/);
});
