// A clock for a test's limit on a wait for the engine's threads: the time
// since it started, less the longest time any one thread of the process has
// spent since then ready to run but waiting for a core. The engine's
// background threads run ten nice steps below the host's; where other work
// at a higher priority fills the cores, they get a small share of them, and
// a limit of the clock alone ran out while they waited their turn (an
// 8000 x 6000 WebP's decode and export took 40 s there, 2 s on a quiet
// core). A wait that nothing keeps from a core counts as on the clock.
'use strict';
const fs = require('node:fs');

// How long each thread of the process has waited for a core, in ms, by its
// id; empty where the system does not tell.
function queuedByThread() {
  const queued = new Map();
  let threads = [];
  try {
    threads = fs.readdirSync('/proc/self/task');
  } catch {
    return queued;
  }
  for (const id of threads) {
    try {
      const fields = fs.readFileSync(`/proc/self/task/${id}/schedstat`, 'utf8').split(' ');
      queued.set(id, Number(fields[1]) / 1e6);
    } catch {
      // The thread has ended.
    }
  }
  return queued;
}

// Starts the clock; its elapsed() reads it, looking at the threads at most
// every `sampleMs`.
function waitingClock(sampleMs = 100) {
  const start = Date.now();
  const atStart = queuedByThread();
  let longestQueued = 0;
  let sampledAt = start;
  return {
    elapsed() {
      const now = Date.now();
      if (now - sampledAt >= sampleMs) {
        sampledAt = now;
        for (const [id, queued] of queuedByThread()) {
          longestQueued = Math.max(longestQueued, queued - (atStart.get(id) ?? 0));
        }
      }
      return now - start - longestQueued;
    },
  };
}

module.exports = { waitingClock };
