'use strict';
// Runs the random scene of one seed (random_scenes.js) and prints its
// outcome as one line of JSON: node random_scenes_child.js <seed> <steps>.
const { mod } = require('./support.js');
const { runSeed } = require('./random_scenes.js');

const [seed, steps] = process.argv.slice(2).map(Number);
runSeed(mod, seed, steps).then((outcome) => {
  process.stdout.write(`${JSON.stringify(outcome)}\n`);
}, (error) => {
  process.stdout.write(`${JSON.stringify({ seed, steps, faults: [`the run threw: ${error.stack}`] })}\n`);
});
