// Font files users upload may be built to hurt: the engine refuses those
// HarfBuzz's sanitizer refuses (though FreeType opens them), and exports
// to PDF those that ended Cairo's font subsetting, with their text drawn as
// outlines; none of them takes the process down. The files are fonts
// Debian ships with a few bytes patched.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { cpuEngine, waitFor } = require('./support.js');
const { decodePng, encodePng } = require('./image_files.js');
const { hasPdfToText, pdfText, pdfPageImage } = require('./pdf_text.js');

const DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const INTER_CFF = '/usr/share/fonts/opentype/inter/Inter-Regular.otf';

// The offset of the table directory's record of `tag`.
function tableRecord(bytes, tag) {
  for (let i = 0; i < bytes.readUInt16BE(4); ++i) {
    if (bytes.toString('latin1', 12 + 16 * i, 16 + 16 * i) === tag) return 12 + 16 * i;
  }
  throw new Error(`no table ${tag}`);
}
const tableOffset = (bytes, tag) => bytes.readUInt32BE(tableRecord(bytes, tag) + 8);

// The operators of the CFF DICT in [at, end) with their operands.
function dictOperators(b, at, end) {
  const ops = new Map();
  let operands = [];
  while (at < end) {
    const v = b[at];
    if (v <= 21) {
      ops.set(v === 12 ? 1200 + b[at + 1] : v, operands);
      operands = [];
      at += v === 12 ? 2 : 1;
    } else if (v === 28) {
      operands.push(b.readInt16BE(at + 1));
      at += 3;
    } else if (v === 29) {
      operands.push(b.readInt32BE(at + 1));
      at += 5;
    } else if (v === 30) {
      do ++at; while ((b[at] & 0x0f) !== 0x0f && (b[at] >> 4) !== 0x0f);
      ++at;
      operands.push(0);
    } else if (v <= 246) {
      operands.push(v - 139);
      ++at;
    } else if (v <= 250) {
      operands.push((v - 247) * 256 + b[at + 1] + 108);
      at += 2;
    } else {
      operands.push(-(v - 251) * 256 - b[at + 1] - 108);
      at += 2;
    }
  }
  return ops;
}

// The offset just past the CFF INDEX at `at`.
function indexEnd(b, at) {
  const count = b.readUInt16BE(at);
  if (count === 0) return at + 2;
  const offSize = b[at + 2];
  return at + 2 + (count + 1) * offSize + b.readUIntBE(at + 3 + count * offSize, offSize);
}

// Where the CFF table's Private DICT lies, and its Local Subrs INDEX.
function cffPrivate(b) {
  const cff = tableOffset(b, 'CFF ');
  const tops = indexEnd(b, cff + b[cff + 2]);  // past the Name INDEX
  const offSize = b[tops + 2];
  const data = tops + 2 + 2 * offSize;
  const top = dictOperators(b, data + b.readUIntBE(tops + 3, offSize), data + b.readUIntBE(tops + 3 + offSize, offSize));
  const [size, offset] = top.get(18);
  const start = cff + offset;
  return { start, size, subrs: start + dictOperators(b, start, start + size).get(19)[0] };
}

