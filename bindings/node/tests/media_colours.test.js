// H.265 videos draw in the colours their parameter sets declare: with the
// 'colr' box gone or naming other colours, a picture in BT.709 or in full
// range shows its own colour, where the convention for a small picture
// (BT.601 in limited range) would shift it; a stream that declares no
// colours, or leaves some unspecified, keeps the convention for those.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pixelView } = require('./image_files.js');
const { cpuEngine, fileURI, settle, videoPage } = require('./media_engine.js');
const { hevcColourVideo } = require('./media_files.js');

// A colour whose YUV values differ much between BT.601 and BT.709 and
// between limited and full range.
const RGB = [200, 40, 90];

const cases = [
  { name: 'BT.709 in limited range, no colr', colorimetry: '2:3:5:1' },
  { name: 'BT.709 in full range, no colr', colorimetry: '1:3:5:1' },
  { name: 'BT.601 in full range, no colr', colorimetry: '1:4:16:4' },
  { name: 'BT.709 in full range, a colr of BT.601 in limited range', colorimetry: '1:3:5:1', colr: [6, 6, 6, false] },
  // x265 told the colours are unspecified: the picture, in BT.601 and
  // limited range, is drawn by the convention.
  { name: 'unspecified colours in the stream', colorimetry: '2:4:16:4',
    x265: 'colorprim=unknown:transfer=unknown:colormatrix=unknown:range=limited' },
  // Only the primaries given: the matrix is the convention's.
  { name: 'BT.709 primaries alone', colorimetry: '2:4:16:4',
    x265: 'colorprim=bt709:transfer=unknown:colormatrix=unknown:range=limited' },
];

test('an H.265 video draws in the colours of its parameter sets', async (t) => {
  const engine = cpuEngine(t);
  for (const [i, c] of cases.entries()) {
    await t.test(c.name, async () => {
      const file = hevcColourVideo(`hevc-colour-${i}`, RGB, c.colorimetry, { x265: c.x265, colr: c.colr });
      const { page, fill } = videoPage(engine, fileURI(file));
      await settle(engine, engine.forceLoadAVResource(fill));
      const raw = await settle(engine, engine.exportToBuffer(page, 'application/octet-stream'));
      const [r, g, b] = pixelView(64, 64, raw).at(32, 32);
      for (const [k, channel] of [r, g, b].entries()) {
        assert.ok(Math.abs(channel - RGB[k]) <= 5, `[${r}, ${g}, ${b}] against [${RGB}]`);
      }
    });
  }
});
