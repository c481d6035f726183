// The frames in which a test process and its tool runner
// (tool_runner_process.js) talk over their two pipes: a JSON header and
// bytes, each after its length.
'use strict';
const fs = require('node:fs');

const PREFIX = 12;  // the header's length (32 bits) and the bytes' (64)

function writeAll(fd, bytes) {
  for (let at = 0; at < bytes.length;) at += fs.writeSync(fd, bytes, at, bytes.length - at);
}

// `header` as JSON, then the buffers of `data` one after another (null
// ones left out).
function writeFrame(fd, header, data = []) {
  const json = Buffer.from(JSON.stringify(header));
  const parts = data.filter((part) => part && part.length > 0);
  const prefix = Buffer.alloc(PREFIX);
  prefix.writeUInt32LE(json.length, 0);
  prefix.writeDoubleLE(parts.reduce((sum, part) => sum + part.length, 0), 4);
  writeAll(fd, prefix);
  writeAll(fd, json);
  for (const part of parts) writeAll(fd, part);
}

// `length` bytes, or null where the pipe ends before the first of them.
function readExactly(fd, length) {
  const bytes = Buffer.allocUnsafe(length);
  for (let at = 0; at < length;) {
    const read = fs.readSync(fd, bytes, at, length - at, null);
    if (read === 0) {
      if (at === 0) return null;
      throw new Error(`the tool runner's pipe ended within a frame (${at} of ${length} bytes)`);
    }
    at += read;
  }
  return bytes;
}

// The next frame, { header, data }, or null where the pipe has ended.
function readFrame(fd) {
  const prefix = readExactly(fd, PREFIX);
  if (prefix === null) return null;
  const part = (length) => {
    const bytes = readExactly(fd, length);
    if (bytes === null) throw new Error(`the tool runner's pipe ended within a frame (before ${length} bytes)`);
    return bytes;
  };
  const header = JSON.parse(part(prefix.readUInt32LE(0)).toString());
  const length = prefix.readDoubleLE(4);
  return { header, data: length > 0 ? part(length) : null };
}

module.exports = { writeFrame, readFrame };
