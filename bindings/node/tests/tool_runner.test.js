// The tool runner (run_tool.js through tool_runner.js) answers as
// execFileSync does for the same tool, arguments and options: what the tool
// printed, its standard input, a failed exit, a tool that is not there, a
// buffer or time limit passed; and the tools are not the test process's
// children.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const os = require('node:os');
const { runTool } = require('./run_tool.js');
const { toolEnvironment } = require('./tool_environment.js');

// More than a pipe holds, so that both sides must read while the other writes.
const LARGE = 3 << 20;
const pattern = Buffer.alloc(200 << 10);
for (let i = 0; i < pattern.length; i++) pattern[i] = (i * 7919) % 251;

const cases = [
  { what: 'text', file: 'sh', args: ['-c', 'printf "one\\ntwo é"'], options: { encoding: 'utf8' } },
  { what: 'bytes', file: 'sh', args: ['-c', 'printf "\\000\\377\\001"'], options: {} },
  { what: 'more than a pipe holds', file: 'sh', args: ['-c', `head -c ${LARGE} /dev/zero | tr '\\0' 'x'`],
    options: { maxBuffer: 1 << 30 } },
  { what: 'standard input', file: 'cat', args: [], options: { input: pattern, maxBuffer: 1 << 30 } },
  { what: 'standard input as text', file: 'cat', args: [], options: { input: 'héllo', encoding: 'utf8' } },
  { what: 'a working folder', file: 'pwd', args: [], options: { cwd: os.tmpdir(), encoding: 'utf8' } },
  { what: 'output ignored', file: 'sh', args: ['-c', 'echo out'], options: { stdio: 'ignore' } },
  { what: 'a failed exit', file: 'sh', args: ['-c', 'echo out; echo err >&2; exit 3'], options: { stdio: 'pipe' } },
  { what: 'a failed exit as text', file: 'sh', args: ['-c', 'echo err >&2; exit 1'],
    options: { encoding: 'utf8', stdio: 'pipe' } },
  { what: 'a tool that is not there', file: 'vantor-no-such-tool', args: [], options: {} },
  // How much a tool wrote before it was stopped depends on the timing of the
  // reads: both ways keep at least the limit's worth, and all of it the tool's.
  { what: 'more output than the buffer', file: 'head', args: ['-c', String(2 << 20), '/dev/zero'], options: {},
    partial: (stdout) => ({ bytes: stdout.length >= 1 << 20, zeros: stdout.every((b) => b === 0) }) },
  { what: 'the time limit', file: 'sleep', args: ['5'], options: { timeout: 200 } },
];

// What a run gave or threw, in the terms both ways share.
function outcome(run, partial = (stdout) => stdout) {
  try {
    return { returned: run() };
  } catch (error) {
    return {
      thrown: {
        message: error.message, code: error.code, status: error.status, signal: error.signal,
        stdout: partial(error.stdout), stderr: error.stderr,
      },
    };
  }
}

test('the tool runner answers as execFileSync does', () => {
  for (const { what, file, args, options, partial } of cases) {
    const env = toolEnvironment();
    const expected = outcome(() => execFileSync(file, args, { ...options, env }), partial);
    const got = outcome(() => runTool(file, args, options), partial);
    assert.deepEqual(got, expected, what);
  }
  // The cases reach what they are named for.
  const thrown = (what) => outcome(() => runTool(...['file', 'args', 'options'].map(
    (key) => cases.find((c) => c.what === what)[key]))).thrown;
  assert.equal(thrown('a failed exit').status, 3);
  assert.equal(thrown('a tool that is not there').code, 'ENOENT');
  assert.equal(thrown('more output than the buffer').code, 'ENOBUFS');
  assert.equal(thrown('the time limit').code, 'ETIMEDOUT');
});

test('the tools are started by the runner, not by the test process', () => {
  const parent = Number(runTool('sh', ['-c', 'echo $PPID'], { encoding: 'utf8' }));
  assert.ok(parent > 0);
  assert.notEqual(parent, process.pid);
  assert.equal(Number(runTool('sh', ['-c', 'echo $PPID'], { encoding: 'utf8' })), parent, 'one runner serves all');
});
