// JPEG pictures in a PDF: an image fill of a JPEG file that a reader
// decodes as the engine does goes in as the file's own bytes (DCT-encoded),
// once for every page that shows it, turned upright by the page where the
// file's EXIF orientation turns it, and the page looks as the PNG export
// does in Poppler and in Ghostscript: grey, RGB (baseline and
// progressive) and Adobe's CMYK files in all eight orientations, scaled,
// turned, cropped, clipped to an ellipse and at an opacity. A CMYK file holds its inks:
// readers show them through CMYK models of their own, so its pages are
// held to the PNG in the inks Ghostscript draws them in, which the engine
// shows as it shows the file's inks (each channel times K, as libjpeg's
// Adobe convention gives them).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { cpuEngine } = require('./support.js');
const { addGraphic } = require('./blocks_support.js');
const { settle } = require('./media_engine.js');
const { decodePng, withOrientation } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { generator } = require('./history_walk.js');
const { runTool } = require('./run_tool.js');
const { popplerPages, ghostscriptPages } = require('./pdf_pages_drawn.js');

const exportWhenReady = (engine, block, mime, options) =>
  settle(engine, engine.exportToBuffer(block, mime, options), 120000);

// A 96 x 64 picture with four quadrants of their own colour that shade
// along x and y, so that any turn or mirror shows: as a PPM for cjpeg, and
// as the PostScript program Ghostscript writes a CMYK JPEG from.
const W = 96;
const H = 64;
function quadrant(x, y) {
  const q = (x >= W / 2 ? 1 : 0) + (y >= H / 2 ? 2 : 0);
  const base = [[220, 40, 40], [40, 200, 60], [40, 60, 220], [230, 210, 60]][q];
  return base.map((v, c) => Math.max(0, Math.min(255, v + ((x % (W / 2)) - W / 4) * (c === 0 ? 1.5 : 0.5)
    + ((y % (H / 2)) - H / 4) * (c === 2 ? 1.5 : 0.5))));
}
function ppm() {
  const pixels = Buffer.alloc(W * H * 3);
  for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) pixels.set(quadrant(x, y).map(Math.round), (y * W + x) * 3);
  return Buffer.concat([Buffer.from(`P6\n${W} ${H}\n255\n`, 'latin1'), pixels]);
}
function cmykProgram() {
  const cells = [];
  for (let y = 0; y < H; y += 4) {
    for (let x = 0; x < W; x += 4) {
      const [r, g, b] = quadrant(x + 2, y + 2).map((v) => v / 255);
      const k = 1 - Math.max(r, g, b);
      const ink = (v) => (k >= 1 ? 0 : (1 - v - k) / (1 - k)).toFixed(3);
      // PostScript's y runs up.
      cells.push(`${ink(r)} ${ink(g)} ${ink(b)} ${k.toFixed(3)} setcmykcolor ${x} ${H - y - 4} 4 4 rectfill`);
    }
  }
  return `%!PS\n${cells.join('\n')}\nshowpage\n`;
}

// The JPEG files of the test, by kind, made by the tools in `dir`.
function jpegFiles(dir) {
  const source = path.join(dir, 'picture.ppm');
  fs.writeFileSync(source, ppm());
  const cjpeg = (args) => Buffer.from(runTool('cjpeg', [...args, '-quality', '92', source], { encoding: 'buffer' }));
  const program = path.join(dir, 'cmyk.ps');
  fs.writeFileSync(program, cmykProgram());
  const cmyk = path.join(dir, 'cmyk.jpg');
  runTool('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=jpegcmyk', `-g${W}x${H}`, '-r72',
    `-sOutputFile=${cmyk}`, program], { stdio: 'pipe' });
  return { grey: cjpeg(['-grayscale']), rgb: cjpeg([]), progressive: cjpeg(['-progressive']), cmyk: fs.readFileSync(cmyk) };
}

