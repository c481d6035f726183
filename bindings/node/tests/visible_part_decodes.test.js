// An export that shows only a part of a JPEG decodes only that part: the
// thumbnail of a picture larger than its page, which the page shows a part
// of, is the same window of an export of a page that shows all of the
// picture at the same size (which decodes it whole), to the rounding of the
// sampling's positions. Seeded pictures of cjpeg's chroma samplings,
// restart markers and progressive scans, turned by every orientation, at
// every reduced scale and beyond the size limit.
//
// Test seconds: 10
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { withOrientation } = require('./image_files.js');
const { dir } = require('./media_files.js');
const { addGraphic } = require('./blocks_support.js');
const { cpuEngine, settle } = require('./media_engine.js');
const { hasTool } = require('./tools.js');
const { runTool } = require('./run_tool.js');

// Light over the frame, ripples a few pixels wide and a line pattern, so
// that a pixel drawn from the wrong place or the wrong chroma shows.
function ppm(width, height) {
  const head = Buffer.from(`P6\n${width} ${height}\n255\n`, 'latin1');
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0, at = 0; y < height; y++) {
    for (let x = 0; x < width; x++, at += 3) {
      const ripple = 30 * Math.sin(x / 3 + Math.sin(y / 17) * 2) * Math.cos(y / 5);
      const line = (x + 2 * y) % 5 === 0 ? 40 : 0;
      rgb[at] = Math.max(0, Math.min(255, 60 + (150 * x) / width + ripple));
      rgb[at + 1] = Math.max(0, Math.min(255, 90 + (100 * y) / height - ripple + line));
      rgb[at + 2] = Math.max(0, Math.min(255, 170 - line - ripple / 2));
    }
  }
  return Buffer.concat([head, rgb]);
}

// A page of `page` ([width, height]) with the picture of `uri` stretched over
// a graphic of `frame` ([x, y, width, height]), exported as raw pixels.
async function exported(engine, uri, page, frame) {
  const scene = engine.createScene();
  const block = engine.create('page');
  engine.setWidth(block, page[0]);
  engine.setHeight(block, page[1]);
  engine.appendChild(scene, block);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  addGraphic(engine, block, 'rect', frame, fill);
  return settle(engine, engine.exportToBuffer(block, 'application/octet-stream'));
}

test('an export of a part of a JPEG draws what the export of all of it draws there', { skip: !hasTool('cjpeg') && 'cjpeg is not installed' }, async (t) => {
  let seed = 20270102;
  const next = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return Math.floor(seed / 65536) % n; };
  const samplings = ['1x1', '2x2', '2x1', '1x2', '4x1'];
  for (let round = 0; round < 10; round++) {
    const width = 300 + next(1500), height = 200 + next(700);
    const sampling = samplings[next(samplings.length)];
    const options = ['-quality', '90', '-sample', sampling];
    if (next(3) === 0) options.push('-restart', String(1 + next(3)));
    if (next(3) === 0) options.push('-progressive');
    const orientation = 1 + next(8);
    const file = path.join(dir, `visible-part-${round}.jpg`);
    fs.writeFileSync(file, withOrientation(runTool('cjpeg', options, { input: ppm(width, height) }), orientation));
    const [uprightWidth, uprightHeight] = orientation >= 5 ? [height, width] : [width, height];
    // Drawn at a twentieth of the picture to more than its size; a page of
    // 40 to 160 units showing a part of it.
    const scale = 0.05 + next(100) / 90;
    const frame = [Math.max(160, Math.round(uprightWidth * scale)), Math.max(160, Math.round(uprightHeight * scale))];
    const side = 40 + next(120);
    const [dx, dy] = [next(frame[0] - side + 1), next(frame[1] - side + 1)];
    const limit = next(3) === 0 ? Math.round(Math.max(uprightWidth, uprightHeight) * 0.6) : 0;
    const what = `round ${round}: ${width} x ${height} ${options.join(' ')}, orientation ${orientation}, drawn ` +
      `${frame.join(' x ')}, page ${side} at ${dx}, ${dy}${limit ? `, maxImageSize ${limit}` : ''}`;
    const engineFor = () => {
      const engine = cpuEngine(t);
      if (limit) engine.setSettingInt('maxImageSize', limit);
      return engine;
    };
    const part = await exported(engineFor(), `file://${file}`, [side, side], [-dx, -dy, ...frame]);
    const whole = await exported(engineFor(), `file://${file}`, frame, [0, 0, ...frame]);
    assert.equal(part.length, side * side * 4, what);
    let most = 0, sum = 0;
    for (let y = 0; y < side; y++) {
      for (let x = 0; x < side * 4; x++) {
        const d = Math.abs(part[y * side * 4 + x] - whole[((y + dy) * frame[0] + dx) * 4 + x]);
        most = Math.max(most, d);
        sum += d;
      }
    }
    // The part's pixels are the whole decode's there; the sampling's
    // positions, counted from the part's first pixel, round apart on some.
    assert.ok(most <= 1, `${what}: a sample ${most} levels off`);
    assert.ok(sum / part.length <= 0.05, `${what}: mean difference ${(sum / part.length).toFixed(3)}`);
  }
});
