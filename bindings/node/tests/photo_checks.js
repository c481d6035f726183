// Checking photos against outside decoders of the same files, for the
// tests of photos as cameras and the common tools write them: the pixels
// djpeg, libpng's pngtopam and ffmpeg decode, turned upright by an EXIF
// orientation and put over white as a page shows them, reduced by area
// means, and compared where the picture is even; and a page of each file's
// upright size as an image fill, exported as PNG, JPEG, PDF and reduced
// PNGs, each against that decode.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { mod } = require('./support.js');
const { runTool } = require('./run_tool.js');
const { settle } = require('./media_engine.js');

function scratchFolder(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'camera-photos-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}


// RGBA pixels { width, height, rgba } of a PAM file of ffmpeg's (its
// header gives the size it decoded).
function pamPixels(pam, file) {
  const end = pam.indexOf('ENDHDR\n');
  const header = pam.toString('latin1', 0, end);
  const field = (name) => Number(new RegExp(`\\n${name} (\\d+)\\n`).exec(header)[1]);
  assert.equal(field('DEPTH'), 4, `${file}: ffmpeg's samples are RGBA`);
  return { width: field('WIDTH'), height: field('HEIGHT'), rgba: pam.subarray(end + 7) };
}

// RGBA pixels { width, height, rgba } of each image file as an outside tool
// decodes it (djpeg for JPEGs of one or three components, ffmpeg for the
// rest, without turning it by its EXIF data). One run of ffmpeg decodes
// all of its files, each into a PAM file of its own (an input option such as
// -noautorotate holds for the one input it comes before).
function outsideDecodeAll(files) {
  const byFfmpeg = files.filter((file) => !file.endsWith('.jpg') || file.includes('cmyk'));
  const decoded = new Map();
  if (byFfmpeg.length > 0) {
    const pams = byFfmpeg.map((file, i) => `${file}.${i}.pam`);
    runTool('ffmpeg', ['-v', 'error', ...byFfmpeg.flatMap((file) => ['-noautorotate', '-i', file]),
      ...pams.flatMap((pam, i) => ['-map', `${i}:v`, '-f', 'image2pipe', '-c:v', 'pam', '-pix_fmt', 'rgba', '-y', pam])]);
    byFfmpeg.forEach((file, i) => {
      decoded.set(file, pamPixels(fs.readFileSync(pams[i]), file));
      fs.rmSync(pams[i]);
    });
  }
  return files.map((file) => decoded.get(file) ?? djpegPixels(file));
}

function djpegPixels(file) {
  const out = runTool('djpeg', ['-pnm', file], { maxBuffer: 1 << 26 });
  const m = /^(P[56])\s+(\d+)\s+(\d+)\s+255\s/.exec(out.toString('latin1', 0, 40));
  const [width, height, channels] = [Number(m[2]), Number(m[3]), m[1] === 'P6' ? 3 : 1];
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; i++) {
    for (let c = 0; c < 3; c++) rgba[i * 4 + c] = out[m[0].length + i * channels + (channels === 3 ? c : 0)];
  }
  return { width, height, rgba };
}

const outsideDecode = (file) => outsideDecodeAll([file])[0];

// RGBA pixels { width, height, rgba } of a PNG as libpng decodes it
// (netpbm's pngtopam, samples as stored: no gamma applied), or of a JPEG
// as libjpeg does (djpeg, CMYK shown as each channel times K), 16-bit
// samples rounded to 8 bits.
function libDecode(file) {
  const out = file.endsWith('.png') ? runTool('pngtopam', ['-alphapam', file], { maxBuffer: 1 << 28 })
    : runTool('djpeg', ['-pnm', file], { maxBuffer: 1 << 28 });
  const text = out.toString('latin1', 0, 200);
  let header;
  if (text.startsWith('P7')) {
    const field = (name) => Number(new RegExp(`${name} (\\d+)`).exec(text)[1]);
    header = { width: field('WIDTH'), height: field('HEIGHT'), channels: field('DEPTH'), maxval: field('MAXVAL'),
      start: out.indexOf('ENDHDR\n') + 7 };
  } else {
    const m = /^(P[56])\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(text);
    header = { width: Number(m[2]), height: Number(m[3]), channels: m[1] === 'P6' ? 3 : 1, maxval: Number(m[4]),
      start: m[0].length };
  }
  const { width, height, channels, maxval, start } = header;
  const wide = maxval > 255;
  const sample = (i) => Math.round(((wide ? out.readUInt16BE(start + i * 2) : out[start + i]) * 255) / maxval);
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; i++) {
    const at = i * channels;
    const colour = channels <= 2 ? [sample(at), sample(at), sample(at)] : [sample(at), sample(at + 1), sample(at + 2)];
    rgba.set(colour, i * 4);
    if (channels === 2 || channels === 4) rgba[i * 4 + 3] = sample(at + channels - 1);
  }
  return { width, height, rgba };
}

