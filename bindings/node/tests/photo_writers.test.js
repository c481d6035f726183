// Photos as the common tools write them, placed as image fills and exported
// as PNG, JPEG, PDF and reduced PNGs, each export against libjpeg's or
// libpng's own decode of the file: JPEGs that ImageMagick writes and
// exiftool tags as cameras do (every EXIF orientation, with and without a
// thumbnail of other colours in the APP1 segment), with colour profiles
// over one or several APP2 segments, YCCK by Adobe's marker, and segments
// of every APPn kind and comments where readers meet them; JPEGs one pixel
// wide or high; PNGs that libpng writes through ImageMagick in every colour
// type and bit depth, with each row filter and the adaptive choice,
// interlaced or not, with their gAMA, cHRM and iCCP chunks, and their image
// data split into chunks of every size down to none; animated PNGs that
// ffmpeg writes, each frame disposed and blended in seeded ways, against
// the frames composed from libpng's decode of each. Files cut short at
// seeded points fail as undecodable or draw, and never take the process
// down.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pngChunk } = require('./image_files.js');
const { runTool } = require('./run_tool.js');
const { hasTool } = require('./tools.js');
const { generator } = require('./history_walk.js');
const { mod } = require('./support.js');
const { settle } = require('./media_engine.js');
const { pageOfSize, addGraphic } = require('./blocks_support.js');
const { scratchFolder, checkPhotos, libDecode } = require('./photo_checks.js');

const TOOLS = ['convert', 'exiftool', 'cjpeg', 'djpeg', 'jpegtran', 'pngtopam', 'pngcheck', 'ffmpeg', 'ffprobe', 'qpdf', 'gs'];
const missingTools = () => TOOLS.filter((name) => !hasTool(name));
// Colour profiles that Ghostscript ships: sRGB, Adobe RGB (1998), ROMM RGB
// and its CMYK press profile of 187 KB, which takes three APP2 segments.
const PROFILES = '/usr/share/color/icc/ghostscript';

// A 4 x 3 grid of cells of distinct colours at `width` x `height`, as a
// PPM file: any turn, mirror or shift shows.
const CELLS = [
  [230, 30, 30], [30, 200, 40], [40, 60, 220], [240, 220, 30], [200, 40, 200], [30, 210, 210],
  [250, 140, 20], [120, 70, 20], [255, 255, 255], [20, 20, 20], [128, 128, 128], [150, 200, 100],
];
function gridPpm(width, height) {
  const body = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      body.set(CELLS[Math.floor((y * 3) / height) * 4 + Math.floor((x * 4) / width)], (y * width + x) * 3);
    }
  }
  return Buffer.concat([Buffer.from(`P6 ${width} ${height} 255\n`, 'latin1'), body]);
}

function writeGrid(dir, width, height) {
  const file = path.join(dir, `grid-${width}x${height}.ppm`);
  fs.writeFileSync(file, gridPpm(width, height));
  return file;
}

// The segments of a JPEG up to its first scan, as [marker, bytes].
function jpegSegments(jpeg) {
  const segments = [];
  for (let at = 2; at < jpeg.length && jpeg[at + 1] !== 0xda;) {
    const length = jpeg.readUInt16BE(at + 2);
    segments.push([jpeg[at + 1], jpeg.subarray(at, at + 2 + length)]);
    at += 2 + length;
  }
  return segments;
}

// A segment of `marker` holding `body`.
function segment(marker, body) {
  const head = Buffer.from([0xff, marker, 0, 0]);
  head.writeUInt16BE(body.length + 2, 2);
  return Buffer.concat([head, body]);
}

// The JPEG with each of the `extra` segments inserted before the first
// segment of the marker `places` gives it (0xda: the scan).
function withSegments(jpeg, extra, places) {
  const parts = [jpeg.subarray(0, 2)];
  const placed = new Set();
  let at = 2;
  while (at < jpeg.length) {
    const marker = jpeg[at + 1];
    if (!placed.has(marker)) parts.push(...extra.filter((_, i) => places[i] === marker));
    placed.add(marker);
    if (marker === 0xda) break;
    const length = jpeg.readUInt16BE(at + 2);
    parts.push(jpeg.subarray(at, at + 2 + length));
    at += 2 + length;
  }
  parts.push(jpeg.subarray(at));
  return Buffer.concat(parts);
}

