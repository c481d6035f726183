// The folders a build can be made in (scripts/folder_check.sh), and what
// scripts/build.sh does with a checkout in one it cannot be made in and with
// a build folder configured for another checkout, and the install's word
// for a temporary folder that is missing. build.sh runs here with a
// stand-in for CMake that records how it was called.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { toolEnvironment } = require('./tool_environment.js');

const root = path.resolve(__dirname, '..', '..', '..');

function folderCheck(folder) {
  return spawnSync('bash', [path.join(root, 'scripts', 'folder_check.sh'), folder],
    { env: toolEnvironment(), encoding: 'utf8' });
}

test('a folder can be built in unless its path holds a character CMake, Ninja or their shell cannot take', () => {
  // One character in each name (the user's folder names that were tried),
  // and the first words of the reason given for those that cannot be built in.
  const cases = [
    ["'", null], ['`', null], ['&', null], ['(', null], [')', null], ['\t', null], ['$', null], [',', null],
    ['ü', null], ['{x}', null], ['^', null], ['%', null], [' ', null], ['@', null], ['=', null], [':', null],
    ['日本語', null], ['~', null], ['!', null], ['+', null], [']', null], ['$HOME', null], ['$)', null], ['$ {', null],
    ['@HOME@', null], ['}{$', null], ['$%{', null],
    ['"', '" (a double quote)'], ['\\', '\\ (a backslash)'], [';', '; (a semicolon)'], ['#', '# (a number sign)'],
    ['|', '| (a vertical bar)'], ['[', '[ ? * (pattern characters)'], ['?', '[ ? * (pattern characters)'],
    ['*', '[ ? * (pattern characters)'], ['\n', 'a line break'],
    ['>', '< > (angle brackets)'], ['<', '< > (angle brackets)'], ['$<1:x>', '< > (angle brackets)'],
    ['${HOME}', '$ before { (as in ${HOME} or $ENV{PATH})'], ['$ENV{PATH}', '$ before { (as in ${HOME} or $ENV{PATH})'], ['$CACHE{X}', '$ before { (as in ${HOME} or $ENV{PATH})'], ['${', '$ before { (as in ${HOME} or $ENV{PATH})'],
    ['$a.b-c/d+_{', '$ before { (as in ${HOME} or $ENV{PATH})'], ['$(id)', '$( (a dollar sign before a parenthesis)'],
  ];
  for (const [character, reason] of cases) {
    const result = folderCheck(`/home/user/a${character}b/app`);
    const label = JSON.stringify(character);
    if (reason === null) {
      assert.deepEqual([result.status, result.stdout], [0, ''], label);
    } else {
      assert.equal(result.status, 1, label);
      assert.ok(result.stdout.startsWith(`${reason}: `), `${label}: ${result.stdout}`);
      assert.equal(result.stdout.split('\n').filter(Boolean).length, 1, label);
    }
  }
  // Each character that cannot be taken is named once, with its reason.
  const all = folderCheck('/tmp/a"b\\c;d#e|f[g?h*i<j${k}$(l)');
  assert.equal(all.status, 1);
  assert.equal(all.stdout.split('\n').filter(Boolean).length, 9, all.stdout);
});

// A checkout of build.sh and the folder check in `folder`, and a CMake that
// writes its arguments to calls.txt and, to configure, a cache naming the
// source folder it was given.
function checkout(t, folder) {
  fs.mkdirSync(path.join(folder, 'scripts'), { recursive: true });
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  for (const script of ['build.sh', 'folder_check.sh']) {
    fs.copyFileSync(path.join(root, 'scripts', script), path.join(folder, 'scripts', script));
  }
  const bin = path.join(folder, 'bin');
  fs.mkdirSync(bin);
  fs.writeFileSync(path.join(bin, 'cmake'), [
    '#!/bin/bash',
    `printf '%s\\n' "$*" >> "${path.join(folder, 'calls.txt')}"`,
    'if [[ $1 == -S ]]; then mkdir -p "$4"; echo "CMAKE_HOME_DIRECTORY:INTERNAL=$2" > "$4/CMakeCache.txt"; fi',
    '',
  ].join('\n'), { mode: 0o755 });
  return (...args) => spawnSync('bash', [path.join(folder, 'scripts', 'build.sh'), ...args],
    { env: toolEnvironment({ PATH: `${bin}:${process.env.PATH}` }), encoding: 'utf8' });
}

