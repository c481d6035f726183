// Reading a PDF's inks from outside: its objects as qpdf writes them out and
// the plates Ghostscript separates its first page into.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { runTool } = require('./run_tool.js');
const { settle } = require('./media_engine.js');
const { decodePng } = require('./image_files.js');

function tempDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-inks-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// The document with its streams uncompressed, one token a line.
function objectsOf(dir, file) {
  const out = path.join(dir, 'qdf.pdf');
  runTool('qpdf', ['--qdf', '--object-streams=disable', file, out]);
  return fs.readFileSync(out, 'latin1');
}

// An uncompressed 8-bit TIFF plate as Ghostscript writes it (255 no ink).
function readPlate(bytes) {
  const entries = new Map();
  const ifd = bytes.readUInt32LE(4);
  for (let i = 0; i < bytes.readUInt16LE(ifd); i++) {
    const at = ifd + 2 + 12 * i;
    const type = bytes.readUInt16LE(at + 2);
    const count = bytes.readUInt32LE(at + 4);
    const read = (k) => (type === 3 ? bytes.readUInt16LE(at + 8 + 2 * k) : bytes.readUInt32LE(at + 8 + 4 * k));
    const inline = count * (type === 3 ? 2 : 4) <= 4;
    const values = [];
    for (let k = 0; k < count && k < 4096; k++) {
      values.push(inline ? read(k) : type === 3 ? bytes.readUInt16LE(bytes.readUInt32LE(at + 8) + 2 * k)
        : bytes.readUInt32LE(bytes.readUInt32LE(at + 8) + 4 * k));
    }
    entries.set(bytes.readUInt16LE(at), values);
  }
  const width = entries.get(256)[0];
  const rowsPerStrip = entries.get(278)[0];
  const offsets = entries.get(273);
  const plate = (x, y) => 255 - bytes[offsets[Math.floor(y / rowsPerStrip)] + (y % rowsPerStrip) * width + x];
  plate.width = width;
  plate.height = entries.get(257)[0];
  return plate;
}

// The plates Ghostscript separates a page (the first unless told) into at
// `dpi` (300 unless told), by ink name: each a function of (x, y) giving the
// ink's coverage from 0 to 255, with its width and height.
// `legacyInterpreter` reads the file with Ghostscript's PostScript-based PDF
// interpreter (see its use). A later page is taken out into a file of its
// own by qpdf: pointed at a page with -dFirstPage, Ghostscript 10 left most
// of an underlayer's plate out at 300 dpi.
function platesOf(dir, file, { dpi = 300, legacyInterpreter = false, page = 1 } = {}) {
  let source = file;
  if (page > 1) {
    source = path.join(dir, `page-${page}.pdf`);
    runTool('qpdf', [file, '--pages', '.', String(page), '--', source]);
  }
  return separated(dir, [source], { dpi, legacyInterpreter, stem: `plates-${page}` })[0];
}

// The plates of each of `files`, PDFs of one page, as platesOf gives them,
// separated in one run of Ghostscript (a start took about as long as
// separating a small page), to the same pixels as a run for each file.
function platesOfEach(dir, files, { dpi = 300, legacyInterpreter = false } = {}) {
  const pages = separated(dir, files, { dpi, legacyInterpreter, stem: 'plates' });
  assert.equal(pages.length, files.length, `Ghostscript separates one page of each of ${files.join(', ')}`);
  return pages;
}

// The plates of each of the `pages` pages of `file`, as platesOf gives them
// for each page, separated in one run of Ghostscript.
function platesOfPages(dir, file, pages, { dpi = 300 } = {}) {
  const plates = separated(dir, [file], { dpi, legacyInterpreter: false, stem: 'pages' });
  assert.equal(plates.length, pages, `Ghostscript separates the ${pages} pages of ${file}`);
  return plates;
}

