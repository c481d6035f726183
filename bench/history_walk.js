// Long seeded walks of edits, history steps, undos, redos, history switches,
// saves and loads (the walk of bindings/node/tests/history_walk.js): every
// state an undo, a redo or a switch brings back is compared with a load of
// its step's document. Prints the number of comparisons, seeds and
// differences, and the shrunk calls of each difference.
//
//   node bench/history_walk.js [--seeds 10] [--first 1] [--steps 2000] [--pixels-every 10] [--wide] [--json]
//
// --wide walks under lowered limits, which the edits of effect stacks,
// groups and names run into ("effects/maxPerBlock" 6,
// "documents/maxHierarchyDepth" 8, "documents/maxTokenLength" 100), and prints for each seed the time
// per op and the resident memory (and how much of it the walk's own
// JavaScript holds) every --every ops (500): a walk whose ops grow slower,
// or whose memory grows, shows it there. --seed-list 3,7 walks
// those seeds only.
//
// Loads the module as index.js does (VANTOR_MODULE picks another build).
'use strict';
const path = require('node:path');
const mod = require(path.join(__dirname, '..', 'index.js'));
const { walk, editKinds, wideSettings } =
  require(path.join(__dirname, '..', 'bindings', 'node', 'tests', 'history_walk.js'));

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? Number(process.argv[at + 1]) : fallback;
}

// The time per op (ms) and the resident memory (MB) of every `every` ops.
function progress(every, rows) {
  let last = process.hrtime.bigint();
  return (at) => {
    if ((at + 1) % every !== 0) return;
    const now = process.hrtime.bigint();
    const memory = process.memoryUsage();
    rows.push({ op: at + 1, msPerOp: Number(now - last) / 1e6 / every, residentMb: memory.rss / 2 ** 20,
      heapMb: (memory.heapUsed + memory.external) / 2 ** 20 });
    last = now;
  };
}

async function main() {
  const wide = process.argv.includes('--wide');
  const asJson = process.argv.includes('--json');
  const first = option('--first', 1);
  const listAt = process.argv.indexOf('--seed-list');
  const seedList = listAt >= 0 ? process.argv[listAt + 1].split(',').map(Number)
    : Array.from({ length: option('--seeds', 10) }, (_, i) => first + i);
  const steps = option('--steps', 2000);
  const pixelsEvery = option('--pixels-every', 10);
  const every = option('--every', 500);
  const started = Date.now();
  let checks = 0;
  const differences = [];
  const timings = {};
  for (const seed of seedList) {
    const rows = [];
    const wideOptions = wide ? { settings: wideSettings, onOp: progress(every, rows) } : {};
    const options = { pixelsEvery, kinds: editKinds, ...wideOptions };
    const seedStart = Date.now();
    const result = await walk(mod, seed, steps, options);
    checks += result.checks;
    if (wide) timings[seed] = { seconds: (Date.now() - seedStart) / 1000, rows };
    if (!asJson) {
      console.log(`seed ${seed}: ${result.checks} checks, ${result.failure ? 'a difference' : 'no difference'} ` +
        `(${checks} checks in all)`);
      for (const row of rows) {
        console.log(`  op ${row.op}: ${row.msPerOp.toFixed(1)} ms per op, ${row.residentMb.toFixed(0)} MB resident ` +
          `(${row.heapMb.toFixed(0)} MB of it JavaScript's)`);
      }
    }
    if (result.failure) {
      differences.push(result.failure);
      console.log(`seed ${seed}, op ${result.failure.at}: ${result.failure.shrunk}\n${result.failure.calls}\n`);
    }
  }
  const summary = { seeds: seedList.length, steps, checks, differences: differences.length,
    seconds: (Date.now() - started) / 1000, ...(wide ? { timings } : {}) };
  console.log(asJson ? JSON.stringify(summary)
    : `${summary.checks} checks over ${seedList.length} seeds of ${steps} ops: ${summary.differences} differ ` +
      `(${summary.seconds.toFixed(1)} s)`);
  process.exitCode = differences.length > 0 ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 2;
});
