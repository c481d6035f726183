#!/usr/bin/env node
// The C++ sources that the build compiles and that come from the npm
// registry: Yoga's layout engine (cmake/Yoga.cmake) and node-addon-api's
// header-only Node-API wrapper (bindings/node). They are unpacked into
// npm_sources/<name> of the package, where the build looks for them, and
// are no dependencies of the package: nothing of theirs runs (the yoga-layout
// package's own install step would build a Node.js binding of it with an old
// node-gyp, which the build does not use), and the module needs neither once
// it is built. Not into node_modules/: npm takes what it finds there for
// installed packages, so a project's `npm install` would remove them as
// extraneous (and a later rebuild fetch them again) and `npm rebuild` would
// run yoga-layout's install step, which fails.
//
//   node scripts/npm_sources.js   unpacks those that are missing or of
//                                 another version, and prints what it did
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const folder = path.join(root, 'npm_sources');
// cmake/Yoga.cmake checks Yoga's version again (its patch is made for it).
const SOURCES = [
  { name: 'yoga-layout', version: '1.9.3' },
  { name: 'node-addon-api', version: '8.9.2' },
];

function installedVersion(name) {
  try {
    const file = path.join(folder, name, 'package.json');
    return JSON.parse(fs.readFileSync(file, 'utf8')).version;
  } catch {
    return null;
  }
}

// The system's temporary folder (TMPDIR, else /tmp), which must be there:
// a fresh folder made in one that is missing would fail with the system's
// word for it alone.
function temporaryFolder() {
  const folder = os.tmpdir();
  let stat = null;
  try {
    stat = fs.statSync(folder);
  } catch {
    // Said below.
  }
  if (!stat || !stat.isDirectory()) {
    throw new Error(`the temporary folder ${folder}${process.env.TMPDIR ? ' (TMPDIR names it)' : ''} ` +
      `${stat ? 'is not a folder' : 'does not exist'}: create it, or set TMPDIR to a folder that exists`);
  }
  return folder;
}

// `npm pack` fetches the package's tarball (from npm's cache when it has it)
// and checks it against the registry's integrity hash; tar unpacks it.
function unpack({ name, version }, temporary) {
  const scratch = fs.mkdtempSync(path.join(temporary, 'vantor-sources-'));
  try {
    const out = execFileSync('npm', ['pack', `${name}@${version}`, '--json', '--prefer-offline',
      '--pack-destination', scratch], { cwd: scratch, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    const tarball = path.join(scratch, JSON.parse(out)[0].filename);
    const target = path.join(folder, name);
    fs.rmSync(target, { recursive: true, force: true });
    fs.mkdirSync(target, { recursive: true });
    execFileSync('tar', ['-xzf', tarball, '-C', target, '--strip-components=1', '--no-same-owner'],
      { stdio: ['ignore', 'ignore', 'pipe'] });
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

function ensureSources(log = console.log) {
  for (const source of SOURCES) {
    if (installedVersion(source.name) === source.version) continue;
    const temporary = temporaryFolder();
    log(`vantor: unpacking the sources of ${source.name} ${source.version}`);
    try {
      unpack(source, temporary);
    } catch (error) {
      const said = String(error.stderr || error.message).trim();
      throw new Error(`could not fetch ${source.name}@${source.version} from the npm registry: ${said}`);
    }
  }
}

module.exports = { ensureSources, temporaryFolder, SOURCES };

if (require.main === module) {
  try {
    ensureSources();
  } catch (error) {
    console.error(`vantor: ${error.message}`);
    process.exit(1);
  }
}