// A page Ghostscript drew in CMYK (a PAM file), as the engine shows inks:
// each of C, M and Y's complements times K's.
function inksAsShown(file) {
  const data = fs.readFileSync(file);
  const end = data.indexOf('ENDHDR\n');
  const header = data.toString('latin1', 0, end);
  const width = Number(/WIDTH (\d+)/.exec(header)[1]);
  const height = Number(/HEIGHT (\d+)/.exec(header)[1]);
  const inks = data.subarray(end + 7);
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; i++) {
    const k = 255 - inks[i * 4 + 3];
    for (let c = 0; c < 3; c++) rgba[i * 4 + c] = Math.floor(((255 - inks[i * 4 + c]) * k) / 255);
  }
  return { width, height, rgba };
}

// The stored pixels as the orientation shows them upright.
function upright({ width: w, height: h, rgba }, orientation) {
  const turned = orientation >= 5;
  const [width, height] = turned ? [h, w] : [w, h];
  const out = Buffer.alloc(width * height * 4);
  const stored = [
    null, (X, Y) => [X, Y], (X, Y) => [w - 1 - X, Y], (X, Y) => [w - 1 - X, h - 1 - Y], (X, Y) => [X, h - 1 - Y],
    (X, Y) => [Y, X], (X, Y) => [Y, h - 1 - X], (X, Y) => [w - 1 - Y, h - 1 - X], (X, Y) => [w - 1 - Y, X],
  ][orientation];
  for (let Y = 0; Y < height; Y++) {
    for (let X = 0; X < width; X++) {
      const [x, y] = stored(X, Y);
      rgba.copy(out, (Y * width + X) * 4, (y * w + x) * 4, (y * w + x) * 4 + 4);
    }
  }
  return { width, height, rgba: out };
}

// Over the page's white.
function overWhite({ width, height, rgba }) {
  const out = Buffer.from(rgba);
  for (let i = 0; i < out.length; i += 4) {
    const a = out[i + 3] / 255;
    for (let c = 0; c < 3; c++) out[i + c] = Math.round(out[i + c] * a + 255 * (1 - a));
    out[i + 3] = 255;
  }
  return { width, height, rgba: out };
}

// The means of the areas each pixel of a width x height picture covers.
function areaMeans(image, width, height) {
  const out = Buffer.alloc(width * height * 4);
  const sx = image.width / width;
  const sy = image.height / height;
  for (let Y = 0; Y < height; Y++) {
    for (let X = 0; X < width; X++) {
      const sum = [0, 0, 0, 0];
      let weights = 0;
      for (let y = Math.floor(Y * sy); y < Math.ceil((Y + 1) * sy); y++) {
        for (let x = Math.floor(X * sx); x < Math.ceil((X + 1) * sx); x++) {
          const w = (Math.min(x + 1, (X + 1) * sx) - Math.max(x, X * sx)) * (Math.min(y + 1, (Y + 1) * sy) - Math.max(y, Y * sy));
          weights += w;
          for (let c = 0; c < 4; c++) sum[c] += w * image.rgba[(y * image.width + x) * 4 + c];
        }
      }
      for (let c = 0; c < 4; c++) out[(Y * width + X) * 4 + c] = Math.round(sum[c] / weights);
    }
  }
  return { width, height, rgba: out };
}

// The largest difference of a channel where the expected picture is even
// (each channel within 2 levels) over the pixels within `reach` (the edges of its cells
// are where resampling, chroma subsampling and compression blur), and
// where it is.
function largestDifference(actual, expected, reach) {
  assert.deepEqual([actual.width, actual.height], [expected.width, expected.height], 'size');
  assert.equal(actual.rgba.length, expected.rgba.length, 'pixel bytes');
  const { width, height, rgba } = expected;
  const even = (x, y) => {
    for (let j = -reach; j <= reach; j++) {
      for (let i = -reach; i <= reach; i++) {
        const X = Math.min(width - 1, Math.max(0, x + i));
        const Y = Math.min(height - 1, Math.max(0, y + j));
        for (let c = 0; c < 4; c++) {
          if (Math.abs(rgba[(Y * width + X) * 4 + c] - rgba[(y * width + x) * 4 + c]) > 2) return false;
        }
      }
    }
    return true;
  };
  let worst = { difference: 0 };
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      for (let c = 0; c < 4; c++) {
        const i = (y * width + x) * 4 + c;
        const difference = Math.abs(actual.rgba[i] - rgba[i]);
        if (difference > worst.difference && even(x, y)) worst = { difference, x, y, c, got: actual.rgba[i], expected: rgba[i] };
      }
    }
  }
  return worst;
}

function assertClose(actual, expected, reach, tolerance, label) {
  const worst = largestDifference(actual, expected, reach);
  assert.ok(worst.difference <= tolerance, `${label}: ${JSON.stringify(worst)} (±${tolerance})`);
}