test('JPEGs that ImageMagick writes and exiftool tags, in every orientation and with profiles and segments of every kind, export as libjpeg decodes them', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  const source = writeGrid(dir, 93, 61);
  // A thumbnail in other colours: a picture drawn from it, or turned by it,
  // shows.
  const thumbnail = path.join(dir, 'thumbnail.jpg');
  runTool('convert', [source, '-negate', '-resize', '40x30', thumbnail]);
  const cases = [];
  const add = (name, orientation = 1) => cases.push({ name, orientation, jpeg: true, inks: name.includes('cmyk'),
    reference: libDecode(path.join(dir, name)) });
  const convert = (name, args) => runTool('convert', [source, '-quality', '92', ...args, path.join(dir, name)]);
  const tag = (name, args) => runTool('exiftool', ['-q', '-overwrite_original', '-n', ...args, path.join(dir, name)]);
  const samplings = ['2x2', '2x1', '1x1', '1x2', '4x1'];
  for (let orientation = 1; orientation <= 8; orientation++) {
    for (const withThumbnail of [false, true]) {
      const name = `oriented-${orientation}${withThumbnail ? '-thumbnail' : ''}.jpg`;
      convert(name, ['-sampling-factor', samplings[orientation % samplings.length],
        ...(withThumbnail && orientation % 2 === 0 ? ['-interlace', 'JPEG'] : [])]);
      tag(name, [`-Orientation=${orientation}`, '-Make=Camera', '-Model=Model 5', '-DateTimeOriginal=2026:12:31 10:00:00',
        ...(withThumbnail ? [`-ThumbnailImage<=${thumbnail}`] : [])]);
      add(name, orientation);
    }
  }
  const profiled = [
    ['srgb', [], 'srgb.icc'], ['adobe-rgb', ['-interlace', 'JPEG'], 'a98.icc'], ['romm-rgb', ['-sampling-factor', '1x1'], 'rommrgb.icc'],
    // ImageMagick writes CMYK as YCCK, by Adobe's marker.
    ['cmyk-ycck', ['-colorspace', 'CMYK'], 'default_cmyk.icc'], ['cmyk-ycck-progressive', ['-colorspace', 'CMYK', '-interlace', 'JPEG'], null],
  ];
  for (const [label, args, profile] of profiled) {
    const name = `profile-${label}.jpg`;
    convert(name, [...args, ...(profile ? ['-profile', path.join(PROFILES, profile)] : [])]);
    if (profile === 'default_cmyk.icc') {
      const app2 = jpegSegments(fs.readFileSync(path.join(dir, name))).filter(([marker]) => marker === 0xe2);
      assert.ok(app2.length >= 3, `${name}: the profile spans ${app2.length} APP2 segments`);
    }
    tag(name, ['-Orientation=6', '-XMP-dc:Title=Cells', '-IPTC:Keywords=grid']);
    add(name, 6);
  }
  // Segments of every APPn kind and comments, before the tables, the frame
  // and the scan; and an EXIF segment after an XMP one, both APP1.
  const base = path.join(dir, 'plain.jpg');
  runTool('cjpeg', ['-quality', '92', '-restart', '2', '-outfile', base, source]);
  const kinds = Array.from({ length: 16 }, (_, n) => segment(0xe0 + n, Buffer.from(`APP${n} data of a writer\0\x01\x02\xff`, 'latin1')));
  const comments = [segment(0xfe, Buffer.from('a comment', 'latin1')), segment(0xfe, Buffer.alloc(0))];
  const places = [0xdb, 0xc4, 0xc0, 0xda];
  const extra = [...kinds, ...comments];
  const withExtra = withSegments(fs.readFileSync(base), extra, extra.map((_, i) => places[i % places.length]));
  assert.equal(withExtra.length, fs.statSync(base).size + extra.reduce((sum, e) => sum + e.length, 0), 'every segment in');
  fs.writeFileSync(path.join(dir, 'segments.jpg'), withExtra);
  add('segments.jpg');
  fs.writeFileSync(path.join(dir, 'xmp-then-exif.jpg'), fs.readFileSync(base));
  tag('xmp-then-exif.jpg', ['-XMP-dc:Title=First', '-Orientation=8']);
  const segments = jpegSegments(fs.readFileSync(path.join(dir, 'xmp-then-exif.jpg')));
  const app1 = segments.filter(([marker]) => marker === 0xe1).map(([, bytes]) => bytes);
  assert.equal(app1.length, 2, 'an EXIF and an XMP segment');
  const reordered = withSegments(fs.readFileSync(base), [...app1].reverse(), [0xdb, 0xdb]);
  fs.writeFileSync(path.join(dir, 'xmp-then-exif.jpg'), reordered);
  assert.match(reordered.toString('latin1', 0, 80), /http:\/\/ns\.adobe\.com\/xap/, 'XMP comes first');
  add('xmp-then-exif.jpg', 8);
  await checkPhotos(t, dir, cases);
});

