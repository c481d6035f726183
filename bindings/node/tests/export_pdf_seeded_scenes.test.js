// The PDF of seeded scenes of several pages (seeded_scenes.js: pages of
// different sizes, with and without a background, shapes, gradients, text,
// pictures, blurs, drop shadows, clipping groups, turned blocks and every
// blend mode on leaves, groups and pages), each page as Ghostscript draws
// it against that page's PNG export; each page of the scene's PDF against
// the PDF of that page alone; the PDF of a group against its PNG; and pages
// and blocks left out of the export.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { settle } = require('./media_engine.js');
const { generator } = require('./history_walk.js');
const { decodePng } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { tempDir } = require('./pdf_plates.js');
const { runTool } = require('./run_tool.js');
const { seededScene } = require('./seeded_scenes.js');

const SEED = Number(process.env.VANTOR_PDF_SCENE_SEED ?? 1);
const TOOLS = ['qpdf', 'gs'];

const exported = async (engine, block, mime) => Buffer.from(await settle(engine, engine.exportToBuffer(block, mime), 60000));

// The PDF of `block` in a file of `dir`, checked by qpdf.
async function pdfFile(engine, block, dir, name) {
  const file = path.join(dir, `${name}.pdf`);
  fs.writeFileSync(file, await exported(engine, block, 'application/pdf'));
  runTool('qpdf', ['--check', file], { stdio: 'ignore' });
  return file;
}

// Every page of the PDF `file` (or of each of the PDFs `file`, one after
// another, named by `stem`) as Ghostscript draws it at `dpi`, in order.
function screens(file, dpi, dir, stem = path.basename(file, '.pdf')) {
  runTool('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=png16m', `-r${dpi}`, '-dTextAlphaBits=4',
    '-dGraphicsAlphaBits=4', `-sOutputFile=${path.join(dir, `${stem}-%d.png`)}`, ...[file].flat()], { stdio: 'pipe' });
  const names = fs.readdirSync(dir).filter((name) => name.startsWith(`${stem}-`) && name.endsWith('.png'));
  return names.map((name) => Number(name.slice(stem.length + 1, -4))).sort((a, b) => a - b)
    .map((n) => decodePng(fs.readFileSync(path.join(dir, `${stem}-${n}.png`))));
}

// The one page of each of the PDFs `files` as Ghostscript draws it at `dpi`,
// in order, drawn in one run (a start took about as long as drawing a page)
// to the same pixels as a run for each file.
function screensOfEach(files, dpi, dir, stem) {
  const drawn = screens(files, dpi, dir, stem);
  assert.equal(drawn.length, files.length, `Ghostscript draws one page of each of ${files.join(', ')}`);
  return drawn;
}

// The pages' sizes in points, as their /MediaBox says.
function pageSizes(file) {
  const json = JSON.parse(runTool('qpdf', ['--json=1', '--json-key=pages', '--json-key=objects', file]).toString());
  return json.pages.map(({ object }) => {
    const box = json.objects[object]['/MediaBox'];
    return [box[2] - box[0], box[3] - box[1]];
  });
}

const overWhite = (p) => [0, 1, 2].map((c) => Math.round((p[c] * p[3]) / 255 + 255 * (1 - p[3] / 255)));
const differs = (a, b) => Math.max(...[0, 1, 2].map((c) => Math.abs(a[c] - b[c])));

// How `drawn` (a viewer's opaque picture) differs from `png` (an export,
// seen over white, as a viewer shows a page without background) away from
// the edges, which each side antialiases in its own way: over the pixels
// whose neighbours in the PNG are all of their colour, how many are off by
// more than `tolerance`, and the first few of them.
function comparison(png, drawn, tolerance) {
  let inside = 0;
  const off = [];
  for (let y = 1; y < png.height - 1; y++) {
    for (let x = 1; x < png.width - 1; x++) {
      const centre = overWhite(png.at(x, y));
      let edge = false;
      for (let dy = -1; dy <= 1 && !edge; dy++) {
        for (let dx = -1; dx <= 1 && !edge; dx++) edge = differs(overWhite(png.at(x + dx, y + dy)), centre) > 6;
      }
      if (edge) continue;
      inside++;
      const seen = drawn.at(x, y);
      if (differs(seen, centre) > tolerance) off.push(`${x}, ${y}: ${seen.slice(0, 3)} for ${centre}`);
    }
  }
  return { inside, off };
}

// Off pixels beyond a handful, or half a hundredth of those compared (text
// and turned edges that the filter above lets through), fail, as does a page with too
// few pixels compared to mean anything.
function assertAlike(png, drawn, label) {
  assert.deepEqual([drawn.width, drawn.height], [png.width, png.height], `${label}: the size`);
  const { inside, off } = comparison(png, drawn, 12);
  assert.ok(inside > png.width * png.height * 0.25, `${label}: ${inside} pixels away from the edges`);
  assert.ok(off.length <= Math.max(4, inside * 0.005), `${label}: ${off.length} of ${inside} pixels off, ${off.slice(0, 4).join('; ')}`);
}

// Seeds at 72 DPI (a pixel a point) and at 150 DPI (pages whose points are
// no whole number), in the free layout and in the stacked ones, which place
// the pages one after another; 22 at 150 DPI drew a block in the Lighten
// mode after a clipped gradient in it in the normal mode.
const CASES = [[SEED, 72], [SEED + 1, 72, 'VerticalStack'], [SEED + 2, 150, 'HorizontalStack'], [SEED + 3, 72], [22, 150],
  [46, 72]];