const pngSize = (bytes) => [Buffer.from(bytes).readUInt32BE(16), Buffer.from(bytes).readUInt32BE(20)];

// Each file as the image fill of a page of its upright size, exported as
// PNG, JPEG, PDF and reduced PNGs; each export against the outside decode.
// (`reference`, when a case has it, is the outside decode to hold its
// exports to in place of outsideDecode's; `configure` sees the engine
// first.)
async function checkPhotos(t, dir, cases, { configure = () => {} } = {}) {
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  configure(engine);
  const outside = (bytes, extension) => {
    const file = path.join(dir, `export.${extension}`);
    fs.writeFileSync(file, bytes);
    return file;
  };
  // The outside decodes of every case's file in one run of each decoder
  // (one of ffmpeg for each file took 0.06 s of processor time, user and
  // system, most of it ffmpeg's start).
  const decoded = outsideDecodeAll(cases.filter((c) => !c.reference).map(({ name }) => path.join(dir, name)));
  const references = cases.map((c) => c.reference ?? decoded.shift());
  // The PDFs that Ghostscript draws in RGB, drawn after the last case in one
  // run (its start took about as long as drawing a photo's page).
  const drawn = [];
  for (const [k, { name, orientation, jpeg, inks }] of cases.entries()) {
    const file = path.join(dir, name);
    const expected = overWhite(upright(references[k], orientation));
    const { width, height } = expected;
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.setWidth(page, width);
    engine.setHeight(page, height);
    engine.appendChild(scene, page);
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', `file://${file}`);
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    engine.setFill(graphic, fill);
    engine.setWidth(graphic, width);
    engine.setHeight(graphic, height);
    engine.appendChild(page, graphic);
    // Reduced first, while only the reduced decode is there to draw from.
    // The exports are decoded together once the last is made: the reduced
    // PNGs, the PNG, the JPEG and the PDF as Ghostscript draws it.
    const checks = [];
    for (const factor of [3, 8]) {
      const side = (length) => Math.max(1, Math.round(length / factor));
      const target = { useTargetSize: true, targetWidth: side(width), targetHeight: side(height) };
      const png = await settle(engine, engine.exportToBuffer(page, 'image/png', target));
      const [w, h] = pngSize(png);
      checks.push([outside(png, `reduced-${factor}.png`), areaMeans(expected, w, h), 1, 3, `${name}: PNG at 1/${factor}`]);
    }
    const png = await settle(engine, engine.exportToBuffer(page, 'image/png'));
    checks.push([outside(png, 'png'), expected, 0, 1, `${name}: PNG`]);
    const exported = await settle(engine, engine.exportToBuffer(page, 'image/jpeg', { jpegQuality: 0.95 }));
    checks.push([outside(exported, 'jpg'), expected, 3, 12, `${name}: JPEG`]);
    const pdf = outside(await settle(engine, engine.exportToBuffer(page, 'application/pdf')), `${k}.pdf`);
    runTool('qpdf', ['--check', pdf], { stdio: 'pipe' });
    if (inks) {
      // The PDF holds the file's inks, which a viewer shows through a CMYK
      // model of its own: drawn in CMYK, they are the file's, as the
      // engine shows them.
      const plate = path.join(dir, 'export-pdf.pam');
      runTool('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pamcmyk32', '-r300', `-sOutputFile=${plate}`, pdf]);
      assertClose(inksAsShown(plate), expected, 1, 1, `${name}: PDF`);
      fs.rmSync(pdf);
    } else {
      drawn.push([pdf, expected, jpeg ? 1 : 0, 1, `${name}: PDF`]);
    }
    const decodes = outsideDecodeAll(checks.map(([file]) => file));
    checks.forEach(([, want, reach, tolerance, label], i) => assertClose(decodes[i], want, reach, tolerance, label));
    engine.destroy(scene);
  }
  if (drawn.length === 0) return;
  const rendered = (page) => path.join(dir, `export-pdf-${page}.png`);
  runTool('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=png16m', '-r300', `-sOutputFile=${rendered('%d')}`,
    ...drawn.map(([pdf]) => pdf)]);
  assert.ok(fs.existsSync(rendered(drawn.length)) && !fs.existsSync(rendered(drawn.length + 1)),
    'Ghostscript draws one page of each PDF');
  const decodes = outsideDecodeAll(drawn.map((_, i) => rendered(i + 1)));
  drawn.forEach(([pdf, want, reach, tolerance, label], i) => {
    fs.rmSync(pdf);
    fs.rmSync(rendered(i + 1));
    assertClose(decodes[i], want, reach, tolerance, label);
  });
}


module.exports = {
  scratchFolder, outsideDecode, outsideDecodeAll, libDecode, upright, overWhite, areaMeans, largestDifference, assertClose, pngSize, checkPhotos,
};
