// Image files cut short, as image fills: a file whose pixels are not all
// there fails as undecodable (the export is cancelled and the block shows
// "ImageDecoding"), while a file that lacks only its end marker holds every
// pixel and draws whole. An arithmetic-coded JPEG, whose decoder reads zeros
// past the end of its data without a word, fails wherever its data runs out
// before its last row of blocks is read: the zero bytes its writer leaves out
// at the end cannot be told from data that was cut off.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageWithImageFile } = require('./image_page.js');
const { decodePng, encodePng, assertPixel } = require('./image_files.js');
const { runTool } = require('./run_tool.js');
const { spawnToolSync } = require('./tool_runner.js');
const { toolEnvironment } = require('./tool_environment.js');
const { generator } = require('./history_walk.js');
const { hasTool } = require('./tools.js');

const SIZE = 64;
// Every pixel different from its neighbours, so that a partly decoded
// picture shows.
const noise = (x, y) => [(x * 37 + y * 91) & 255, (x * x + y * 13) & 255, ((x ^ y) * 5) & 255, 255];

// A page of SIZE × SIZE covered by a graphic whose image fill is `bytes`.
const imagePage = (t, bytes, configure) =>
  pageWithImageFile(t, bytes, { pageSize: [SIZE, SIZE], frame: [0, 0, SIZE, SIZE], configure });

// Light and shade over the picture: what an arithmetic-coded scan's decoder
// makes out of zeros past the end of its data passes for it, where noise
// runs into codes that cannot be.
const smooth = (x, y) => [40 + 3 * x, 200 - 2 * y, 90 + x + y, 255];

// The noise picture (or `pixel`'s) in `mimeType`, as the engine exports it.
async function encoded(t, mimeType, pixel = noise) {
  const { engine, page } = imagePage(t, encodePng(SIZE, SIZE, pixel));
  return Buffer.from(await engine.exportToBuffer(page, mimeType, { jpegQuality: 1 }));
}

// A GIF of SIZE × SIZE, its top half palette entry 0 (red), its bottom half
// entry 2 (blue): 3-bit LZW codes with a clear code before every two pixels.
function halvesGif() {
  const codes = [];
  for (let i = 0; i < SIZE * SIZE; i += 2) codes.push(4, ...Array(2).fill(i < SIZE * SIZE / 2 ? 0 : 2));
  codes.push(5);
  const data = [];
  let acc = 0, bits = 0;
  for (const code of codes) {
    acc |= code << bits;
    bits += 3;
    while (bits >= 8) { data.push(acc & 0xFF); acc >>= 8; bits -= 8; }
  }
  if (bits > 0) data.push(acc & 0xFF);
  const blocks = [2];
  for (let i = 0; i < data.length; i += 255) blocks.push(Math.min(255, data.length - i), ...data.slice(i, i + 255));
  blocks.push(0);
  return Buffer.concat([Buffer.from('GIF89a', 'latin1'), Buffer.from([SIZE, 0, SIZE, 0, 0xF1, 0, 0]),
    Buffer.from([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255]), Buffer.from([0x2C, 0, 0, 0, 0, SIZE, 0, SIZE, 0, 0]),
    Buffer.from(blocks), Buffer.from([0x3B])]);
}

const refused = (error) => /^The export was cancelled due to block \d+ having an error/.test(error.message);

