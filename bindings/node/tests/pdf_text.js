// Reading the text of exported PDF files with poppler's pdftotext, and
// their first page as pixels with pdftoppm, for the module's tests
// (scripts/setup.sh installs poppler-utils).
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { decodePng } = require('./image_files.js');
const { runTool } = require('./run_tool.js');

// Whether pdftotext can be run here.
function hasPdfToText() {
  try {
    runTool('pdftotext', ['-v'], { stdio: 'ignore' });
  } catch (error) {
    if (error.code === 'ENOENT') return false;
  }
  return true;
}

// Skips the test when pdftotext cannot be run; true when it did.
function skipsWithoutPdfToText(t) {
  if (hasPdfToText()) return false;
  t.skip('poppler-utils are not installed (scripts/setup.sh installs them)');
  return true;
}

// The text pdftotext reads from the PDF bytes, which it finds in a file of
// a temporary folder that goes when the test ends. A failing pdftotext
// throws with its error output.
function pdfText(t, bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'export.pdf');
  fs.writeFileSync(file, Buffer.from(bytes));
  return runTool('pdftotext', [file, '-'], { encoding: 'utf8' });
}

// The first page of the PDF bytes rendered at `dpi` as a decoded PNG (see
// image_files.js), made in a temporary folder that goes when the test ends.
function pdfPageImage(t, bytes, dpi) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'export.pdf');
  fs.writeFileSync(file, Buffer.from(bytes));
  runTool('pdftoppm', ['-png', '-r', String(dpi), '-f', '1', '-l', '1', '-singlefile', file, path.join(dir, 'page')]);
  return decodePng(fs.readFileSync(path.join(dir, 'page.png')));
}

module.exports = { hasPdfToText, skipsWithoutPdfToText, pdfText, pdfPageImage };
