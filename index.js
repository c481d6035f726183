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
module.exports = loaded.exports;
