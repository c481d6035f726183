// JPEGs as the common tools write them, placed as image fills and exported
// as PNG, JPEG, PDF and reduced PNGs, each export against libjpeg's own
// decode of the file: JPEGs that ImageMagick writes and exiftool tags as
// cameras do (every EXIF orientation, with and without a thumbnail of other
// colours in the APP1 segment), with colour profiles over one or several
// APP2 segments, YCCK by Adobe's marker, and segments of every APPn kind
// and comments where readers meet them; and JPEGs and PNGs one pixel wide
// or high.
//
// Test seconds: 13
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { runTool } = require('./run_tool.js');
const { scratchFolder, checkPhotos, libDecode } = require('./photo_checks.js');
const { missingTools, PROFILES, writeGrid } = require('./photo_fixtures.js');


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

