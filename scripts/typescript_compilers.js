#!/usr/bin/env node
// The TypeScript compilers that the tests check index.d.ts with, from the
// npm registry: the oldest release the declarations support, two between,
// and the newest the registry serves, each beside the @types/node of its
// time (the newest one, except for TypeScript 4.8, which cannot read it).
// They go into build/typescript/<version>/ with a list of what is there,
// build/typescript/compilers.json, which the tests read: the tests fetch
// nothing.
//
//   node scripts/typescript_compilers.js   installs those that are missing
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const folder = path.join(root, 'build', 'typescript');
const listFile = path.join(folder, 'compilers.json');

// The newest @types/node that TypeScript 4.8 reads (later ones use syntax
// of TypeScript 5).
const OLDEST = { typescript: '4.8.4', typesNode: '18.11.9' };
const BETWEEN = ['5.6.3', '5.9.3'];

function npm(args) {
  return execFileSync('npm', args, { cwd: root, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
}

function installed(compiler) {
  try {
    const own = (name) => JSON.parse(fs.readFileSync(path.join(compiler.dir, 'node_modules', name, 'package.json'), 'utf8')).version;
    return own('typescript') === compiler.typescript && own('@types/node') === compiler.typesNode;
  } catch {
    return false;
  }
}

function ensureCompilers(log = console.log) {
  const newest = npm(['view', 'typescript', 'version']);
  const newestTypes = npm(['view', '@types/node', 'version']);
  const wanted = [OLDEST, ...BETWEEN.map((typescript) => ({ typescript, typesNode: newestTypes })),
    { typescript: newest, typesNode: newestTypes }];
  const compilers = [];
  for (const want of wanted) {
    if (compilers.some((c) => c.typescript === want.typescript)) continue;
    const compiler = { ...want, dir: path.join(folder, want.typescript) };
    if (!installed(compiler)) {
      log(`vantor: installing TypeScript ${compiler.typescript} with @types/node ${compiler.typesNode}`);
      fs.rmSync(compiler.dir, { recursive: true, force: true });
      fs.mkdirSync(compiler.dir, { recursive: true });
      fs.writeFileSync(path.join(compiler.dir, 'package.json'), JSON.stringify({ private: true }));
      npm(['install', '--prefix', compiler.dir, '--no-audit', '--no-fund', '--prefer-offline', '--ignore-scripts',
        `typescript@${compiler.typescript}`, `@types/node@${compiler.typesNode}`]);
    }
    compilers.push(compiler);
  }
  fs.writeFileSync(listFile, JSON.stringify({ newest, compilers }, null, 2) + '\n');
  return compilers;
}

module.exports = { ensureCompilers, listFile };

if (require.main === module) {
  try {
    ensureCompilers();
  } catch (error) {
    console.error(`vantor: could not install the TypeScript compilers: ${String(error.stderr || error.message).trim()}`);
    process.exit(1);
  }
}
