// PNGs that libpng writes through ImageMagick in every colour type and bit
// depth, with each row filter and the adaptive choice, interlaced or not,
// with their gAMA, tRNS and iCCP chunks, and their image data split into
// chunks of every size down to none, placed as image fills and exported as
// PNG, JPEG, PDF and reduced PNGs, each export against libpng's own decode.
//
// Test seconds: 9
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pngChunk } = require('./image_files.js');
const { generator } = require('./history_walk.js');
const { runTool } = require('./run_tool.js');
const { scratchFolder, checkPhotos, libDecode } = require('./photo_checks.js');
const { missingTools, PROFILES, writeGrid, pngChunks, rechunked } = require('./photo_fixtures.js');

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