// The pictures pdfimages lists: { page, width, height, color, enc, object }.
function picturesOf(file) {
  const listing = runTool('pdfimages', ['-list', file], { encoding: 'utf8' });
  return {
    listing,
    pictures: listing.split('\n').slice(2).map((line) => line.trim().split(/\s+/)).filter((row) => row[2] === 'image')
      .map((row) => ({ page: Number(row[0]), width: Number(row[3]), height: Number(row[4]), color: row[5], enc: row[8],
        object: Number(row[10]) })),
  };
}

// A page drawn by Ghostscript in CMYK, as the engine shows inks: pixels
// as { width, height, at(x, y) → [r, g, b, 255] }.
function cmykPageAsRgb(file) {
  const data = fs.readFileSync(file);
  const end = data.indexOf('ENDHDR\n');
  const header = data.toString('latin1', 0, end);
  const width = Number(/WIDTH (\d+)/.exec(header)[1]);
  const height = Number(/HEIGHT (\d+)/.exec(header)[1]);
  assert.match(header, /DEPTH 4\b/);
  const inks = data.subarray(end + 7);
  return {
    width,
    height,
    at(x, y) {
      const i = (y * width + x) * 4;
      const k = 255 - inks[i + 3];
      return [0, 1, 2].map((c) => Math.floor(((255 - inks[i + c]) * k) / 255)).concat(255);
    },
  };
}

// Each channel of `actual` within `tolerance` of the range that the PNG's
// pixel at x, y and its eight neighbours span.
function assertNearPixels(actual, png, x, y, tolerance, label) {
  const around = [];
  for (let dy = -1; dy <= 1; dy++) for (let dx = -1; dx <= 1; dx++) around.push(png.at(x + dx, y + dy));
  const close = [0, 1, 2].every((c) => {
    const values = around.map((pixel) => pixel[c]);
    return actual[c] >= Math.min(...values) - tolerance && actual[c] <= Math.max(...values) + tolerance;
  });
  assert.ok(close, `${label}: got [${actual}], around [${around.map((p) => `[${p}]`).join(' ')}] ±${tolerance}`);
}

