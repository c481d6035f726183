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
const { decodePng } = require('./image_files.js');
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
    for (const mime of ['image/png', 'application/pdf']) {
      await assert.rejects(engine.exportToBuffer(page, mime), (error) => {
        assert.ok(error.message.startsWith(`The export was cancelled due to block ${block} having an error:`), error.message);
        assert.ok(error.message.includes(uri), error.message);
        return true;
      }, `${what}: ${mime}`);
    }
    await assert.rejects(engine.getFontMetrics(uri),
      { message: `Font resource ready but failed to load font data: ${uri}.\n` }, what);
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
