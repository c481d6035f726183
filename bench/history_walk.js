// Long seeded walks of edits, history steps, undos, redos, history switches,
// saves and loads (the walk of bindings/node/tests/history_walk.js): every
// state an undo, a redo or a switch brings back is compared with a load of
// its step's document. Prints the number of comparisons, seeds and
// differences, and the shrunk calls of each difference.
//
//   node bench/history_walk.js [--seeds 10] [--first 1] [--steps 2000] [--pixels-every 10] [--json]
//
// Loads the module as index.js does (VANTOR_MODULE picks another build).
'use strict';
const path = require('node:path');
const mod = require(path.join(__dirname, '..', 'index.js'));
const { walk } = require(path.join(__dirname, '..', 'bindings', 'node', 'tests', 'history_walk.js'));

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? Number(process.argv[at + 1]) : fallback;
}

async function main() {
  const seeds = option('--seeds', 10);
  const first = option('--first', 1);
  const steps = option('--steps', 2000);
  const pixelsEvery = option('--pixels-every', 10);
  const started = Date.now();
  let checks = 0;
  const differences = [];
  for (let seed = first; seed < first + seeds; seed++) {
    const result = await walk(mod, seed, steps, { pixelsEvery });
    checks += result.checks;
    if (!process.argv.includes('--json')) {
      console.log(`seed ${seed}: ${result.checks} checks, ${result.failure ? 'a difference' : 'no difference'} ` +
        `(${checks} checks in all)`);
    }
    if (result.failure) {
      differences.push(result.failure);
      console.log(`seed ${seed}, op ${result.failure.at}: ${result.failure.shrunk}\n${result.failure.calls}\n`);
    }
  }
  const summary = { seeds, steps, checks, differences: differences.length, seconds: (Date.now() - started) / 1000 };
  console.log(process.argv.includes('--json') ? JSON.stringify(summary)
    : `${summary.checks} checks over ${seeds} seeds of ${steps} ops: ${summary.differences} differ ` +
      `(${summary.seconds.toFixed(1)} s)`);
  process.exitCode = differences.length > 0 ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 2;
});