test('a PDF holds JPEG files as they are, turned as the engine turns them, and looks like the PNG', async (t) => {
  const tools = ['pdfimages', 'pdftoppm', 'gs', 'cjpeg', 'qpdf'];
  if (tools.some((tool) => !hasTool(tool))) {
    t.skip(`needs ${tools.join(', ')} (scripts/setup.sh installs them)`);
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-jpegs-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const files = jpegFiles(dir);
  const kinds = ['rgb', 'grey', 'progressive', 'cmyk'];
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const bufferOf = (bytes) => {
    const uri = engine.createBuffer();
    engine.setBufferData(uri, 0, new Uint8Array(bytes));
    return uri;
  };
  // One file that every page shows, in the top left corner.
  const shared = bufferOf(files.rgb);
  const seeds = [5, 17, 40, 73];
  let translucent = 0;
  const pages = seeds.map((seed, p) => {
    const next = generator(seed);
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 400);
    engine.setHeight(page, 300);
    const blocks = [];
    const sharedFill = engine.createFill('image');
    engine.setString(sharedFill, 'fill/image/imageFileURI', shared);
    addGraphic(engine, page, 'rect', [10, 10, 60, 40], sharedFill);
    blocks.push({ centre: [40, 30], radius: 16 });
    // Two blocks a page: eight in all, one in each orientation.
    for (let b = 0; b < 2; b++) {
      const index = p * 2 + b;
      const orientation = index + 1;
      const kind = kinds[index % 4];
      const fill = engine.createFill('image');
      engine.setString(fill, 'fill/image/imageFileURI', bufferOf(withOrientation(files[kind], orientation)));
      const turned = orientation >= 5;
      const width = Math.round((turned ? 70 : 105) * (0.8 + 0.4 * next()));
      const height = Math.round((turned ? 105 : 70) * (0.8 + 0.4 * next()));
      const centre = [b === 0 ? 130 : 290, 170];
      const block = addGraphic(engine, page, next() < 0.4 ? 'ellipse' : 'rect',
        [centre[0] - width / 2, centre[1] - height / 2, width, height], fill);
      const turn = next();
      if (turn < 0.3) engine.setRotation(block, (Math.PI / 2) * (1 + Math.floor(next() * 3)));
      else if (turn < 0.6) engine.setRotation(block, 0.2 + next());
      if (next() < 0.5) {
        const scale = 1.2 + 0.4 * next();
        engine.setCropScaleX(block, scale);
        engine.setCropScaleY(block, scale);
        engine.setCropTranslationX(block, -(scale - 1) * next());
        engine.setCropTranslationY(block, -(scale - 1) * next());
      }
      // The page's opacity, not the picture's pixels. (Not on the pages
      // that show the CMYK file: a translucent draw gives the page an RGB
      // transparency group, in which the reader blends the file's inks
      // through its own CMYK model.)
      const withCmyk = kinds[(p * 2) % 4] === 'cmyk' || kinds[(p * 2 + 1) % 4] === 'cmyk';
      if (next() < 0.4 && !withCmyk) {
        engine.setOpacity(block, 0.6);
        translucent += 1;
      }
      blocks.push({ centre, radius: Math.min(width, height) / 2 - 4, kind, orientation });
    }
    return { page, blocks, next };
  });
  engine.update();
  assert.ok(translucent > 0, 'the seeds make some block translucent');
  const file = path.join(dir, 'scene.pdf');
  fs.writeFileSync(file, await exportWhenReady(engine, scene, 'application/pdf'));
  runTool('qpdf', ['--check', file], { stdio: 'ignore' });

  // Every picture is a JPEG of its stored size (96 x 64 whichever way it
  // is turned), in its colour model; the shared file is one object shown
  // on each page, and each other file an object of its own.
  const { listing, pictures } = picturesOf(file);
  assert.equal(pictures.length, 12, listing);
  for (const picture of pictures) {
    assert.equal(picture.enc, 'jpeg', listing);
    assert.deepEqual([picture.width, picture.height], [W, H], listing);
  }
  const sharedObjects = new Set(pictures.filter((_, i) => i % 3 === 0).map((picture) => picture.object));
  assert.equal(sharedObjects.size, 1, `the shared file once:\n${listing}`);
  assert.equal(new Set(pictures.map((picture) => picture.object)).size, 9, listing);
  pages.forEach(({ blocks }, p) => blocks.slice(1).forEach((block, b) => {
    const color = { rgb: 'rgb', progressive: 'rgb', grey: 'gray', cmyk: 'cmyk' }[block.kind];
    assert.equal(pictures[p * 3 + 1 + b].color, color, listing);
  }));

  // Each reader draws all the pages in one run.
  const byPoppler = popplerPages(file, path.join(dir, 'poppler'), pages.length);
  const byGhostscript = ghostscriptPages(file, path.join(dir, 'ghostscript'), 'png', pages.length,
    ['-sDEVICE=png16m', '-r300']);
  const inInks = ghostscriptPages(file, path.join(dir, 'inks'), 'pam', pages.length, ['-sDEVICE=pamcmyk32', '-r300']);
  for (const [index, { page, blocks, next }] of pages.entries()) {
    const png = decodePng(await exportWhenReady(engine, page, 'image/png'));
    for (const [reader, rendered, inks] of [['Poppler', decodePng(fs.readFileSync(byPoppler[index])), false],
      ['Ghostscript', decodePng(fs.readFileSync(byGhostscript[index])), false],
      ['Ghostscript in CMYK', cmykPageAsRgb(inInks[index]), true]]) {
      assert.deepEqual([rendered.width, rendered.height], [400, 300], reader);
      for (const [b, { centre, radius, kind, orientation }] of blocks.entries()) {
        if ((kind === 'cmyk') !== inks) continue;
        for (let k = 0; k < 16; k++) {
          const angle = next() * 2 * Math.PI;
          const distance = Math.sqrt(next()) * radius;
          const x = Math.floor(centre[0] + Math.cos(angle) * distance);
          const y = Math.floor(centre[1] + Math.sin(angle) * distance);
          assertNearPixels(rendered.at(x, y), png, x, y, 12,
            `${reader}, seed ${seeds[index]}, block ${b} (${kind ?? 'shared'}, orientation ${orientation ?? 1}) at ${x}, ${y}`);
        }
      }
    }
  }
});

