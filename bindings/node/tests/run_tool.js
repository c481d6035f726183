// Runs an outside tool (a strict reader, a converter, a media pipeline) as
// execFileSync does, without the sanitizer runtimes the test process starts
// with: preloaded into a tool that does not load the module they would
// only slow its allocations (a 300-dpi Ghostscript or pdftoppm run took a
// third again as long under them). The tool is started by the test
// process's tool runner (tool_runner.js).
'use strict';
const { spawnToolSync } = require('./tool_runner.js');
const { toolEnvironment } = require('./tool_environment.js');

function runTool(file, args = [], options = {}) {
  if (!Array.isArray(args)) return runTool(file, [], args);
  const run = spawnToolSync(file, args, { ...options, env: options.env ?? toolEnvironment() });
  // As execFileSync: the tool's standard error goes on to the test's unless
  // the options say where it goes; a failed start or exit throws.
  if (!options.stdio && run.stderr) process.stderr.write(run.stderr);
  if (run.error) throw Object.assign(run.error, run);
  if (run.status !== 0) {
    const stderr = run.stderr && run.stderr.length > 0 ? `\n${run.stderr.toString()}` : '';
    throw Object.assign(new Error(`Command failed: ${[file, ...args].join(' ')}${stderr}`), run);
  }
  return run.stdout;
}

module.exports = { runTool };
