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
const { ensureSources } = require('./npm_sources');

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
  console.log(`vantor: building the Node.js module (build/${kind}); this takes a while`);
  const built = spawnSync('bash', [path.join(root, 'scripts', 'build.sh'), kind, '-DQOR_TESTS=OFF',
    ...nodeIncludeOptions()], { stdio: 'inherit' });
  const module = path.join(root, 'build', kind, 'vantor.node');
  if (built.status !== 0) {
    throw new InstallError(`the build failed (its output is above). On Debian,\n  ${setupCommand}\n` +
      'installs what it needs; then run `npm rebuild vantor`.');
  }
  if (!fs.existsSync(module)) {
    throw new InstallError(`the build made no ${module}: the Node.js headers (node_api.h) or ` +
      'node-addon-api were not found (see the warning above).');
  }
  console.log(`vantor: built ${module}`);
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