// A PDF that gets its inks is written anew after its CMYK pictures got
// their decode array: the rewrite keeps the array and the file's bytes, and
// the JPEG's inks show as in the PNG beside the spot colour's separation.
test('a CMYK JPEG keeps its inverting decode array in a PDF with inks', async (t) => {
  const tools = ['pdfimages', 'gs', 'cjpeg', 'qpdf'];
  if (tools.some((tool) => !hasTool(tool))) {
    t.skip(`needs ${tools.join(', ')} (scripts/setup.sh installs them)`);
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-jpeg-inks-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const { cmyk } = jpegFiles(dir);
  const engine = cpuEngine(t);
  engine.setSpotColorCMYK('Gold', 0, 0.25, 0.9, 0.1);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 300);
  engine.setHeight(page, 200);
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(cmyk));
  const picture = engine.createFill('image');
  engine.setString(picture, 'fill/image/imageFileURI', uri);
  addGraphic(engine, page, 'rect', [20, 20, 150, 100], picture);
  const gold = engine.createFill('color');
  engine.setColor(gold, 'fill/color/value', { colorSpace: 2, spotColorName: 'Gold', tint: 1 });
  addGraphic(engine, page, 'rect', [200, 20, 80, 80], gold);
  engine.update();
  const file = path.join(dir, 'inks.pdf');
  const pdf = Buffer.from(await exportWhenReady(engine, page, 'application/pdf', { exportPdfWithDeviceCMYK: true }));
  fs.writeFileSync(file, pdf);
  runTool('qpdf', ['--check', file], { stdio: 'ignore' });
  assert.ok(pdf.includes(cmyk), 'the file as it is');
  const objects = runTool('qpdf', ['--qdf', '--object-streams=disable', file, '-'], { encoding: 'latin1' });
  assert.match(objects, /\/Separation\s*\/Gold/);
  assert.match(objects, /\/Decode\s*\[\s*1\s+0\s+1\s+0\s+1\s+0\s+1\s+0\s*\]/);
  const { listing, pictures } = picturesOf(file);
  assert.deepEqual(pictures.map((p) => [p.enc, p.color]), [['jpeg', 'cmyk']], listing);

  const png = decodePng(await exportWhenReady(engine, page, 'image/png'));
  const stem = path.join(dir, 'inks');
  runTool('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pamcmyk32', '-r300', `-sOutputFile=${stem}.pam`,
    file], { stdio: 'pipe' });
  const rendered = cmykPageAsRgb(`${stem}.pam`);
  const next = generator(2027);
  for (let k = 0; k < 32; k++) {
    const x = Math.floor(24 + next() * 142);
    const y = Math.floor(24 + next() * 92);
    assertNearPixels(rendered.at(x, y), png, x, y, 12, `the picture at ${x}, ${y}`);
  }
});

