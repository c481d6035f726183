#!/usr/bin/env node
// Runs the module's test files as `node --test <folder>` does, each in a
// process of its own, `--concurrency` at a time, with the same reporter
// (TAP to a pipe, the readable one of a line per test to a terminal) and
// exit status; but the files that take longest start first, so that the
// last ones to start are short and the run does not end on one long file
// while the other cores idle. A file names how long it takes in a line of
// its own,
//
//   // Test seconds: 80
//
// (about how long it ran alone on a core of the instrumented build); files
// that name nothing start after those, in the order of their names.
//
//   node scripts/node_tests.js [--concurrency N] [folder]
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { run } = require('node:test');
const reporters = require('node:test/reporters');

// The test files below `folder`, as `node --test` finds them: JavaScript
// files named test, test-*, *.test, *-test or *_test, or below a folder named
// test, outside node_modules.
function testFiles(folder, inTestFolder = false) {
  const files = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const file = path.join(folder, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'node_modules') files.push(...testFiles(file, inTestFolder || entry.name === 'test'));
      continue;
    }
    const match = /^(.*)\.[cm]?js$/.exec(entry.name);
    if (match && (inTestFolder || /^test-.+|.+[.\-_]test$|^test$/.test(match[1]))) files.push(file);
  }
  return files;
}

// The seconds a file names (0 where it names none).
function secondsOf(file) {
  const named = /^\/\/ Test seconds: (\d+)$/m.exec(fs.readFileSync(file, 'utf8'));
  return named ? Number(named[1]) : 0;
}

// The longest first; files of equal length in the order of their paths.
function inRunOrder(files) {
  const seconds = new Map(files.map((file) => [file, secondsOf(file)]));
  return [...files].sort((a, b) => seconds.get(b) - seconds.get(a) || (a < b ? -1 : a > b ? 1 : 0));
}

function main(args) {
  let concurrency = true;
  let folder = path.join(__dirname, '..', 'bindings', 'node', 'tests');
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--concurrency') {
      concurrency = Number(args[++i]);
      if (!Number.isInteger(concurrency) || concurrency < 1) throw new Error(`--concurrency takes a whole number above 0, not ${args[i]}`);
    } else {
      folder = path.resolve(args[i]);
    }
  }
  const files = inRunOrder(testFiles(folder));
  if (files.length === 0) throw new Error(`no test files below ${folder}`);
  const stream = run({ files, concurrency });
  stream.on('test:fail', (data) => {
    if (!data.todo) process.exitCode = 1;
  });
  stream.compose(process.stdout.isTTY ? new reporters.spec() : reporters.tap).pipe(process.stdout);
}

if (require.main === module) {
  try {
    main(process.argv.slice(2));
  } catch (error) {
    console.error(`node_tests: ${error.message}`);
    process.exit(2);
  }
}

module.exports = { testFiles, secondsOf, inRunOrder };