test('a checkout in a folder that cannot be built in is refused before anything is configured, saying why', (t) => {
  const folder = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-folders-')), 'co#py|x');
  const build = checkout(t, folder);
  const result = build('release');
  assert.equal(result.status, 2);
  assert.equal(result.stderr, `build: the checkout's folder ${folder} cannot be built in:\n` +
    '  # (a number sign): CMake refuses it in the files a build command makes\n' +
    '  | (a vertical bar): Ninja reads it in a path as the start of a list of dependencies\n' +
    'Clone or move the checkout to a folder whose path has none of these.\n');
  assert.equal(fs.existsSync(path.join(folder, 'calls.txt')), false, 'CMake was not run');
});

test('a build folder configured for another folder is made afresh; one of this folder is kept', (t) => {
  const folder = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-folders-')), 'moved');
  const build = checkout(t, folder);
  const cache = path.join(folder, 'build', 'release');
  fs.mkdirSync(cache, { recursive: true });
  fs.writeFileSync(path.join(cache, 'CMakeCache.txt'), 'CMAKE_HOME_DIRECTORY:INTERNAL=/home/user/before\n');
  fs.writeFileSync(path.join(cache, 'stale.o'), '');
  const moved = build('release');
  assert.equal(moved.status, 0, moved.stderr);
  assert.match(moved.stdout, new RegExp(`^build: build/release was configured for /home/user/before; configuring it afresh for ${folder}\n`));
  assert.equal(fs.existsSync(path.join(cache, 'stale.o')), false, 'the old build is gone');
  const calls = fs.readFileSync(path.join(folder, 'calls.txt'), 'utf8').split('\n').filter(Boolean);
  assert.equal(calls.length, 2, calls.join('\n'));
  assert.ok(calls[0].startsWith(`-S ${folder} -B ${cache} -G Ninja `), calls[0]);
  assert.ok(calls[1].startsWith(`--build ${cache} -j `), calls[1]);
  // Built again where it was configured: nothing is removed.
  fs.writeFileSync(path.join(cache, 'kept.o'), '');
  const again = build('release');
  assert.equal(again.status, 0, again.stderr);
  assert.doesNotMatch(again.stdout, /afresh/);
  assert.ok(fs.existsSync(path.join(cache, 'kept.o')));
});

test('the build lists its sources through qor_glob, which holds the folder names that globbing reads as patterns', () => {
  // file(GLOB) takes [, ? and * in the checkout's own path for patterns: a
  // checkout in "a?b/" would find no sources through it.
  const found = [];
  const walk = (folder) => {
    for (const entry of fs.readdirSync(path.join(root, folder), { withFileTypes: true })) {
      const name = path.join(folder, entry.name);
      if (entry.isDirectory()) {
        if (!['build', 'node_modules', 'npm_sources', '.git'].includes(entry.name)) walk(name);
      } else if (entry.name === 'CMakeLists.txt' || entry.name.endsWith('.cmake')) {
        const text = fs.readFileSync(path.join(root, name), 'utf8');
        text.split('\n').forEach((line, i) => {
          if (/^\s*file\s*\(\s*GLOB/.test(line) && name !== path.join('cmake', 'QorGlob.cmake')) found.push(`${name}:${i + 1}`);
        });
      }
    }
  };
  walk('.');
  assert.deepEqual(found, []);
});

test('the sources from the npm registry are not fetched into a temporary folder that is missing, which is said', (t) => {
  // A package without its npm_sources/, whose TMPDIR names no folder.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-folders-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  fs.mkdirSync(path.join(folder, 'scripts'));
  fs.copyFileSync(path.join(root, 'scripts', 'npm_sources.js'), path.join(folder, 'scripts', 'npm_sources.js'));
  const missing = path.join(folder, 'no such folder');
  const run = spawnSync(process.execPath, [path.join(folder, 'scripts', 'npm_sources.js')],
    { env: toolEnvironment({ TMPDIR: missing }), encoding: 'utf8' });
  assert.equal(run.status, 1);
  assert.equal(run.stderr, `vantor: the temporary folder ${missing} (TMPDIR names it) does not exist: create it, or set ` +
    'TMPDIR to a folder that exists\n');
  assert.equal(fs.existsSync(path.join(folder, 'npm_sources')), false);
});
