// The edge value sweep of bindings/node/tests/property_sweep.js over every
// kind of block with any seed: every writable key gets the values at the
// edges of its type and `--extra` more drawn from the seed, and every typed
// setter outside the table (typed_setters.js) its edge values; each is
// refused by its setter or saved and loaded in a scene document and a block
// document; then the settings a scene document carries, each saved and
// loaded in a scene with its settings (setting_sweep.js). Prints the counts
// (keys of every kind, values, refused, round-tripped), every disagreement
// and the time taken, of the blocks and of the settings. `--sample` puts
// each value of a key on one kind that has it, as the test does.
//
//   node bench/property_sweep.js [--seed 1] [--seeds 1] [--extra 1] [--sample] [--json]
//
// Loads the module as index.js does (VANTOR_MODULE picks another build).
'use strict';
const path = require('node:path');
const mod = require(path.join(__dirname, '..', 'index.js'));
const tests = path.join(__dirname, '..', 'bindings', 'node', 'tests');
const { sweep } = require(path.join(tests, 'property_sweep.js'));
const { sweepSettings } = require(path.join(tests, 'setting_sweep.js'));

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? Number(process.argv[at + 1]) : fallback;
}

async function main() {
  const first = option('--seed', 1);
  const seeds = option('--seeds', 1);
  const extra = option('--extra', 1);
  const sample = process.argv.includes('--sample');
  const runs = [];
  for (let seed = first; seed < first + seeds; ++seed) {
    for (const [what, run] of [['blocks', () => sweep(mod, seed, { extra, sample })],
      ['settings', () => sweepSettings(mod, seed, { extra })]]) {
      const started = Date.now();
      const { failures, ...counts } = await run();
      const result = { seed, what, ...counts, failures: failures.length, seconds: (Date.now() - started) / 1000 };
      runs.push(result);
      if (process.argv.includes('--json')) continue;
      console.log(`seed ${seed}, ${what}: ${counts.keys} keys, ${counts.values} values, ${counts.refused} refused, ` +
        `${counts.roundTripped} round-tripped, ${failures.length} disagreements (${result.seconds.toFixed(1)} s)`);
      for (const failure of failures) console.log(`  ${failure}`);
    }
  }
  if (process.argv.includes('--json')) console.log(JSON.stringify(runs));
  if (runs.some((run) => run.failures > 0)) process.exitCode = 1;
}

main();