// One photo on the pages of a document at every size, down to a point or
// two far from the page's origin (where a point is hundreds of the photo's
// pixels, and single precision puts its corners a little off its edges):
// the file goes in once, as it is, and the document is not much larger
// than the file (a padded copy of its pixels for each small one made it
// megabytes).
test('a JPEG shown at every size, down to a point far from the origin, is held once', async (t) => {
  const tools = ['pdfimages', 'qpdf', 'cjpeg'];
  if (tools.some((tool) => !hasTool(tool))) {
    t.skip(`needs ${tools.join(', ')} (scripts/setup.sh installs them)`);
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-jpeg-sizes-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const [w, h] = [1200, 900];
  const pixels = Buffer.alloc(w * h * 3);
  for (let i = 0; i < w * h; i++) pixels.set([(i % w) % 256, Math.floor(i / w) % 256, (i * 7) % 256], i * 3);
  const source = path.join(dir, 'photo.ppm');
  fs.writeFileSync(source, Buffer.concat([Buffer.from(`P6\n${w} ${h}\n255\n`, 'latin1'), pixels]));
  const photo = Buffer.from(runTool('cjpeg', ['-quality', '80', source], { encoding: 'buffer' }));
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(photo));
  // [x, y, width] of each showing, a page each row.
  const pages = [
    [[10, 10, 600], [820, 10, 4], [880.3, 650.7, 1]],
    [[5, 5, 2], [700, 600, 160], [890.5, 10.25, 3]],
  ];
  for (const shown of pages) {
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 900);
    engine.setHeight(page, 700);
    for (const [x, y, width] of shown) {
      const fill = engine.createFill('image');
      engine.setString(fill, 'fill/image/imageFileURI', uri);
      addGraphic(engine, page, 'rect', [x, y, width, width * 0.75], fill);
    }
  }
  engine.update();
  const file = path.join(dir, 'sizes.pdf');
  const pdf = Buffer.from(await exportWhenReady(engine, scene, 'application/pdf'));
  fs.writeFileSync(file, pdf);
  runTool('qpdf', ['--check', file], { stdio: 'ignore' });
  const { listing, pictures } = picturesOf(file);
  assert.equal(pictures.length, 6, listing);
  assert.deepEqual(new Set(pictures.map((p) => `${p.enc} ${p.width} x ${p.height} #${p.object}`)).size, 1, listing);
  assert.equal(pictures[0].enc, 'jpeg', listing);
  assert.ok(pdf.length < photo.length + 20000, `${pdf.length} bytes for a file of ${photo.length}\n${listing}`);
});

// `file` with `inserted` after its SOI.
function afterSoi(file, inserted) {
  return Buffer.concat([file.subarray(0, 2), Buffer.from(inserted), file.subarray(2)]);
}
// A comment segment (COM) of `text`.
function comment(text) {
  const body = Buffer.from(text, 'latin1');
  return Buffer.concat([Buffer.from([0xff, 0xfe, (body.length + 2) >> 8, (body.length + 2) & 0xff]), body]);
}

// Files a fuzzing run found: one whose comment holds the header of the
// document information's object and an unclosed producer entry (the
// information was once looked for by such bytes, and the file blanked
// from there to the next closing bracket), and one with a fill byte after
// its SOI (legal, and not passed over by Cairo, which held its pixels).
// Each goes in as its own bytes, which djpeg decodes, and the page looks
// like the PNG in Poppler and in Ghostscript.
test('a JPEG whose comment reads as PDF syntax, or with a fill byte, is held as its own bytes', async (t) => {
  const tools = ['pdfimages', 'pdftoppm', 'gs', 'cjpeg', 'djpeg', 'qpdf'];
  if (tools.some((tool) => !hasTool(tool))) {
    t.skip(`needs ${tools.join(', ')} (scripts/setup.sh installs them)`);
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-jpeg-syntax-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const { rgb } = jpegFiles(dir);
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 300);
  engine.setHeight(page, 120);
  const uris = [0, 1].map(() => engine.createBuffer());
  for (const [i, uri] of uris.entries()) {
    engine.setBufferData(uri, 0, new Uint8Array(rgb));
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', uri);
    addGraphic(engine, page, 'rect', [10 + i * 150, 10, W, H], fill);
  }
  engine.update();
  // The number of the information's object, which the files' contents do
  // not change.
  const plain = Buffer.from(await exportWhenReady(engine, page, 'application/pdf'));
  const info = /\/Info (\d+) 0 R/.exec(plain.toString('latin1'))[1];
  const files = [afterSoi(rgb, comment(`\n${info} 0 obj\n/Producer (`)), afterSoi(rgb, [0xff])];
  for (const [i, uri] of uris.entries()) engine.setBufferData(uri, 0, new Uint8Array(files[i]));
  engine.update();
  const file = path.join(dir, 'syntax.pdf');
  fs.writeFileSync(file, await exportWhenReady(engine, page, 'application/pdf'));
  runTool('qpdf', ['--check', file], { stdio: 'ignore' });
  const { listing, pictures } = picturesOf(file);
  assert.deepEqual(pictures.map((p) => p.enc), ['jpeg', 'jpeg'], listing);
  runTool('pdfimages', ['-j', file, path.join(dir, 'held')]);
  for (const [i, held] of files.entries()) {
    const extracted = fs.readFileSync(path.join(dir, `held-00${i}.jpg`));
    assert.ok(extracted.equals(held), `picture ${i}: ${extracted.length} bytes for a file of ${held.length}`);
    const decoded = runTool('djpeg', [path.join(dir, `held-00${i}.jpg`)], { encoding: 'buffer', stdio: 'pipe' });
    assert.equal(decoded.length, `P6\n${W} ${H}\n255\n`.length + W * H * 3, `djpeg decodes picture ${i}`);
  }

  const png = decodePng(await exportWhenReady(engine, page, 'image/png'));
  const stem = path.join(dir, 'syntax');
  // At the scene's 300 dpi, a point of the page a pixel of the PNG.
  runTool('pdftoppm', ['-png', '-r', '300', '-singlefile', file, stem]);
  runTool('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=png16m', '-r300', `-sOutputFile=${stem}-gs.png`,
    file], { stdio: 'pipe' });
  const next = generator(121);
  for (const [reader, rendered] of [['Poppler', decodePng(fs.readFileSync(`${stem}.png`))],
    ['Ghostscript', decodePng(fs.readFileSync(`${stem}-gs.png`))]]) {
    assert.deepEqual([rendered.width, rendered.height], [300, 120], reader);
    for (let k = 0; k < 24; k++) {
      const x = Math.floor(14 + (k % 2) * 150 + next() * (W - 8));
      const y = Math.floor(14 + next() * (H - 8));
      assertNearPixels(rendered.at(x, y), png, x, y, 12, `${reader} at ${x}, ${y}`);
    }
  }
});

