// zstd frames of documents for the module's tests (and benchmarks): frames
// of long runs of one byte written by hand, a few bytes each per 128 KiB,
// and frames of any text made by the zstd tool.
'use strict';
const { runTool } = require('./run_tool.js');

// A zstd frame whose content is the pieces one after another: a string is
// written as it is (in raw blocks), a pair [byte, count] as `count` copies
// of the byte (in blocks of one repeated byte each).
function zstdPieces(pieces) {
  const parts = [Buffer.from([0x28, 0xb5, 0x2f, 0xfd, 0x00, 0x38])];
  const blocks = [];
  for (const piece of pieces) {
    if (typeof piece === 'string') {
      const bytes = Buffer.from(piece, 'latin1');
      for (let at = 0; at < bytes.length; at += 128 * 1024) {
        const part = bytes.subarray(at, at + 128 * 1024);
        blocks.push({ header: part.length << 3, body: part });
      }
    } else {
      const [byte, count] = piece;
      for (let left = count; left > 0;) {
        const length = Math.min(128 * 1024, left);
        left -= length;
        blocks.push({ header: (length << 3) | (1 << 1), body: Buffer.from([byte]) });
      }
    }
  }
  blocks.forEach(({ header, body }, i) => {
    const last = i === blocks.length - 1 ? 1 : 0;
    parts.push(Buffer.from([(header | last) & 0xff, (header >> 8) & 0xff, header >> 16]), body);
  });
  return Buffer.concat(parts);
}

// A zstd frame whose content is `prefix` followed by `size` copies of
// `byte`, in blocks of one repeated byte each.
function zstdRepeated(byte, size, prefix = '') {
  return zstdPieces([prefix, [byte, size]]);
}

// The zstd frame of `text`, made by the zstd tool.
function zstdOf(text) {
  return runTool('zstd', ['-q', '-c', '-3'], { input: text, maxBuffer: 1 << 30 });
}

module.exports = { zstdPieces, zstdRepeated, zstdOf };
