// The package as another project uses it: the tarball `npm pack` makes of
// the checkout, installed into a fresh project folder, whose install step
// builds the module; `require('vantor')` there; and what a project reads
// when the module is not built or the system lacks what the build needs.
// The install builds the same kind of build as the module under test
// (build/test: the instrumented one), so the compiler cache of that build
// serves it.
//
// Test seconds: 42
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile, execFileSync, spawnSync } = require('node:child_process');
const { toolEnvironment: sharedToolEnvironment } = require('./tool_environment.js');
const { assertPixel, decodePng, encodePng } = require('./image_files.js');
const { SOURCES } = require('../../../scripts/npm_sources.js');

const root = path.resolve(__dirname, '..', '..', '..');
const underTest = path.resolve(process.env.VANTOR_MODULE || path.join(root, 'build', 'release', 'vantor.node'));
const kind = path.basename(path.dirname(underTest)) === 'test' ? 'test' : 'release';
// What the install step builds here: the kind of build under test.
const buildEnvironment = { VANTOR_BUILD: kind, JOBS: process.env.JOBS || String(os.availableParallelism()) };

// The environment of npm and the build: no sanitizer runtime preloaded (the
// tools are not instrumented) and no module named, so that the install step
// builds one.
function toolEnvironment(extra = {}) {
  return sharedToolEnvironment(extra, ['VANTOR_MODULE']);
}

function npm(args, cwd, extra) {
  return spawnSync('npm', [...args, '--no-audit', '--no-fund', '--prefer-offline'],
    { cwd, env: toolEnvironment(extra), encoding: 'utf8', timeout: 1200000 });
}

// Runs a script in the project folder the way its own code would run.
function runInProject(project, script, extra = {}) {
  const env = { ...process.env, ...extra };
  for (const [name, value] of Object.entries(extra)) if (value === undefined) delete env[name];
  delete env.NODE_TEST_CONTEXT;
  return spawnSync(process.execPath, ['-e', script], { cwd: project, env, encoding: 'utf8', timeout: 120000 });
}

// A project folder of its own; `below` places it in folders below the
// fresh one (a home folder, say).
function freshProject(t, name, below = '') {
  const fresh = fs.mkdtempSync(path.join(os.tmpdir(), `vantor-${name}-`));
  t.after(() => fs.rmSync(fresh, { recursive: true, force: true }));
  const folder = path.join(fresh, below);
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'package.json'), JSON.stringify({ name, version: '1.0.0', private: true }));
  return folder;
}

// What a project in `folder` does with the module `module`: its folder
// (a plain path) as base path, a page with a line of text in the default
// font beside a picture named relative to the base path, as a PNG on
// standard output (base64). Resolves to the run's status, output and
// errors.
function exportTextAndPicture(project, folder, module) {
  const script = `
    const { createEngine, pump } = require('vantor');
    const { pageWithPictureAndText } = require(${JSON.stringify(path.join(__dirname, 'blocks_support.js'))});
    (async () => {
      const engine = createEngine(process.argv[1], 'cpu');
      const { page } = pageWithPictureAndText(engine, 'picture.png', 80);
      const png = await pump(engine, engine.exportToBuffer(page, 'image/png', {}));
      engine.dispose();
      process.stdout.write(Buffer.from(png).toString('base64'));
    })().catch((error) => { console.error(error); process.exit(1); });`;
  const env = { ...process.env, VANTOR_MODULE: module, HOME: path.dirname(project) };
  delete env.NODE_TEST_CONTEXT;
  return new Promise((resolve) => {
    execFile(process.execPath, ['-e', script, folder], { cwd: project, env, encoding: 'utf8', timeout: 120000 },
      (error, stdout, stderr) => resolve({ status: error ? error.code ?? 1 : 0, stdout, stderr }));
  });
}

// The page exportTextAndPicture makes: the red picture at the left, dark
// text on the rest, which is transparent.
function assertTextAndPicture(run, label) {
  assert.equal(run.status, 0, `${label}: ${run.stderr}`);
  const image = decodePng(Buffer.from(run.stdout, 'base64'));
  assertPixel(image.at(10, 10), [255, 0, 0, 255], 2, `${label}: the picture below the base path`);
  let ink = 0;
  for (let y = 0; y < 20; y += 1) for (let x = 20; x < 80; x += 1) ink += image.at(x, y)[3] > 128 ? 1 : 0;
  assert.ok(ink > 20, `${label}: the text has ${ink} pixels of ink`);
}