// Patches of a font file's bytes, each returning new bytes.
const patches = {
  // The directory claims 65535 tables.
  tableCount(bytes) {
    const b = Buffer.from(bytes);
    b.writeUInt16BE(0xffff, 4);
    return b;
  },
  // The directory gives 'maxp' 2 bytes.
  maxpCutShort(bytes) {
    const b = Buffer.from(bytes);
    b.writeUInt32BE(2, tableRecord(b, 'maxp') + 12);
    return b;
  },
  // 'maxp' counts no glyphs (FreeType counts a CFF font's charstrings).
  maxpWithoutGlyphs(bytes) {
    const b = Buffer.from(bytes);
    b.writeUInt16BE(0, tableOffset(b, 'maxp') + 4);
    return b;
  },
  // 'name' claims 65535 records, none of its own of a platform anybody
  // reads: Cairo's name lookup walked off the table.
  runawayNameRecords(bytes) {
    const b = Buffer.from(bytes);
    const name = tableOffset(b, 'name');
    const count = b.readUInt16BE(name + 2);
    b.writeUInt16BE(0xffff, name + 2);
    for (let i = 0; i < count; ++i) b.writeUInt16BE(7, name + 6 + 12 * i);
    return b;
  },
  // The Private DICT loses its Subrs operator (its last byte) while the
  // charstrings call local subroutines: Cairo's subsetter failed an
  // assertion and aborted.
  withoutLocalSubrs(bytes) {
    const b = Buffer.from(bytes);
    const { start, size } = cffPrivate(b);
    assert.equal(b[start + size - 1], 19);
    b[start + size - 1] = 139;
    return b;
  },
  // Every offset inside the Local Subrs INDEX lies 8 KiB further on, past
  // the table's end: Cairo's subsetter copied from there (heap overflow).
  localSubrsPastTheEnd(bytes) {
    const b = Buffer.from(bytes);
    const { subrs } = cffPrivate(b);
    const count = b.readUInt16BE(subrs);
    const offSize = b[subrs + 2];
    const limit = 2 ** (8 * offSize) - 1;
    for (let i = 1; i < count; ++i) {
      const at = subrs + 3 + i * offSize;
      b.writeUIntBE(Math.min(b.readUIntBE(at, offSize) + 0x2000, limit), at, offSize);
    }
    return b;
  },
};

// An engine reading files of a folder of its own, which goes with the test.
function engineWithFontFolder(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-fonts-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const engine = cpuEngine(t);
  engine.setSettingString('web/localFileDirectories', dir);
  return { engine, dir };
}

// A page of 400 x 120 pixels with "Hello World" at (10, 10) in 40 pixels in
// the font file `bytes`, written to the folder as `name`; laid out.
async function textInFont(engine, dir, name, bytes) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  const uri = `file://${file}`;
  const scene = engine.createScene();
  engine.setFontSizeUnit(scene, 'Pixel');
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 400);
  engine.setHeight(page, 120);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setPositionX(block, 10);
  engine.setPositionY(block, 10);
  engine.setWidth(block, 380);
  engine.setHeightMode(block, 'Auto');
  engine.replaceText(block, 'Hello World');
  engine.setFont(block, uri, { name: 'Patched', fonts: [{ uri, subFamily: 'Regular', weight: 'normal', style: 'normal' }] });
  engine.setTextFontSize(block, 40);
  await waitFor(() => {
    engine.update();
    return engine.getState(block).type !== 'Pending' && engine.getHeight(block) > 0;
  });
  return { uri, page, block };
}

// The smallest box holding every pixel darker than the white page.
function inkBox(image) {
  let [left, top, right, bottom] = [Infinity, Infinity, -Infinity, -Infinity];
  for (let y = 0; y < image.height; ++y) {
    for (let x = 0; x < image.width; ++x) {
      const [r, g, b] = image.at(x, y);
      if (r + g + b > 3 * 128) continue;
      left = Math.min(left, x);
      top = Math.min(top, y);
      right = Math.max(right, x + 1);
      bottom = Math.max(bottom, y + 1);
    }
  }
  return { left, top, right, bottom };
}

test('a font file HarfBuzz refuses fails its text block and the exports of it, and is no font', async (t) => {
  const cases = [
    ['65535 tables in the directory', 'tables.ttf', patches.tableCount(fs.readFileSync(DEJAVU))],
    ['a maxp table cut short', 'maxp.ttf', patches.maxpCutShort(fs.readFileSync(DEJAVU))],
    ['a CFF font whose maxp counts no glyphs', 'maxp.otf', patches.maxpWithoutGlyphs(fs.readFileSync(INTER_CFF))],
  ];
  for (const [what, name, bytes] of cases) {
    const { engine, dir } = engineWithFontFolder(t);
    const { uri, page, block } = await textInFont(engine, dir, name, bytes);
    assert.deepEqual(engine.getState(block), { type: 'Error', errorType: 'Unknown' }, what);
    assert.ok(engine.getHeight(block) > 30, `${what}: the text is laid out in the default font meanwhile`);
    // The refusal says why, where it said "UNKNOWN (x.ttf)".
    const reason = 'its font tables do not pass the check (a table directory or glyph count that is broken)';
    for (const mime of ['image/png', 'application/pdf']) {
      await assert.rejects(engine.exportToBuffer(page, mime),
        { message: `The export was cancelled due to block ${block} having an error: UNKNOWN: ${reason} (${uri})\n` },
        `${what}: ${mime}`);
    }
    await assert.rejects(engine.getFontMetrics(uri),
      { message: `[${reason}] Font resource ready but failed to load font data: ${uri}.\n` }, what);
  }
});

