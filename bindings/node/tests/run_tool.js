// Runs an outside tool (a strict reader, a converter, a media pipeline) as
// execFileSync does, without the sanitizer runtimes the test process starts
// with: preloaded into a tool that does not load the module they would
// only slow its allocations (a 300-dpi Ghostscript or pdftoppm run took a
// third again as long under them).
'use strict';
const { execFileSync } = require('node:child_process');
const { toolEnvironment } = require('./tool_environment.js');

function runTool(file, args = [], options = {}) {
  if (!Array.isArray(args)) return runTool(file, [], args);
  return execFileSync(file, args, { ...options, env: options.env ?? toolEnvironment() });
}

module.exports = { runTool };