// Pages as Poppler and Ghostscript draw them at 300 dpi (a point of the page
// a pixel of the PNG), each held near the PNG's pixels at random points of
// the pictures at `places` ([x, y] of their top left corners); Ghostscript
// says nothing of errors on the way.
function assertReadersDrawLikeThePng(file, png, places, label) {
  const stem = file.replace(/\.pdf$/, '');
  runTool('pdftoppm', ['-png', '-r', '300', '-singlefile', file, stem]);
  const said = runTool('gs', ['-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=png16m', '-r300',
    `-sOutputFile=${stem}-gs.png`, file], { encoding: 'utf8', stdio: 'pipe' });
  assert.doesNotMatch(said, /error/i, `${label}: Ghostscript says ${said}`);
  const next = generator(132);
  for (const [reader, rendered] of [['Poppler', decodePng(fs.readFileSync(`${stem}.png`))],
    ['Ghostscript', decodePng(fs.readFileSync(`${stem}-gs.png`))]]) {
    assert.deepEqual([rendered.width, rendered.height], [png.width, png.height], `${label}, ${reader}`);
    for (const [left, top] of places) {
      for (let k = 0; k < 12; k++) {
        const x = Math.floor(left + 4 + next() * (W - 8));
        const y = Math.floor(top + 4 + next() * (H - 8));
        assertNearPixels(rendered.at(x, y), png, x, y, 12, `${label}, ${reader} at ${x}, ${y}`);
      }
    }
  }
}