test('JPEGs and PNGs one pixel wide or high, up to 8,000 pixels long, export as libjpeg and libpng decode them', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  const cases = [];
  const variants = [['420', ['-sample', '2x2']], ['422', ['-sample', '2x1']], ['progressive', ['-progressive']],
    ['grey', ['-grayscale']], ['restarts', ['-restart', '1B', '-sample', '2x2']]];
  const sizes = [[1, 1], [1, 61], [93, 1], [2, 37], [8000, 1], [1, 8000]];
  sizes.forEach(([width, height], i) => {
    const source = writeGrid(dir, width, height);
    const [label, args] = variants[i % variants.length];
    const orientation = [1, 6, 3, 8][i % 4];
    const name = `${width}x${height}-${label}-o${orientation}.jpg`;
    fs.writeFileSync(path.join(dir, name), runTool('cjpeg', ['-quality', '95', ...args, source]));
    if (orientation !== 1) runTool('exiftool', ['-q', '-overwrite_original', '-n', `-Orientation=${orientation}`, path.join(dir, name)]);
    cases.push({ name, orientation, jpeg: true, reference: libDecode(path.join(dir, name)) });
    const png = `${width}x${height}${i % 2 ? '-adam7' : ''}.png`;
    runTool('convert', [source, ...(i % 2 ? ['-interlace', 'PNG'] : []), path.join(dir, png)]);
    cases.push({ name: png, orientation: 1, jpeg: false, reference: libDecode(path.join(dir, png)) });
  });
  // 8,000 pixels are above the size limit's default, which would resample
  // them: none here.
  await checkPhotos(t, dir, cases, { configure: (engine) => engine.setSettingInt('maxImageSize', 0) });
});

