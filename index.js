// Loads the engine's Node.js module from the optimised build (build/release,
// made by scripts/run.sh). VANTOR_MODULE may name another built vantor.node.
// Symbols are bound at load time, so a module that misses one fails here
// rather than in the middle of a call.
'use strict';
const os = require('node:os');
const path = require('node:path');

const file = process.env.VANTOR_MODULE || path.join(__dirname, 'build', 'release', 'vantor.node');
const loaded = { exports: {} };
process.dlopen(loaded, path.resolve(file), os.constants.dlopen.RTLD_NOW);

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

module.exports = { ...loaded.exports, pump };
