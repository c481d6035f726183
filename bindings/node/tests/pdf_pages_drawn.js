// Every page of a PDF drawn by an outside reader in one run, to a file for
// each page: a reader's start took about as long as drawing a small page,
// and a run pointed at one page of a file still reads the whole file. Each
// page's pixels are those of a run for that page alone.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { runTool } = require('./run_tool.js');

// The files a run wrote for pages 1 to `pages` by `nameOf(page)`, checked to
// be all that it wrote in their folder starting with `prefix`.
function pageFiles(folder, prefix, pages, nameOf) {
  const expected = Array.from({ length: pages }, (_, i) => nameOf(i + 1));
  const written = fs.readdirSync(folder).filter((name) => name.startsWith(prefix)).sort();
  assert.deepEqual(written, [...expected].sort(), `one file for each of the ${pages} pages`);
  return expected.map((name) => path.join(folder, name));
}

// Poppler's PNG of each page at `dpi`, named `${stem}-N.png` (N as wide as
// the last page's number, as pdftoppm writes it).
function popplerPages(file, stem, pages, dpi = 300) {
  runTool('pdftoppm', ['-png', '-r', String(dpi), file, stem]);
  const width = String(pages).length;
  return pageFiles(path.dirname(stem), `${path.basename(stem)}-`, pages,
    (page) => `${path.basename(stem)}-${String(page).padStart(width, '0')}.png`);
}

// Ghostscript's file of each page with `options` (its device and
// resolution), named `${stem}-N.${extension}`.
function ghostscriptPages(file, stem, extension, pages, options) {
  runTool('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', ...options, `-sOutputFile=${stem}-%d.${extension}`, file],
    { stdio: 'pipe' });
  return pageFiles(path.dirname(stem), `${path.basename(stem)}-`, pages,
    (page) => `${path.basename(stem)}-${page}.${extension}`);
}

module.exports = { popplerPages, ghostscriptPages };