// The chunks of a PNG file as { type, data }.
function pngChunks(png) {
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    chunks.push({ type: png.toString('latin1', at + 4, at + 8), data: png.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return chunks;
}

// The PNG with its image data cut into IDAT chunks of `sizes()` bytes each
// (a size of 0 an empty chunk) as streaming writers split it.
function rechunked(png, sizes) {
  const chunks = pngChunks(png);
  const first = chunks.findIndex((c) => c.type === 'IDAT');
  const last = chunks.findLastIndex((c) => c.type === 'IDAT');
  const data = Buffer.concat(chunks.slice(first, last + 1).map((c) => c.data));
  const pieces = [];
  for (let at = 0; at < data.length;) {
    const size = sizes();
    pieces.push(data.subarray(at, at + size));
    at += size;
  }
  const whole = (list) => list.map((c) => pngChunk(c.type, c.data));
  return Buffer.concat([png.subarray(0, 8), ...whole(chunks.slice(0, first)), ...pieces.map((p) => pngChunk('IDAT', p)),
    ...whole(chunks.slice(last + 1))]);
}

test('PNGs that libpng writes in every colour type and depth, with each filter, interlaced or not, and their data in chunks of any size, export as libpng decodes them', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  const source = writeGrid(dir, 93, 61);
  // Alpha falling from opaque at the top to a fifth at the bottom.
  const translucent = path.join(dir, 'translucent.png');
  runTool('convert', [source, '(', '-size', '93x61', 'gradient:white-gray20', ')', '-alpha', 'off', '-compose', 'CopyOpacity',
    '-composite', translucent]);
  const kinds = [];
  for (const [colorType, depths] of [[0, [1, 2, 4, 8, 16]], [2, [8, 16]], [3, [4, 8]], [4, [8, 16]], [6, [8, 16]]]) {
    for (const depth of depths) kinds.push([colorType, depth]);
  }
  const random = generator(41);
  // One chunk; chunks of one byte; chunks of up to 300 bytes, empty ones
  // among them.
  const splits = [
    ['whole', () => Infinity],
    ['bytes', () => 1],
    ['pieces', () => (random() < 0.3 ? 0 : 1 + Math.floor(random() * 300))],
  ];
  const cases = [];
  let i = 0;
  for (const [colorType, depth] of kinds) {
    for (const interlace of [false, true]) {
      // ImageMagick's qualities 90 to 94 take libpng's filters none, sub,
      // up, average and Paeth for every row, 95 its adaptive choice.
      const filter = i % 6;
      const [split, sizes] = splits[i % splits.length];
      i += 1;
      const name = `type${colorType}-depth${depth}${interlace ? '-adam7' : ''}-filter${filter}-${split}.png`;
      const file = path.join(dir, name);
      runTool('convert', [colorType >= 4 ? translucent : source, ...(colorType === 0 || colorType === 4 ? ['-colorspace', 'Gray'] : []),
        ...(colorType === 3 ? ['-colors', String(Math.min(2 ** depth, 12))] : []),
        '-define', `png:color-type=${colorType}`, '-define', `png:bit-depth=${depth}`, '-quality', String(90 + filter),
        ...(interlace ? ['-interlace', 'PNG'] : []), file]);
      const header = pngChunks(fs.readFileSync(file))[0].data;
      assert.deepEqual([header[8], header[9], header[12]], [depth, colorType, interlace ? 1 : 0], `${name}: as asked`);
      const reference = libDecode(file);
      fs.writeFileSync(file, rechunked(fs.readFileSync(file), sizes));
      runTool('pngcheck', ['-q', file]);
      cases.push({ name, orientation: 1, jpeg: false, reference });
    }
  }
  // Another gamma than sRGB's in place of ImageMagick's colour chunks: the
  // samples libpng decodes, brought to sRGB's 2.2 (a linear 0.5 shows as
  // 0.73); and a transparent colour (tRNS) of grey and RGB samples, whose
  // pixels libpng makes transparent through ImageMagick (netpbm's pngtopam
  // leaves them opaque, and ffmpeg those of 1-bit grey).
  const colourChunks = ['gAMA', 'cHRM', 'sRGB', 'iCCP', 'bKGD'];
  const withChunk = (file, chunk) => {
    const chunks = pngChunks(fs.readFileSync(file)).filter((c) => !colourChunks.includes(c.type));
    const at = chunks.findIndex((c) => c.type === 'PLTE' || c.type === 'IDAT');
    chunks.splice(at, 0, chunk);
    return Buffer.concat([fs.readFileSync(file).subarray(0, 8), ...chunks.map((c) => pngChunk(c.type, c.data))]);
  };
  const samples = [['grey1', 0, 1], ['grey8', 0, 8], ['grey16', 0, 16], ['rgb8', 2, 8], ['rgb16', 2, 16], ['palette8', 3, 8]];
  for (const [label, colorType, depth] of samples) {
    const file = path.join(dir, `${label}.png`);
    runTool('convert', [source, ...(colorType === 0 ? ['-colorspace', 'Gray'] : []), ...(colorType === 3 ? ['-colors', '12'] : []),
      '-define', `png:color-type=${colorType}`, '-define', `png:bit-depth=${depth}`, file]);
    for (const gamma of [1, 0.8]) {
      const name = `${label}-gamma-${gamma}.png`;
      const gAMA = Buffer.alloc(4);
      gAMA.writeUInt32BE(Math.round(gamma * 100000));
      fs.writeFileSync(path.join(dir, name), withChunk(file, { type: 'gAMA', data: gAMA }));
      const reference = libDecode(path.join(dir, name));
      const exponent = 1 / (gamma * 2.2);
      reference.rgba.forEach((v, i) => { if (i % 4 !== 3) reference.rgba[i] = Math.round(255 * (v / 255) ** exponent); });
      cases.push({ name, orientation: 1, jpeg: false, reference });
    }
    if (colorType === 3) continue;
    // The colour of the cell at the top left, as stored.
    const stored = libDecode(file).rgba.subarray(0, 3);
    const key = Buffer.alloc(colorType === 0 ? 2 : 6);
    (colorType === 0 ? [stored[0]] : [...stored]).forEach((v, i) => key.writeUInt16BE(depth === 16 ? v * 257 : depth === 1 ? v >> 7 : v, i * 2));
    const name = `${label}-transparent-colour.png`;
    fs.writeFileSync(path.join(dir, name), withChunk(file, { type: 'tRNS', data: key }));
    const reference = { width: 93, height: 61, rgba: runTool('convert', [path.join(dir, name), '-depth', '8', 'rgba:-']) };
    assert.equal(reference.rgba[3], 0, `${name}: the top left cell is transparent`);
    cases.push({ name, orientation: 1, jpeg: false, reference });
  }
  for (const { name } of cases.slice(-16)) runTool('pngcheck', ['-q', path.join(dir, name)]);
  // With the colour profile libpng keeps in an iCCP chunk beside gAMA and
  // cHRM (skipped: its samples are sRGB's).
  const profiled = path.join(dir, 'profiled.png');
  runTool('convert', [source, '-profile', path.join(PROFILES, 'srgb.icc'), profiled]);
  assert.ok(pngChunks(fs.readFileSync(profiled)).some((c) => c.type === 'iCCP'), 'an iCCP chunk');
  cases.push({ name: 'profiled.png', orientation: 1, jpeg: false, reference: libDecode(profiled) });
  await checkPhotos(t, dir, cases);
});

test('photos cut short at seeded points fail as undecodable or draw, whole or reduced, and the process lives on', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  const source = path.join(dir, 'source.ppm');
  // Light and shade, which an arithmetic decoder reading zeros past the end
  // of its data would take for a picture.
  runTool('convert', ['-size', '160x120', 'gradient:orange-navy', '-swirl', '90', source]);
  const files = [];
  for (const [label, args] of [['baseline', []], ['progressive', ['-progressive']], ['restarts', ['-restart', '1']],
    ['arithmetic', ['-arithmetic']], ['grey', ['-grayscale']], ['411', ['-sample', '4x1']]]) {
    files.push([`${label}.jpg`, runTool('cjpeg', ['-quality', '90', ...args, source])]);
  }
  for (const [label, args] of [['ycck.jpg', ['-colorspace', 'CMYK']], ['plain.png', []], ['adam7.png', ['-interlace', 'PNG']],
    ['palette.png', ['-colors', '40']], ['grey16.png', ['-colorspace', 'Gray', '-depth', '16']]]) {
    const file = path.join(dir, label);
    runTool('convert', [source, ...args, file]);
    files.push([label, fs.readFileSync(file)]);
  }
  const random = generator(23);
  const outcomes = new Map();
  for (const [name, bytes] of files) {
    const engine = mod.createEngine(dir, 'cpu');
    t.after(() => engine.dispose());
    // Past the header; the data's last bytes (a JPEG's end marker, a PNG's
    // IEND chunk) among the points.
    const points = [bytes.length - 1, ...Array.from({ length: 6 }, () => 200 + Math.floor(random() * (bytes.length - 200)))];
    for (const [i, cut] of points.entries()) {
      const what = `${name} cut at ${cut} of ${bytes.length}`;
      const file = path.join(dir, `cut-${i}-${name}`);
      fs.writeFileSync(file, bytes.subarray(0, cut));
      const { scene, page } = pageOfSize(engine, [160, 120]);
      const fill = engine.createFill('image');
      engine.setString(fill, 'fill/image/imageFileURI', `file://${file}`);
      const graphic = addGraphic(engine, page, 'rect', [0, 0, 160, 120], fill);
      // Every other one drawn small, from a reduced decode.
      const options = i % 2 === 1 ? { useTargetSize: true, targetWidth: 20, targetHeight: 15 } : {};
      let outcome;
      try {
        await settle(engine, engine.exportToBuffer(page, 'image/png', options));
        assert.deepEqual(engine.getState(graphic), { type: 'Ready' }, what);
        outcome = 'drawn';
      } catch (error) {
        assert.match(error.message, /^The export was cancelled due to block \d+ having an error/, what);
        assert.deepEqual(engine.getState(graphic), { type: 'Error', errorType: 'ImageDecoding' }, what);
        outcome = 'refused';
      }
      engine.destroy(scene);
      const key = `${name} ${outcome}`;
      outcomes.set(key, (outcomes.get(key) ?? 0) + 1);
    }
  }
  // Most cuts take pixels away: each file fails most of them.
  for (const [name] of files) {
    assert.ok((outcomes.get(`${name} refused`) ?? 0) >= 4, `${name}: ${JSON.stringify([...outcomes])}`);
  }
});