// A JPEG and three copies of it that differ only in fill bytes before
// their markers (one and two before the first marker after the start, one
// before the scan): the copies handed to Cairo without the fill bytes
// before the frame were all the plain file, and every picture of the PDF
// came out as the first copy's bytes. On one page and on a page each,
// each picture holds its own file's bytes, once.
test('a JPEG and copies of it that differ in fill bytes go into a PDF each as its own bytes, once', async (t) => {
  const tools = ['pdfimages', 'pdftoppm', 'gs', 'cjpeg', 'qpdf'];
  if (tools.some((tool) => !hasTool(tool))) {
    t.skip(`needs ${tools.join(', ')} (scripts/setup.sh installs them)`);
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-jpeg-fill-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const { rgb } = jpegFiles(dir);
  const sos = rgb.indexOf(Buffer.from([0xff, 0xda]));
  const files = [rgb, afterSoi(rgb, [0xff]), afterSoi(rgb, [0xff, 0xff]),
    Buffer.concat([rgb.subarray(0, sos), Buffer.from([0xff]), rgb.subarray(sos)])];
  const engine = cpuEngine(t);
  const fillOf = (bytes) => {
    const uri = engine.createBuffer();
    engine.setBufferData(uri, 0, new Uint8Array(bytes));
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', uri);
    return fill;
  };
  for (const layout of ['one page', 'a page each']) {
    const scene = engine.createScene();
    const pages = [];
    const newPage = () => {
      const page = engine.create('page');
      engine.appendChild(scene, page);
      engine.setWidth(page, 420);
      engine.setHeight(page, 80);
      pages.push(page);
      return page;
    };
    let page = newPage();
    for (const [i, bytes] of files.entries()) {
      if (layout === 'a page each' && i > 0) page = newPage();
      const left = layout === 'one page' ? 8 + i * 102 : 8;
      addGraphic(engine, page, 'rect', [left, 8, W, H], fillOf(bytes));
    }
    engine.update();
    const file = path.join(dir, `fill-${pages.length}.pdf`);
    fs.writeFileSync(file, await exportWhenReady(engine, scene, 'application/pdf'));
    runTool('qpdf', ['--check', file], { stdio: 'ignore' });
    const { listing, pictures } = picturesOf(file);
    assert.equal(pictures.length, 4, listing);
    assert.equal(new Set(pictures.map((p) => p.object)).size, 4, `${layout}: each picture once\n${listing}`);
    const stem = path.join(dir, `held-${pages.length}`);
    runTool('pdfimages', ['-j', file, stem]);
    for (const [i, own] of files.entries()) {
      const held = fs.readFileSync(`${stem}-00${i}.jpg`);
      assert.ok(held.equals(own), `${layout}, picture ${i}: ${held.length} bytes for a file of ${own.length}`);
    }
    if (layout === 'one page') {
      const png = decodePng(await exportWhenReady(engine, pages[0], 'image/png'));
      assertReadersDrawLikeThePng(file, png, files.map((_, i) => [8 + i * 102, 8]), layout);
    }
  }
});

// A JPEG whose comment holds "endstream" (as a stream's end reads): its
// stream's length is written where the stream is, so that Ghostscript's
// reader, which looked for the end of a stream whose length stood in an
// object of its own, draws it (it said "recoverable image error" and drew
// every pixel wrong).
test('a JPEG whose comment holds the end of a stream is drawn right by every reader', async (t) => {
  const tools = ['pdfimages', 'pdftoppm', 'gs', 'cjpeg', 'qpdf'];
  if (tools.some((tool) => !hasTool(tool))) {
    t.skip(`needs ${tools.join(', ')} (scripts/setup.sh installs them)`);
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-pdf-jpeg-endstream-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const { rgb, progressive } = jpegFiles(dir);
  for (const [name, jpeg] of [['baseline', rgb], ['progressive', progressive]]) {
    const own = afterSoi(jpeg, comment('\nendstream\nendobj\n'));
    const engine = cpuEngine(t);
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 120);
    engine.setHeight(page, 80);
    const uri = engine.createBuffer();
    engine.setBufferData(uri, 0, new Uint8Array(own));
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', uri);
    addGraphic(engine, page, 'rect', [10, 8, W, H], fill);
    engine.update();
    const file = path.join(dir, `${name}.pdf`);
    fs.writeFileSync(file, await exportWhenReady(engine, page, 'application/pdf'));
    runTool('qpdf', ['--check', file], { stdio: 'ignore' });
    runTool('pdfimages', ['-j', file, path.join(dir, name)]);
    assert.ok(fs.readFileSync(path.join(dir, `${name}-000.jpg`)).equals(own), `${name}: its own bytes`);
    const png = decodePng(await exportWhenReady(engine, page, 'image/png'));
    assertReadersDrawLikeThePng(file, png, [[10, 8]], name);
  }
});