test('an image cut short fails as undecodable; one that lacks only its end marker draws whole', async (t) => {
  const png = encodePng(SIZE, SIZE, noise);
  const idat = png.indexOf('IDAT');
  const jpeg = await encoded(t, 'image/jpeg');
  // A smooth picture arithmetic-coded (jpegtran transcodes the engine's
  // file losslessly).
  const arithmetic = hasTool('jpegtran')
    ? runTool('jpegtran', ['-arithmetic'], { input: await encoded(t, 'image/jpeg', smooth) }) : null;
  const webp = await encoded(t, 'image/webp');
  const gif = halvesGif();
  const reduced = (engine) => engine.setSettingInt('maxImageSize', SIZE / 2);
  // [case, bytes, whether it draws, engine settings, the picture]
  const cases = [
    ['PNG cut 100 bytes past its header', png.subarray(0, 33 + 100), false],
    ['PNG cut in the middle of its image data', png.subarray(0, idat + (png.length - idat) / 2), false],
    ['PNG cut short, decoded reduced as its rows arrive', png.subarray(0, idat + (png.length - idat) / 2), false,
      reduced],
    ['PNG without IEND', png.subarray(0, png.length - 12), true],
    ['JPEG cut in half', jpeg.subarray(0, jpeg.length / 2), false],
    ['JPEG without its end-of-image marker', jpeg.subarray(0, jpeg.length - 2), true],
    ...(arithmetic ? [
      ['JPEG, arithmetic-coded, cut in half', arithmetic.subarray(0, arithmetic.length / 2), false],
      ['JPEG, arithmetic-coded, cut a quarter from its end', arithmetic.subarray(0, arithmetic.length * 3 / 4), false],
      ['JPEG, arithmetic-coded, without its end-of-image marker', arithmetic.subarray(0, arithmetic.length - 2), false],
    ] : []),
    ['WebP cut in half', webp.subarray(0, webp.length / 2), false],
    ['WebP without its last 10 bytes', webp.subarray(0, webp.length - 10), false],
    ['GIF cut in half', gif.subarray(0, gif.length / 2), false],
    ['GIF cut inside its last data block', gif.subarray(0, gif.length - 3), false],
    ['GIF without its trailer', gif.subarray(0, gif.length - 1), true],
  ];
  for (const [name, bytes, draws, configure, picture = noise] of cases) {
    const { engine, page, graphic } = imagePage(t, bytes, configure);
    await engine.forceLoadResources([graphic]);
    if (!draws) {
      await assert.rejects(engine.exportToBuffer(page, 'image/png'), refused, name);
      assert.deepEqual(engine.getState(graphic), { type: 'Error', errorType: 'ImageDecoding' }, name);
      continue;
    }
    const image = decodePng(await engine.exportToBuffer(page, 'image/png'));
    assert.deepEqual(engine.getState(graphic), { type: 'Ready' }, name);
    for (const [x, y] of [[3, 2], [60, 61]]) {
      const halves = y < SIZE / 2 ? [255, 0, 0, 255] : [0, 0, 255, 255];
      const expected = name.startsWith('GIF') ? halves : picture(x, y);
      // JPEG is lossy: near the noise, far from the page's white.
      assertPixel(image.at(x, y), expected, name.startsWith('JPEG') ? 60 : 1, `${name} at (${x}, ${y})`);
    }
  }
});

// Seeded cuts through the last quarter of JPEGs of each coding (Huffman in
// one scan, with a restart marker in every row, progressive; arithmetic,
// also with restarts) draw exactly where libjpeg's strict decode takes the
// cut file, but for the one case the engine takes beyond it: a file of one
// Huffman-coded scan that lacks only its end-of-image marker. A decode
// reduced as it reads gives the full decode's answer. An arithmetic-coded
// file cut in its last row of blocks drew that row from zeros.
test('JPEGs cut at seeded places draw exactly where libjpeg decodes them strictly, reduced or not', async (t) => {
  if (!hasTool('jpegtran') || !hasTool('djpeg')) return t.skip('needs jpegtran and djpeg');
  const base = await encoded(t, 'image/jpeg', smooth);
  const codings = [
    ['Huffman', [], true],
    ['Huffman with restarts', ['-restart', '1'], true],
    ['progressive', ['-progressive'], false],
    ['arithmetic', ['-arithmetic'], false],
    ['arithmetic with restarts', ['-arithmetic', '-restart', '1'], false],
  ];
  const strict = (bytes) => spawnToolSync('djpeg', ['-strict'], { input: bytes, env: toolEnvironment() }).status === 0;
  const random = generator(31);
  for (const [coding, args, takesMissingEnd] of codings) {
    const file = runTool('jpegtran', args, { input: base });
    const cuts = [file.length - 1, file.length - 2, file.length - 3];
    for (let i = 0; i < 8; i++) cuts.push(file.length - 3 - Math.floor(random() * file.length / 4));
    for (const cut of cuts) {
      const bytes = file.subarray(0, cut);
      const draws = strict(bytes) || (takesMissingEnd && cut >= file.length - 2);
      for (const reduce of [false, true]) {
        const name = `${coding}, ${cut} of ${file.length} bytes${reduce ? ', reduced' : ''}`;
        const { engine, page, graphic } = imagePage(t, bytes,
          reduce ? (e) => e.setSettingInt('maxImageSize', SIZE / 2) : undefined);
        await engine.forceLoadResources([graphic]);
        const exported = engine.exportToBuffer(page, 'image/png');
        if (draws) {
          await exported;
          assert.deepEqual(engine.getState(graphic), { type: 'Ready' }, name);
        } else {
          await assert.rejects(exported, refused, name);
          assert.deepEqual(engine.getState(graphic), { type: 'Error', errorType: 'ImageDecoding' }, name);
        }
      }
    }
  }
});