// The frames of an animated PNG as a viewer composes them on its canvas
// (unpremultiplied RGBA), each frame's own pixels as libpng decodes them:
// before a frame the previous one's disposal (none, cleared to transparent
// black, or the canvas before it back), then the frame put in its place as
// it is or over the canvas.
function composedFrames(dir, apng) {
  const chunks = pngChunks(apng);
  const header = chunks[0].data;
  const [width, height] = [header.readUInt32BE(0), header.readUInt32BE(4)];
  const frames = [];
  for (const { type, data } of chunks) {
    if (type === 'fcTL') {
      const [w, h, x, y] = [4, 8, 12, 16].map((at) => data.readUInt32BE(at));
      frames.push({ w, h, x, y, dispose: data[24], blend: data[25], data: [] });
    } else if (type === 'IDAT' && frames.length > 0) {
      frames.at(-1).data.push(data);
    } else if (type === 'fdAT') {
      frames.at(-1).data.push(data.subarray(4));
    }
  }
  let canvas = new Float64Array(width * height * 4);
  const out = [];
  frames.forEach((frame, i) => {
    const own = Buffer.from(header);
    own.writeUInt32BE(frame.w, 0);
    own.writeUInt32BE(frame.h, 4);
    const file = path.join(dir, `frame-${i}.png`);
    fs.writeFileSync(file, Buffer.concat([apng.subarray(0, 8), pngChunk('IHDR', own), pngChunk('IDAT', Buffer.concat(frame.data)),
      pngChunk('IEND', Buffer.alloc(0))]));
    const pixels = libDecode(file).rgba;
    const before = Float64Array.from(canvas);
    for (let y = 0; y < frame.h; y++) {
      for (let x = 0; x < frame.w; x++) {
        const at = ((frame.y + y) * width + frame.x + x) * 4;
        const src = [...pixels.subarray((y * frame.w + x) * 4, (y * frame.w + x) * 4 + 4)].map((v) => v / 255);
        if (frame.blend === 0) {
          canvas.set(src, at);
          continue;
        }
        const dst = canvas.subarray(at, at + 4);
        const alpha = src[3] + dst[3] * (1 - src[3]);
        const colour = [0, 1, 2].map((c) => (alpha === 0 ? 0 : (src[c] * src[3] + dst[c] * dst[3] * (1 - src[3])) / alpha));
        canvas.set([...colour, alpha], at);
      }
    }
    out.push(Float64Array.from(canvas));
    if (frame.dispose === 2) canvas = before;
    if (frame.dispose === 1) {
      for (let y = frame.y; y < frame.y + frame.h; y++) canvas.fill(0, (y * width + frame.x) * 4, (y * width + frame.x + frame.w) * 4);
    }
  });
  return { width, height, frames: out };
}

