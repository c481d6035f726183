// Runs the outside tools of a test process as spawnSync does, through one
// small process that starts them (tool_runner_process.js). Starting a
// process copies the one that starts it: the test process's page tables,
// with the module's heap and the sanitizer's shadow of it, took 45 ms of CPU
// to copy and give back at each tool started from a process of 460 MB (as
// many as 60 tools a test file), the runner's a fraction of that. The runner
// starts with the first tool and ends with the test process; where it does
// not come up within 10 s, the tools are started from the test process.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { toolEnvironment } = require('./tool_environment.js');
const { readFrame, writeFrame } = require('./tool_runner_frames.js');

const CONNECT_MS = 10000;

// { requests, answers }, the ends of the two pipes, once connected; false
// where the runner did not come up.
let runner;

function sleep(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

// Starts the runner and waits for the byte it writes once it holds its end
// of the answers, reading them meanwhile without blocking: a read that
// blocked would wait forever for a runner that failed to start.
function connect() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-tools-'));
  process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
  const requestsPath = path.join(folder, 'requests');
  const answersPath = path.join(folder, 'answers');
  if (spawnSync('mkfifo', [requestsPath, answersPath], { env: toolEnvironment() }).status !== 0) return false;
  const waiting = fs.openSync(answersPath, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
  const child = spawn(process.execPath, [path.join(__dirname, 'tool_runner_process.js'), requestsPath, answersPath],
    { env: toolEnvironment(), stdio: ['ignore', 'inherit', 'inherit'] });
  child.on('error', () => {});
  child.unref();
  const byte = Buffer.alloc(1);
  for (const start = Date.now(); ;) {
    try {
      if (fs.readSync(waiting, byte, 0, 1, null) === 1) break;
    } catch (error) {
      if (error.code !== 'EAGAIN') throw error;
    }
    if (Date.now() - start > CONNECT_MS) {
      child.kill();
      fs.closeSync(waiting);
      return false;
    }
    sleep(1);
  }
  // The runner holds the other end now: a blocking read no longer waits
  // for one, and ends if the runner does.
  const answers = fs.openSync(answersPath, 'r');
  fs.closeSync(waiting);
  return { requests: fs.openSync(requestsPath, 'w'), answers };
}

function inputBytes(input, encoding) {
  if (input === undefined || input === null) return null;
  if (typeof input === 'string') return Buffer.from(input, Buffer.isEncoding(encoding) ? encoding : 'utf8');
  return Buffer.from(input.buffer, input.byteOffset, input.byteLength);
}

// As spawnSync(file, args, options): options that JSON can carry (env,
// cwd, stdio by name, timeout, maxBuffer, killSignal, encoding, input).
function spawnToolSync(file, args = [], options = {}) {
  if (runner === undefined) runner = connect();
  if (!runner) return spawnSync(file, args, options);
  const { input, encoding, ...rest } = options;
  writeFrame(runner.requests, { file, args, options: rest }, [inputBytes(input, encoding)]);
  const answer = readFrame(runner.answers);
  if (answer === null) throw new Error(`the tool runner ended before it answered for ${file} ${args.join(' ')}`);
  const { header } = answer;
  const bytes = answer.data ?? Buffer.alloc(0);
  const stdoutLength = Math.max(header.stdoutLength, 0);
  const decode = (buffer) => (buffer && encoding && encoding !== 'buffer' ? buffer.toString(encoding) : buffer);
  const stdout = decode(header.stdoutLength < 0 ? null : bytes.subarray(0, stdoutLength));
  const stderr = decode(header.stderrLength < 0 ? null
    : bytes.subarray(stdoutLength, stdoutLength + header.stderrLength));
  const result = { pid: header.pid, status: header.status, signal: header.signal, output: [null, stdout, stderr],
    stdout, stderr };
  if (header.error) result.error = Object.assign(new Error(header.error.message), header.error, { spawnargs: args });
  return result;
}

module.exports = { spawnToolSync };