// The plates of every page that one run of Ghostscript separates `files`
// into, in their order, by ink name. Its files are read and removed.
function separated(dir, files, { dpi, legacyInterpreter, stem }) {
  const base = `${stem}${legacyInterpreter ? '-legacy' : ''}`;
  runTool('gs', [...(legacyInterpreter ? ['-dNEWPDF=false'] : []), '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER',
    '-sDEVICE=tiffsep', '-sCompression=none', `-r${dpi}`, `-sOutputFile=${path.join(dir, base)}-%d.tif`, ...files],
  { stdio: 'pipe' });
  const pages = [];
  for (const name of fs.readdirSync(dir)) {
    if (!name.startsWith(`${base}-`)) continue;
    const match = /^-(\d+)(?:\((.+)\))?\.tif$/.exec(name.slice(base.length));
    if (!match) continue;
    const plates = (pages[Number(match[1]) - 1] ??= {});
    if (match[2] !== undefined) plates[match[2]] = readPlate(fs.readFileSync(path.join(dir, name)));
    fs.rmSync(path.join(dir, name));
  }
  assert.ok(pages.length > 0 && !pages.includes(undefined), `Ghostscript separates the pages of ${files.join(', ')}`);
  return pages;
}

// How Poppler shows a file (300 DPI).
function screenOf(file) {
  const stem = `${file}-screen`;
  runTool('pdftoppm', ['-png', '-r', '300', '-singlefile', file, stem]);
  return decodePng(fs.readFileSync(`${stem}.png`));
}

// How Poppler, and with `ghostscript` both of Ghostscript's interpreters,
// show each of `files`, PDFs of one page (300 DPI), by reader; each
// interpreter draws all the files in one run.
function screensOf(files, ghostscript) {
  const screens = files.map((file) => ({ Poppler: screenOf(file) }));
  if (!ghostscript) return screens;
  for (const [reader, legacy] of [['Ghostscript', false], ['Ghostscript (PostScript-based interpreter)', true]]) {
    const out = (page) => `${files[0]}-${legacy ? 'legacy' : 'gs'}-${page}.png`;
    runTool('gs', [...(legacy ? ['-dNEWPDF=false'] : []), '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=png16m',
      '-r300', `-sOutputFile=${out('%d')}`, ...files], { stdio: 'pipe' });
    assert.ok(fs.existsSync(out(files.length)) && !fs.existsSync(out(files.length + 1)),
      `${reader} draws one page of each of ${files.join(', ')}`);
    files.forEach((_, i) => { screens[i][reader] = decodePng(fs.readFileSync(out(i + 1))); });
  }
  return screens;
}

const near = (value, expected, tolerance, label) =>
  assert.ok(Math.abs(value - expected) <= tolerance, `${label}: ${value}, expected ${expected} ±${tolerance}`);

// Colours in the records the engine takes, and a solid fill of one.
const spot = (name, tint = 1) => ({ colorSpace: 2, spotColorName: name, tint });
const cmyk = (c, m, y, k) => ({ colorSpace: 1, components: { x: c, y: m, z: y, w: k }, tint: 1 });

function solid(engine, color) {
  const fill = engine.createFill('color');
  engine.setColor(fill, 'fill/color/value', color);
  return fill;
}

// The PDF of `page` with export `options`, written to `${stem}.pdf` in
// `dir` once two exports gave the same bytes and qpdf found it sound.
async function checkedPdf(engine, page, options, dir, stem) {
  const bytes = Buffer.from(await settle(engine, engine.exportToBuffer(page, 'application/pdf', options), 60000));
  const again = Buffer.from(await settle(engine, engine.exportToBuffer(page, 'application/pdf', options), 60000));
  assert.ok(bytes.equals(again), `${stem}: the same page gives the same bytes`);
  const file = path.join(dir, `${stem}.pdf`);
  fs.writeFileSync(file, bytes);
  runTool('qpdf', ['--check', file], { stdio: 'ignore' });
  return file;
}

module.exports = {
  tempDir, objectsOf, platesOf, platesOfEach, platesOfPages, checkedPdf, screenOf, screensOf, near, spot, cmyk, solid,
};