test('a file that came but is no font says what it is', async (t) => {
  const png = encodePng(8, 8, () => [0, 128, 255, 255]);
  const cases = [
    ['PNG bytes', 'picture.ttf', png, 'the file is image/png, not a TrueType or OpenType font'],
    ['a text', 'notes.otf', Buffer.from('plain words, no font'), 'the file is no TrueType or OpenType font'],
    ['a WOFF font', 'web.ttf', Buffer.concat([Buffer.from('wOFF'), Buffer.alloc(60)]),
      'WOFF fonts are not read: convert the font to TrueType or OpenType'],
  ];
  for (const [what, name, bytes, reason] of cases) {
    const { engine, dir } = engineWithFontFolder(t);
    const { uri, page, block } = await textInFont(engine, dir, name, bytes);
    assert.deepEqual(engine.getState(block), { type: 'Error', errorType: 'Unknown' }, what);
    await assert.rejects(engine.exportToBuffer(page, 'image/png'),
      { message: `The export was cancelled due to block ${block} having an error: UNKNOWN: ${reason} (${uri})\n` }, what);
  }
});

test('a font that ended Cairo\'s font subsetting exports to PDF with its text drawn in place', async (t) => {
  const { engine, dir } = engineWithFontFolder(t);
  const { page, block } = await textInFont(engine, dir, 'names.ttf', patches.runawayNameRecords(fs.readFileSync(DEJAVU)));
  assert.deepEqual(engine.getState(block), { type: 'Ready' });
  const png = inkBox(decodePng(await engine.exportToBuffer(page, 'image/png')));
  assert.ok(png.right - png.left > 150 && png.bottom - png.top > 20, `the text inks the PNG: ${JSON.stringify(png)}`);

  const pdf = Buffer.from(await engine.exportToBuffer(page, 'application/pdf'));
  assert.equal(pdf.toString('latin1', 0, 5), '%PDF-');
  assert.doesNotMatch(pdf.toString('latin1'), /\/FontFile/, 'the font is not embedded');
  if (!hasPdfToText()) {
    t.skip('poppler-utils are not installed (scripts/setup.sh installs them)');
    return;
  }
  assert.equal(pdfText(t, pdf).trim(), '', 'outlines, no text');
  // A pixel scene of 300 DPI rendered at 300 DPI: one pixel per pixel.
  const rendered = inkBox(pdfPageImage(t, pdf, 300));
  for (const side of ['left', 'top', 'right', 'bottom']) {
    assert.ok(Math.abs(rendered[side] - png[side]) <= 2, `${side}: PDF ${rendered[side]}, PNG ${png[side]}`);
  }
});

test('CFF fonts that ended Cairo\'s font subsetting export to PDF all the same', async (t) => {
  for (const patch of ['withoutLocalSubrs', 'localSubrsPastTheEnd']) {
    const { engine, dir } = engineWithFontFolder(t);
    const { page, block } = await textInFont(engine, dir, `${patch}.otf`, patches[patch](fs.readFileSync(INTER_CFF)));
    assert.deepEqual(engine.getState(block), { type: 'Ready' }, patch);
    const pdf = Buffer.from(await engine.exportToBuffer(page, 'application/pdf'));
    assert.equal(pdf.toString('latin1', 0, 5), '%PDF-', patch);
    assert.doesNotMatch(pdf.toString('latin1'), /\/FontFile/, `${patch}: the font is not embedded`);
  }
});
