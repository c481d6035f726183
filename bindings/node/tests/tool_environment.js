// The environment of a tool a test runs that does not load the module
// (TypeScript, git, npm, the project's scripts): without the sanitizer
// runtimes the test process starts with, which would intercept every
// allocation of the tool for nothing (TypeScript's compiles take half again
// as long under them), and without the test runner's context; with the
// certificate authorities that scripts/test.sh keeps from the test processes
// (node's start reads them, slowly under the sanitizers) given back, for a
// tool that reaches the registry. `extra` adds variables; `without` names
// more to leave out. A name in `extra` is kept.
'use strict';

const SANITIZER_AND_RUNNER = ['LD_PRELOAD', 'ASAN_OPTIONS', 'UBSAN_OPTIONS', 'NODE_TEST_CONTEXT'];
const KEPT_CERTS = 'VANTOR_TOOL_EXTRA_CA_CERTS';

function toolEnvironment(extra = {}, without = []) {
  const env = { ...process.env, ...extra };
  if (env[KEPT_CERTS] && !('NODE_EXTRA_CA_CERTS' in extra)) env.NODE_EXTRA_CA_CERTS = env[KEPT_CERTS];
  for (const name of [...SANITIZER_AND_RUNNER, KEPT_CERTS, ...without]) {
    if (!(name in extra)) delete env[name];
  }
  return env;
}

module.exports = { toolEnvironment };