test('every page of a seeded scene\'s PDF looks as the page\'s PNG, and as the page\'s PDF alone', async (t) => {
  if (!TOOLS.every(hasTool)) {
    t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
    return;
  }
  const engine = cpuEngine(t);
  const dir = tempDir(t);
  for (const [seed, dpi, layout] of CASES) {
    const { scene, pages } = seededScene(engine, generator(seed), { pageCount: 4, dpi, layout });
    const label = `seed ${seed} at ${dpi} DPI${layout ? ` in the ${layout} layout` : ''}`;
    const file = await pdfFile(engine, scene, dir, `scene-${seed}`);
    const sizes = pageSizes(file);
    assert.deepEqual(sizes.map((size) => size.map((v) => Math.round(v * 1000) / 1000)),
      pages.map((page) => [engine.getWidth(page), engine.getHeight(page)].map((v) => Math.round((v * 72000) / dpi) / 1000)),
      `${label}: the pages' sizes in points, in order`);
    const drawn = screens(file, dpi, dir);
    assert.equal(drawn.length, pages.length, `${label}: a page for each page`);
    const aloneFiles = [];
    for (const [i, page] of pages.entries()) aloneFiles.push(await pdfFile(engine, page, dir, `page-${seed}-${i + 1}`));
    const alones = screensOfEach(aloneFiles, dpi, dir, `alone-${seed}`);
    for (const [i, page] of pages.entries()) {
      const png = decodePng(await exported(engine, page, 'image/png'));
      assertAlike(png, drawn[i], `${label}, page ${i + 1}`);
      // Alone, the page draws as in the scene: nothing of the other pages'
      // fonts, pictures and states reaches it, nor of it theirs.
      const alone = alones[i];
      assert.deepEqual([alone.width, alone.height], [drawn[i].width, drawn[i].height], `${label}, page ${i + 1} alone`);
      let apart = 0;
      for (let y = 0; y < alone.height; y++) {
        for (let x = 0; x < alone.width; x++) if (differs(alone.at(x, y), drawn[i].at(x, y)) > 8) apart++;
      }
      assert.ok(apart <= (alone.width * alone.height) / 500, `${label}, page ${i + 1}: ${apart} pixels apart alone`);
    }
    engine.destroy(scene);
  }
});

test('the PDF of a group looks as the group\'s PNG, whatever its blend mode, opacity and turn', async (t) => {
  if (!TOOLS.every(hasTool)) {
    t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
    return;
  }
  const engine = cpuEngine(t);
  const dir = tempDir(t);
  let groups = 0;
  for (const seed of [SEED + 4, SEED + 5, SEED + 6]) {
    const { scene } = seededScene(engine, generator(seed), { pageCount: 3 });
    const found = engine.findByType('group');
    const files = [];
    for (const group of found) files.push(await pdfFile(engine, group, dir, `group-${group}`));
    const drawn = found.length > 0 ? screensOfEach(files, 72, dir, `groups-${seed}`) : [];
    for (const [i, group] of found.entries()) {
      const label = `seed ${seed}, group ${group} (${engine.getBlendMode(group)} at ${engine.getOpacity(group)})`;
      assertAlike(decodePng(await exported(engine, group, 'image/png')), drawn[i], label);
      groups++;
    }
    engine.destroy(scene);
  }
  assert.ok(groups >= 3, `${groups} groups compared`);
});

// A scene's PDF holds its visible pages included in the export: a hidden
// page and a page not included are left out (the page not included, exported
// itself, is a blank page of its size: exports draw nothing of it), and a
// block not included is missing from its page, the pages after them whole
// and in order.
test('pages and blocks left out of the export leave the other pages of the PDF whole and in order', async (t) => {
  if (!TOOLS.every(hasTool)) {
    t.skip(`${TOOLS.join(', ')} are not all installed (scripts/setup.sh installs them)`);
    return;
  }
  const engine = cpuEngine(t);
  const dir = tempDir(t);
  const { scene, pages } = seededScene(engine, generator(SEED + 7), { pageCount: 5 });
  for (const page of pages) engine.setFillEnabled(page, true);
  const [, excluded, hidden, , last] = pages;
  const lastBefore = decodePng(await exported(engine, last, 'image/png'));
  engine.setIncludedInExport(excluded, false);
  engine.setVisible(hidden, false);
  const child = engine.getChildren(last)[0];
  engine.setIncludedInExport(child, false);
  engine.update();
  const file = await pdfFile(engine, scene, dir, 'left-out');
  const kept = pages.filter((page) => page !== hidden && page !== excluded);
  assert.deepEqual(pageSizes(file), kept.map((page) => [engine.getWidth(page), engine.getHeight(page)]),
    'the visible included pages\' sizes in order');
  const alone = await pdfFile(engine, excluded, dir, 'excluded-alone');
  assert.deepEqual(pageSizes(alone), [[engine.getWidth(excluded), engine.getHeight(excluded)]],
    'the page not included, exported itself');
  const [drawnAlone] = screens(alone, 72, dir);
  const notBlank = [];
  for (let y = 0; y < drawnAlone.height; y++) {
    for (let x = 0; x < drawnAlone.width; x++) {
      if (differs(drawnAlone.at(x, y), [255, 255, 255]) > 0) notBlank.push([x, y]);
    }
  }
  assert.deepEqual(notBlank.slice(0, 4), [], 'the page not included in the export, exported itself, is blank');
  const drawn = screens(file, 72, dir);
  assert.equal(drawn.length, kept.length);
  for (const [i, page] of kept.entries()) {
    const png = decodePng(await exported(engine, page, 'image/png'));
    assertAlike(png, drawn[i], `page ${pages.indexOf(page) + 1}`);
  }
  // The block left out was on the last page's PNG before.
  const { off } = comparison(lastBefore, drawn[drawn.length - 1], 12);
  assert.ok(off.length > 20, `the last page without block ${child}: ${off.length} pixels differ from it with the block`);
});
