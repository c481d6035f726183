// The process that starts the outside tools for a test process
// (tool_runner.js), one request at a time: each request names the tool, its
// arguments, the options of spawnSync and the bytes for its standard input,
// and is answered with the tool's exit and output. It does not load the
// module and runs without the sanitizer runtimes, so that starting a tool
// copies a small process, not the test process with its heap and the
// sanitizer's shadow of it. It ends when the test process closes its end.
'use strict';
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');
const { readFrame, writeFrame } = require('./tool_runner_frames.js');

const [requestsPath, answersPath] = process.argv.slice(2);
const answers = fs.openSync(answersPath, 'w');
fs.writeSync(answers, Buffer.from([1]));  // connected
const requests = fs.openSync(requestsPath, 'r');

const errorRecord = (error) => error && {
  message: error.message, code: error.code, errno: error.errno, syscall: error.syscall, path: error.path,
};

for (;;) {
  const request = readFrame(requests);
  if (request === null) break;
  const { file, args, options } = request.header;
  const run = spawnSync(file, args, { ...options, encoding: 'buffer', ...(request.data ? { input: request.data } : {}) });
  const stdout = run.stdout ?? null;
  const stderr = run.stderr ?? null;
  writeFrame(answers, {
    status: run.status, signal: run.signal, pid: run.pid, error: errorRecord(run.error),
    stdoutLength: stdout?.length ?? -1, stderrLength: stderr?.length ?? -1,
  }, [stdout, stderr]);
}
