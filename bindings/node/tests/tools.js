// Command-line tools that some tests check exports with (Poppler, qpdf,
// Ghostscript, the strict readers of strict_readers.js): a test skips where
// one is not installed.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

function hasTool(name) {
  return (process.env.PATH || '').split(path.delimiter).some((dir) => {
    try {
      fs.accessSync(path.join(dir || '.', name), fs.constants.X_OK);
      return true;
    } catch {
      return false;
    }
  });
}

module.exports = { hasTool };
