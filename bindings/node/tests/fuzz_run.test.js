// The fuzzers' run (scripts/fuzz_run.sh): a fuzzer that finds a failing
// input does not stop the run; every fuzzer runs, and the run ends by naming
// those that found something, with status 1. The fuzzers here are small
// shell scripts standing in for built ones: each writes its seeds when asked
// (as scripts/fuzz_seeds.sh asks the real ones) and otherwise records that it
// ran, and fails or not as it is told.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { toolEnvironment } = require('./tool_environment.js');

const script = path.join(__dirname, '..', '..', '..', 'scripts', 'fuzz_run.sh');
// Names that scripts/fuzz_seeds.sh seeds by asking the fuzzer itself.
const SOURCES = {
  scene_document: 'engine/runtime/fuzz/scene_document_fuzzer.cpp',
  jpeg_embedding: 'engine/gfx/fuzz/jpeg_embedding_fuzzer.cpp',
  json_in_place_parse: 'engine/types/fuzz/json_in_place_parse_fuzzer.cpp',
};

function standIn(build, name, status) {
  const file = path.join(build, `qor_${name}_fuzzer`);
  fs.writeFileSync(file, [
    '#!/bin/sh',
    'if [ -n "$QOR_FUZZ_WRITE_SEEDS" ]; then echo seed > "$QOR_FUZZ_WRITE_SEEDS/seed"; exit 0; fi',
    `echo "$@" > "${path.join(build, `${name}.ran`)}"`,
    `exit ${status}`,
    '',
  ].join('\n'), { mode: 0o755 });
}

function run(t, statuses) {
  const build = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-fuzz-run-'));
  t.after(() => fs.rmSync(build, { recursive: true, force: true }));
  for (const [name, status] of Object.entries(statuses)) standIn(build, name, status);
  const sources = Object.keys(statuses).map((name) => SOURCES[name]);
  const result = spawnSync('bash', [script, build, '3', ...sources],
    { env: toolEnvironment({ JOBS: '2' }), encoding: 'utf8' });
  const ran = Object.keys(statuses).filter((name) => fs.existsSync(path.join(build, `${name}.ran`)));
  return { ...result, ran, build };
}

test('every fuzzer runs after one that finds a failing input, and the run names it and fails', (t) => {
  for (const statuses of [
    { scene_document: 1, jpeg_embedding: 0, json_in_place_parse: 0 },
    { scene_document: 0, jpeg_embedding: 77, json_in_place_parse: 1 },
  ]) {
    const result = run(t, statuses);
    const failing = Object.keys(statuses).filter((name) => statuses[name] !== 0);
    assert.deepEqual(result.ran, Object.keys(statuses), result.stderr);
    assert.equal(result.status, 1, result.stderr);
    assert.match(result.stderr, new RegExp(`${failing.length} of 3 fuzzers found failing inputs: ${failing.join(' ')}\\n`));
    for (const name of failing) {
      assert.match(result.stderr, new RegExp(`fuzz: ${name} found a failing input: in ${result.build}/crashes/${name}/`));
    }
  }
});

test('a run where no fuzzer finds anything succeeds, each fuzzer given its time, corpus and folder for findings', (t) => {
  const result = run(t, { scene_document: 0, jpeg_embedding: 0 });
  assert.equal(result.status, 0, result.stderr);
  assert.deepEqual(result.ran, ['scene_document', 'jpeg_embedding']);
  assert.match(result.stdout, /fuzz: 2 fuzzers ran for 3s each and found nothing/);
  const args = fs.readFileSync(path.join(result.build, 'jpeg_embedding.ran'), 'utf8');
  assert.match(args, new RegExp(`^${result.build}/corpus/jpeg_embedding -max_total_time=3 `));
  assert.match(args, new RegExp(`-artifact_prefix=${result.build}/crashes/jpeg_embedding/ -jobs=1 -workers=1`));
  assert.ok(fs.existsSync(path.join(result.build, 'corpus', 'jpeg_embedding', 'seed')));
});