// Through ccache, each precompiled header of the build has beside it the
// checksum ccache makes of it, which ccache hashes in its place for every
// unit that takes the header.
function assertHeaderChecksums(build) {
  if (spawnSync('sh', ['-c', 'command -v ccache'], { stdio: 'ignore' }).status !== 0) return;
  const headers = fs.readdirSync(build, { recursive: true }).filter((name) => name.endsWith('.gch'));
  assert.ok(headers.length >= 1, 'the build precompiles headers');
  for (const name of headers) {
    const header = path.join(build, name);
    const sum = execFileSync('ccache', ['--checksum-file', header], { env: toolEnvironment(), encoding: 'utf8' });
    assert.equal(fs.readFileSync(`${header}.sum`, 'utf8'), sum, `${name}.sum`);
  }
}

// `text` as a regular expression that matches it alone.
const escape = (text) => text.replace(/[\\^$.*+?()[\]{}|]/g, '\\$&');

const packFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pack-'));
test.after(() => fs.rmSync(packFolder, { recursive: true, force: true }));
let tarball;
test.before(() => {
  const out = execFileSync('npm', ['pack', '--json', '--pack-destination', packFolder],
    { cwd: root, env: toolEnvironment(), encoding: 'utf8' });
  tarball = path.join(packFolder, JSON.parse(out)[0].filename);
});

