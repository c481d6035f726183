// Loads the engine's Node.js module from the optimised build (build/release,
// made by the package's install step or by scripts/run.sh in a checkout).
// VANTOR_MODULE may name another built vantor.node. Symbols are bound at load
// time, so a module that misses one fails here rather than in the middle of a
// call.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function loadModule() {
  const named = process.env.VANTOR_MODULE;
  const file = path.resolve(named || path.join(__dirname, 'build', 'release', 'vantor.node'));
  if (!fs.existsSync(file)) {
    throw new Error(named
      ? `VANTOR_MODULE names ${file}, which does not exist.`
      : `The vantor Node.js module is not built: ${file} is missing. Build it with ` +
        '`npm rebuild vantor` in the project that installed the package (it names what the ' +
        'system lacks; where npm skips the install scripts that the project\'s allowScripts does not ' +
        'name, `npm install-scripts approve vantor` first), or with ./scripts/run.sh in a checkout; ' +
        'VANTOR_MODULE may name another build.');
  }
  const loaded = { exports: {} };
  try {
    process.dlopen(loaded, file, os.constants.dlopen.RTLD_NOW);
  } catch (error) {
    throw new Error(`Could not load the vantor Node.js module ${file}: ${error.message}`, { cause: error });
  }
  return loaded.exports;
}

// The engine's promises settle during update() (see docs/api.md): a script
// that awaits one keeps the frame loop going until it settles.
async function pump(engine, promise, intervalMs = 10) {
  const frames = setInterval(() => engine.update(), intervalMs);
  try {
    return await promise;
  } finally {
    clearInterval(frames);
  }
}

// Each export is assigned by name, so that Node's reader of CommonJS exports
// finds the names and an ES module can import them by name
// (`import { createEngine, pump } from 'vantor'`).
const native = loadModule();
exports.VantorEngine = native.VantorEngine;
exports.createEngine = native.createEngine;
exports.pump = pump;
