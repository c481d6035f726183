#!/usr/bin/env node
// The package's install step (npm runs it when the package is installed or
// rebuilt): builds the optimised Node.js module, build/release/vantor.node,
// from the package's sources with the system's libraries, unless a built
// module is there already or VANTOR_MODULE names one to load instead.
// What the build needs and lacks is named before anything is compiled.
//
// VANTOR_BUILD=test makes the instrumented build of scripts/test.sh instead
// (build/test, without the tests), which shares its compiler cache: the
// package's own test installs it that way. JOBS sets the parallel jobs.
'use strict';
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { ensureSources, temporaryFolder } = require('./npm_sources');

const root = path.resolve(__dirname, '..');
const setupCommand = `sudo bash ${path.join(root, 'scripts', 'setup.sh')} --build`;

class InstallError extends Error {}

function commandExists(command) {
  return spawnSync('sh', ['-c', `command -v ${command}`], { stdio: 'ignore' }).status === 0;
}

// Debian's packages by name (the build's list is scripts/setup.sh's); on
// other systems the tools at least, and CMake names a missing library.
function missingPrerequisites() {
  if (commandExists('dpkg-query')) {
    const out = execFileSync('bash', [path.join(root, 'scripts', 'setup.sh'), '--build', '--list-missing'],
      { encoding: 'utf8' });
    return out.split('\n').filter(Boolean);
  }
  return ['cmake', 'ninja', 'g++', 'pkg-config', 'patch'].filter((tool) => !commandExists(tool));
}

// The headers of the Node.js that runs the install, where it ships them
// (official builds and version managers keep them beside the binary).
function nodeIncludeOptions() {
  const dir = path.resolve(path.dirname(process.execPath), '..', 'include', 'node');
  return fs.existsSync(path.join(dir, 'node_api.h')) ? [`-DQOR_NODE_INCLUDE_DIR=${dir}`] : [];
}

function build(kind) {
  if (process.platform !== 'linux') {
    throw new InstallError(`the module builds on Linux only, not on ${process.platform}`);
  }
  const missing = missingPrerequisites();
  if (missing.length) {
    throw new InstallError(`the build needs what this system lacks: ${missing.join(' ')}.\n` +
      `On Debian, install it as root with\n  ${setupCommand}\nthen run \`npm rebuild vantor\`.`);
  }
  try {
    ensureSources();
  } catch (error) {
    throw new InstallError(error.message);
  }
  const started = Date.now();
  const cpuBefore = childCpuSeconds();
  const reasons = unbuildableReasons(root);
  if (!reasons) {
    console.log(`vantor: building the Node.js module (build/${kind}); this takes a while`);
    buildIn(root, kind);
  } else {
    buildElsewhere(kind, reasons);
  }
  const seconds = Math.round((Date.now() - started) / 1000);
  const cpu = Math.round(childCpuSeconds() - cpuBefore);
  console.log(`vantor: built ${path.join(root, 'build', kind, 'vantor.node')} in ` +
    `${Math.floor(seconds / 60)} min ${seconds % 60} s (${cpu} CPU-seconds)`);
}

// The processor time of the processes this one has waited for, and theirs
// (the build's compilers among them), in seconds: /proc/self/stat's cutime
// and cstime, in the system's clock ticks.
function childCpuSeconds() {
  const stat = fs.readFileSync('/proc/self/stat', 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const ticks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' })) || 100;
  return (Number(fields[13]) + Number(fields[14])) / ticks;
}

// What of a folder's path a build cannot take (scripts/folder_check.sh): a
// line for each character, with the reason, or '' where it can be built in.
function unbuildableReasons(folder) {
  const check = spawnSync('bash', [path.join(root, 'scripts', 'folder_check.sh'), folder], { encoding: 'utf8' });
  if (check.status !== 0 && check.status !== 1) {
    throw new InstallError(`could not check the folder ${folder}: ${check.stderr || check.error}`);
  }
  return check.status === 0 ? '' : check.stdout.trim();
}

// Builds the checkout or copy of the package in `folder` (scripts/build.sh).
function buildIn(folder, kind) {
  const built = spawnSync('bash', [path.join(folder, 'scripts', 'build.sh'), kind, '-DQOR_TESTS=OFF',
    ...nodeIncludeOptions()], { stdio: 'inherit' });
  const module = path.join(folder, 'build', kind, 'vantor.node');
  if (built.status !== 0) {
    // The system's packages were checked before (on Debian by name).
    throw new InstallError(`the build failed (its output is above)${commandExists('dpkg-query') ? '' :
      '; where CMake names a library it did not find, install its development package'}.`);
  }
  if (!fs.existsSync(module)) {
    throw new InstallError(`the build made no ${module}: the Node.js headers (node_api.h) or ` +
      'node-addon-api were not found (see the warning above).');
  }
}

// Where the package's own folder cannot hold a build, the build is made in a
// copy of the package in a fresh folder of the system's temporary folder,
// and the module and its bundle are installed into the package's build
// folder, where index.js loads them; the copy is removed.
function buildElsewhere(kind, reasons) {
  let temporary;
  try {
    temporary = temporaryFolder();
  } catch (error) {
    throw new InstallError(`the package's folder ${root} cannot be built in:\n  ${reasons.split('\n').join('\n  ')}\n` +
      `and the copy it would be built in cannot be made: ${error.message}`);
  }
  const copy = fs.mkdtempSync(path.join(temporary, 'vantor-build-'));
  try {
    const copyReasons = unbuildableReasons(copy);
    if (copyReasons) {
      throw new InstallError(`the package's folder ${root} cannot be built in, nor the temporary folder ` +
        `${copy} (set TMPDIR to a folder whose path has none of these):\n  ${copyReasons.split('\n').join('\n  ')}`);
    }
    console.log(`vantor: the package's folder ${root} cannot be built in:\n  ${reasons.split('\n').join('\n  ')}\n` +
      `vantor: so the Node.js module is built in ${copy} (this takes a while) and installed into build/${kind}`);
    const skipped = new Set(['build', 'node_modules'].map((name) => path.join(root, name)));
    fs.cpSync(root, copy, { recursive: true, filter: (source) => !skipped.has(source) });
    buildIn(copy, kind);
    const built = path.join(copy, 'build', kind);
    const target = path.join(root, 'build', kind);
    fs.rmSync(target, { recursive: true, force: true });
    fs.mkdirSync(target, { recursive: true });
    fs.cpSync(path.join(built, 'bundle'), path.join(target, 'bundle'), { recursive: true });
    fs.copyFileSync(path.join(built, 'vantor.node'), path.join(target, 'vantor.node'));
  } finally {
    fs.rmSync(copy, { recursive: true, force: true });
  }
}

function main() {
  if (process.env.VANTOR_MODULE) {
    console.log(`vantor: VANTOR_MODULE names the module to load (${process.env.VANTOR_MODULE}); nothing to build`);
    return;
  }
  const kind = process.env.VANTOR_BUILD || 'release';
  if (kind !== 'release' && kind !== 'test') {
    throw new InstallError(`VANTOR_BUILD must be release or test, not ${kind}`);
  }
  const module = path.join(root, 'build', kind, 'vantor.node');
  if (fs.existsSync(module) && process.env.npm_command !== 'rebuild') {
    console.log(`vantor: ${module} is built`);
    return;
  }
  build(kind);
}

try {
  main();
} catch (error) {
  console.error(`vantor: ${error instanceof InstallError ? error.message : error.stack}`);
  process.exit(1);
}