test('animated PNGs that ffmpeg writes, their frames disposed and blended in every way, give the frames a viewer composes', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  // Six frames over a translucent blue: a square moving down the right, a
  // red one translucent in the same place; ffmpeg keeps of each frame after
  // the first the rectangle that changed.
  const count = 6;
  for (let i = 0; i < count; i++) {
    runTool('convert', ['-size', '48x32', 'xc:rgba(0,0,255,0.5)', '-fill', `rgb(${i * 40},200,40)`,
      '-draw', `rectangle ${i * 6},${i * 3} ${i * 6 + 12},${i * 3 + 10}`, '-fill', 'rgba(255,0,0,0.8)', '-draw', 'rectangle 30,20 40,28',
      path.join(dir, `source-${i}.png`)]);
  }
  const written = path.join(dir, 'written.png');
  runTool('ffmpeg', ['-v', 'error', '-framerate', '10', '-i', path.join(dir, 'source-%d.png'), '-plays', '0', '-f', 'apng', written]);
  const apng = fs.readFileSync(written);
  const controls = pngChunks(apng).filter((c) => c.type === 'fcTL');
  assert.equal(controls.length, count, 'a frame control for each frame');
  assert.ok(controls.slice(1).some((c) => c.data.readUInt32BE(4) < 48), 'frames of the changed rectangle');
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  const random = generator(17);
  for (let round = 0; round < 6; round++) {
    // The disposal and blending of each frame, drawn.
    const ops = controls.map(() => [Math.floor(random() * 3), Math.floor(random() * 2)]);
    let k = 0;
    const chunks = pngChunks(apng).map(({ type, data }) => {
      if (type !== 'fcTL') return pngChunk(type, data);
      const control = Buffer.from(data);
      [control[24], control[25]] = ops[k++];
      return pngChunk(type, control);
    });
    const name = `ops-${ops.map((o) => o.join('')).join('-')}.png`;
    const file = path.join(dir, name);
    fs.writeFileSync(file, Buffer.concat([apng.subarray(0, 8), ...chunks]));
    const expected = composedFrames(dir, fs.readFileSync(file));
    const { scene, page } = pageOfSize(engine, [48, 32]);
    const fill = engine.createFill('video');
    engine.setString(fill, 'fill/video/fileURI', `file://${file}`);
    addGraphic(engine, page, 'rect', [0, 0, 48, 32], fill);
    const calls = [];
    engine.generateVideoThumbnailSequence(fill, 32, 0, count / 10, count, (error, frame) => calls.push(error ?? frame));
    for (const start = Date.now(); calls.length < count && Date.now() - start < 20000;) {
      engine.update();
      await new Promise((resolve) => setImmediate(resolve));
    }
    assert.equal(calls.length, count, `${name}: every frame`);
    calls.forEach((frame, i) => {
      assert.ok(!(frame instanceof Error), `${name}: ${frame.message}`);
      assert.equal(frame.frameIndex, i);
      let worst = { difference: 0 };
      for (let p = 0; p < 48 * 32; p++) {
        const want = expected.frames[i].subarray(p * 4, p * 4 + 4);
        const got = frame.data.subarray(p * 4, p * 4 + 4);
        // Colour counts as far as it shows: premultiplied.
        for (let c = 0; c < 4; c++) {
          const a = c === 3 ? got[3] : (got[c] * got[3]) / 255;
          const b = c === 3 ? want[3] * 255 : want[c] * want[3] * 255;
          if (Math.abs(a - b) > worst.difference) worst = { difference: Math.abs(a - b), x: p % 48, y: Math.floor(p / 48), c, got: [...got] };
        }
      }
      assert.ok(worst.difference <= 2, `${name}, frame ${i}: ${JSON.stringify(worst)}`);
    });
    engine.destroy(scene);
  }
});

