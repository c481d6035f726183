// The peak resident memory of the test's own process, from /proc: how much
// it grew while some work ran.
'use strict';
const fs = require('node:fs');

function resetPeakMemory() {
  fs.writeFileSync('/proc/self/clear_refs', '5');
}

function peakMemoryMB() {
  return Number(/VmHWM:\s+(\d+) kB/.exec(fs.readFileSync('/proc/self/status', 'utf8'))[1]) / 1024;
}

// How much the process grew while `run` ran, in MB.
async function growthOf(run) {
  resetPeakMemory();
  const before = peakMemoryMB();
  await run();
  return peakMemoryMB() - before;
}

module.exports = { resetPeakMemory, peakMemoryMB, growthOf };
