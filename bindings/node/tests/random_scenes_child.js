'use strict';
// Runs the random scenes of seeds (random_scenes.js) one after another and
// prints the outcome of each as one line of JSON as it ends:
// node random_scenes_child.js <seed> <steps> [<seed> <steps> ...].
const { mod } = require('./support.js');
const { runSeed } = require('./random_scenes.js');

const numbers = process.argv.slice(2).map(Number);
(async () => {
  for (let i = 0; i + 1 < numbers.length; i += 2) {
    const [seed, steps] = [numbers[i], numbers[i + 1]];
    const outcome = await runSeed(mod, seed, steps).catch((error) => ({ seed, steps, faults: [`the run threw: ${error.stack}`] }));
    process.stdout.write(`${JSON.stringify(outcome)}\n`);
  }
})();