// Light and colour over a width x height picture, a PPM file, changing
// slowly enough that a thumbnail of a tenth of its size or more shows each
// pixel's own colour, not the filter it is drawn with.
function shadedPpm(width, height) {
  const body = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [u, v] = [x / width, y / height];
      body.set([128 + 110 * Math.sin(2 * Math.PI * (u * 0.5 + v * 0.2)), 40 + 180 * v * v + 20 * u,
        128 + 100 * Math.cos(2 * Math.PI * (v * 0.6 - u * 0.4))].map(Math.round), (y * width + x) * 3);
    }
  }
  return Buffer.concat([Buffer.from(`P6 ${width} ${height} 255\n`, 'latin1'), body]);
}

test('thumbnails of photos of seeded sizes, samplings and orientations drawn from a reduced decode are those of the full decode', async (t) => {
  if (missingTools().length > 0) return t.skip(`not installed: ${missingTools().join(', ')}`);
  const dir = scratchFolder(t);
  // The generator's seed (another one, VANTOR_PHOTO_SEED, runs other
  // photos): 1 drew a 4:1:1 photo whose thumbnail was 3.4 levels off.
  const random = generator(Number(process.env.VANTOR_PHOTO_SEED ?? 1));
  const variants = [['420', ['-sample', '2x2']], ['422', ['-sample', '2x1']], ['440', ['-sample', '1x2']], ['411', ['-sample', '4x1']],
    ['444', ['-sample', '1x1']], ['progressive', ['-progressive']], ['grey', ['-grayscale']], ['restarts', ['-restart', '2B']],
    ['arithmetic', ['-arithmetic']], ['png', null], ['adam7', null]];
  // A page the photo covers, upright, and its export at a width x height.
  const thumbnailer = (file, [width, height]) => {
    const engine = mod.createEngine(dir, 'cpu');
    t.after(() => engine.dispose());
    const { page } = pageOfSize(engine, [width, height]);
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', `file://${file}`);
    addGraphic(engine, page, 'rect', [0, 0, width, height], fill);
    return (w, h) => settle(engine, engine.exportToBuffer(page, 'application/octet-stream',
      { useTargetSize: true, targetWidth: w, targetHeight: h }));
  };
  for (let n = 0; n < 2 * variants.length; n++) {
    const [label, args] = variants[n % variants.length];
    const [width, height] = [40 + Math.floor(random() * 860), 40 + Math.floor(random() * 860)];
    const orientation = 1 + Math.floor(random() * 8);
    const source = path.join(dir, `shaded-${n}.ppm`);
    fs.writeFileSync(source, shadedPpm(width, height));
    const file = path.join(dir, `thumbnailed-${n}-${label}.${args ? 'jpg' : 'png'}`);
    if (args) fs.writeFileSync(file, runTool('cjpeg', ['-quality', '95', ...args, source]));
    else runTool('convert', [source, ...(label === 'adam7' ? ['-interlace', 'PNG'] : []), file]);
    if (orientation !== 1) runTool('exiftool', ['-q', '-overwrite_original', '-n', `-Orientation=${orientation}`, file]);
    const upright = orientation >= 5 ? [height, width] : [width, height];
    // From 8 pixels on the shorter side to half the picture.
    const shorter = Math.min(...upright);
    const scale = (8 + random() * (shorter / 2 - 8)) / shorter;
    const [w, h] = upright.map((side) => Math.max(1, Math.round(side * scale)));
    // The full decode first, then the thumbnail drawn from its mipmaps; a
    // fresh engine draws the thumbnail first, from a reduced decode.
    const full = thumbnailer(file, upright);
    await full(...upright);
    const fromFull = await full(w, h);
    const fromReduced = await thumbnailer(file, upright)(w, h);
    let [sum, worst] = [0, 0];
    for (let i = 0; i < fromFull.length; i++) {
      const difference = Math.abs(fromFull[i] - fromReduced[i]);
      sum += difference;
      worst = Math.max(worst, difference);
    }
    const what = `${path.basename(file)}, ${width} x ${height}, orientation ${orientation}, at ${w} x ${h}`;
    // Turned twice, or not at all, the light runs another way: tens of
    // levels.
    assert.ok(sum / fromFull.length <= 1.5, `${what}: mean difference ${(sum / fromFull.length).toFixed(3)} (largest ${worst})`);
  }
});