test('the tarball holds the sources, the install step and the docs, and nothing of builds, tests or fixtures', () => {
  const out = execFileSync('tar', ['-tzf', tarball], { encoding: 'utf8', maxBuffer: 64 << 20 });
  const files = out.split('\n').filter(Boolean).map((name) => name.replace(/^package\//, ''));
  for (const needed of ['package.json', 'index.js', 'index.d.ts', 'README.md', 'docs/api.md', 'CMakeLists.txt',
    'cmake/Yoga.cmake', 'scripts/install.js', 'scripts/setup.sh', 'scripts/build.sh',
    'bindings/node/engine_binding.cpp', 'engine/CMakeLists.txt', 'api/include/api/qor.h', 'bundle/CMakeLists.txt']) {
    assert.ok(files.includes(needed), `${needed} is packed`);
  }
  const unwanted = files.filter((name) => /^build\/|(^|\/)tests?\/|fixtures|editing_tests|\/fuzz\/|^bench\/|^node_modules\/|^npm_sources\//.test(name));
  assert.deepEqual(unwanted, []);
  const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
  assert.deepEqual(manifest.dependencies ?? {}, {}, 'nothing is installed beside the package at run time');
});

test('a project that installs the tarball builds the module on `npm rebuild` and loads it by the package name', async (t) => {
  // In the home folder of a user whose name goes beyond ASCII, below folders
  // named with every character the build takes that a shell, CMake or
  // ccache reads as more than itself (scripts/folder_check.sh names those it
  // cannot take).
  const project = freshProject(t, 'app', path.join("jürgen's (日本語) & co", 'a b,$HOME`x`{y}^100%@=: app'));
  const installed = npm(['install', '--ignore-scripts', tarball], project);
  assert.equal(installed.status, 0, installed.stderr);
  const built = path.join(project, 'node_modules', 'vantor', 'build', kind, 'vantor.node');
  // One source that no compiler cache holds, as after a change of the
  // sources: its unit is compiled there, not taken from the cache, and
  // the dependencies Ninja records are the compiler's own.
  fs.appendFileSync(path.join(project, 'node_modules', 'vantor', 'engine', 'logger', 'logger_service.cpp'),
    `// ${process.pid} ${process.hrtime.bigint()}\n`);

  await t.test('before the build, require says that the module must be built and how', () => {
    const run = runInProject(project, "require('vantor')", { VANTOR_MODULE: undefined, LD_PRELOAD: undefined });
    assert.notEqual(run.status, 0);
    assert.match(run.stderr, /The vantor Node\.js module is not built: .+vantor\.node is missing/);
    assert.match(run.stderr, /npm rebuild vantor/);
    assert.match(run.stderr, /npm install-scripts approve vantor/);
    assert.doesNotMatch(run.stderr, /cannot open shared object file/);
    const named = runInProject(project, "require('vantor')", { VANTOR_MODULE: path.join(project, 'none.node'), LD_PRELOAD: undefined });
    assert.match(named.stderr, /VANTOR_MODULE names .+none\.node, which does not exist\./);
  });

  await t.test('the install step builds the module, and the project exports a PNG through it', () => {
    const rebuilt = npm(['rebuild', 'vantor', '--foreground-scripts'], project, buildEnvironment);
    assert.equal(rebuilt.status, 0, `${rebuilt.stdout}\n${rebuilt.stderr}`);
    // The build says what it took: a cold build of the module takes minutes
    // of processor time, one from the compiler cache still seconds.
    const took = rebuilt.stdout.match(/vantor: built .+vantor\.node in (\d+) min (\d+) s \((\d+) CPU-seconds\)\n/);
    assert.ok(took, rebuilt.stdout);
    assert.ok(Number(took[3]) >= 1, took[0]);
    assert.ok(fs.existsSync(built));
    assertHeaderChecksums(path.dirname(built));
    // The optimised build is where the package looks by itself; the
    // instrumented one is named, as for any other build.
    const script = `
      const { createEngine, pump } = require('vantor');
      (async () => {
        const engine = createEngine('', 'cpu');
        const scene = engine.createScene();
        const page = engine.create('page');
        engine.setWidth(page, 40);
        engine.setHeight(page, 30);
        engine.appendChild(scene, page);
        const png = await pump(engine, engine.exportToBuffer(page, 'image/png', {}));
        engine.dispose();
        process.stdout.write(Buffer.from(png).toString('base64'));
      })().catch((error) => { console.error(error); process.exit(1); });`;
    const run = runInProject(project, script, kind === 'test' ? { VANTOR_MODULE: built } : { VANTOR_MODULE: undefined });
    assert.equal(run.status, 0, run.stderr);
    const png = Buffer.from(run.stdout, 'base64');
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [40, 30]);
  });

  await t.test('the module exports text and a relative picture in folders of any name', async () => {
    // The project's folder as it is, and folders beside the home folder,
    // each named with one character a URI does not hold as itself, to
    // which the module and its bundle are linked; each is the base path of
    // its run and holds the picture.
    const home = path.dirname(project);
    const beside = path.dirname(home);
    const bundle = path.join(path.dirname(built), 'bundle');
    const picture = encodePng(4, 4, () => [255, 0, 0, 255]);
    const folders = [project];
    for (const character of ['[', '{', '|', '"', '`', '^', '<', '\\', '\t', 'ü', '#', '?']) {
      const folder = path.join(beside, `app${character}1`);
      fs.mkdirSync(folder);
      fs.linkSync(built, path.join(folder, 'vantor.node'));
      fs.symlinkSync(bundle, path.join(folder, 'bundle'));
      folders.push(folder);
    }
    const runs = await Promise.all(folders.map((folder) => {
      fs.writeFileSync(path.join(folder, 'picture.png'), picture);
      return exportTextAndPicture(project, folder, folder === project ? built : path.join(folder, 'vantor.node'));
    }));
    const failed = runs.flatMap((run, i) => {
      try {
        assertTextAndPicture(run, JSON.stringify(folders[i]));
        return [];
      } catch (error) {
        return [error.message.split('\n')[0]];
      }
    });
    assert.deepEqual(failed, []);
  });

  await t.test('the project\'s own npm install and npm rebuild leave the build\'s sources alone', () => {
    // npm takes what lies in a node_modules folder for installed packages:
    // it would remove them as extraneous, and rebuild them with their own
    // install steps.
    const again = npm(['install'], project);
    assert.equal(again.status, 0, again.stderr);
    assert.doesNotMatch(again.stdout, /removed/);
    const everything = npm(['rebuild', '--foreground-scripts'], project, buildEnvironment);
    assert.equal(everything.status, 0, `${everything.stdout}\n${everything.stderr}`);
    assert.doesNotMatch(everything.stdout, /yoga-layout@/);
    assert.match(everything.stdout, /vantor: built .+vantor\.node in \d+ min \d+ s \(\d+ CPU-seconds\)\n/);
    // The build of an unchanged package compiles and links nothing again
    // (ninja says "no work to do", or, where it looked at its folders again
    // and found them the same, nothing): the unit compiled in the first
    // build, outside the compiler cache, too.
    assert.doesNotMatch(everything.stdout, /Building C|Linking C|Generating|Bundle:/);
    for (const { name } of SOURCES) {
      const file = path.join(project, 'node_modules', 'vantor', 'npm_sources', name, 'package.json');
      assert.ok(fs.existsSync(file), `${file} is where the build reads it`);
    }
  });

  await t.test('the project copied to folders that cannot be built in rebuilds there, and its module exports', async () => {
    // Every character the build cannot take, in one folder name; and what
    // CMake and Ninja alone read as their syntax, in another.
    const copies = [['copy #|"\\;[?*', '" (a double quote)'], ['syntax <>${HOME}$ENV{PATH}$(id)', '< > (angle brackets)']];
    for (const [name, reason] of copies) {
      const copy = path.join(path.dirname(path.dirname(project)), name);
      fs.cpSync(project, copy, { recursive: true });
      t.after(() => fs.rmSync(copy, { recursive: true, force: true }));
      const rebuilt = npm(['rebuild', 'vantor', '--foreground-scripts'], copy, buildEnvironment);
      assert.equal(rebuilt.status, 0, `${rebuilt.stdout}\n${rebuilt.stderr}`);
      const folder = path.join(copy, 'node_modules', 'vantor');
      assert.match(rebuilt.stdout, new RegExp(`vantor: the package's folder ${escape(folder)} cannot be built in:\n  ${escape(reason)}`));
      assert.match(rebuilt.stdout, /vantor: so the Node\.js module is built in \S+vantor-build-\S+ \(this takes a while\) and installed into build\//);
      const module = path.join(folder, 'build', kind, 'vantor.node');
      assert.ok(fs.existsSync(path.join(folder, 'build', kind, 'bundle')), 'the bundle is installed beside the module');
      fs.writeFileSync(path.join(copy, 'picture.png'), encodePng(4, 4, () => [255, 0, 0, 255]));
      assertTextAndPicture(await exportTextAndPicture(copy, copy, module), JSON.stringify(name));
      const copied = rebuilt.stdout.match(/built in (\S+vantor-build-\S+) /)[1];
      assert.equal(fs.existsSync(copied), false, 'the copy the build was made in is removed');
    }

    // Where the temporary folder cannot be built in either, or is missing,
    // the install says so and what to do, and compiles nothing.
    const copy = path.join(path.dirname(path.dirname(project)), copies[0][0]);
    const escaped = escape(path.join(copy, 'node_modules', 'vantor'));
    const temporary = path.join(path.dirname(copy), 'temporary|folder');
    fs.mkdirSync(temporary);
    const missing = path.join(path.dirname(copy), 'no temporary folder');
    for (const [tmpdir, said] of [
      [temporary, new RegExp(`nor the temporary folder ${escape(temporary)}/vantor-build-\\S+ \\(set TMPDIR to a folder whose ` +
        'path has none of these\\):\n {2}\\| \\(a vertical bar\\)')],
      [missing, new RegExp(`and the copy it would be built in cannot be made: the temporary folder ${escape(missing)} ` +
        '\\(TMPDIR names it\\) does not exist: create it, or set TMPDIR to a folder that exists\n')],
    ]) {
      const refused = npm(['rebuild', 'vantor', '--foreground-scripts'], copy, { ...buildEnvironment, TMPDIR: tmpdir });
      assert.notEqual(refused.status, 0, tmpdir);
      assert.match(refused.stderr, said);
      assert.match(refused.stderr, new RegExp(`^vantor: the package's folder ${escaped} cannot be built in`, 'm'));
      assert.doesNotMatch(refused.stdout, /Building C|Linking C/);
    }
    assert.deepEqual(fs.readdirSync(temporary), [], 'the copy is removed');
  });
});

test('an install on a system that lacks the build\'s packages names them and the command that installs them', (t) => {
  const project = freshProject(t, 'bare');
  // A package database that knows none of the build's packages.
  const bin = path.join(project, 'bin');
  fs.mkdirSync(bin);
  fs.writeFileSync(path.join(bin, 'dpkg-query'), '#!/bin/sh\nexit 1\n', { mode: 0o755 });
  const installed = npm(['install', tarball], project, { PATH: `${bin}:${process.env.PATH}` });
  assert.notEqual(installed.status, 0);
  assert.match(installed.stderr, /vantor: the build needs what this system lacks: [^\n]*\bcmake\b[^\n]*\blibcairo2-dev\b/);
  assert.match(installed.stderr, /sudo bash \S+\/scripts\/setup\.sh --build/);
  assert.equal(fs.existsSync(path.join(project, 'node_modules', 'vantor', 'build')), false, 'nothing was compiled');
});
