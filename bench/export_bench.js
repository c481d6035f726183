// Scene export speed side by side with a peer: a 1080 x 1080 page with 200
// graphics (rectangles, ellipses and polygons; solid, linear-gradient and
// image fills; strokes on every other one) exported to PNG through
// exportToBuffer, against @napi-rs/canvas drawing the same shapes, the same
// picture covering the image-filled ones, and encoding a PNG.
// The peer is not a dependency; install it somewhere and point at it:
//   (cd /tmp/peer && npm install --no-save @napi-rs/canvas)
//   VANTOR_BENCH_PEER=/tmp/peer/node_modules/@napi-rs/canvas node bench/export_bench.js [--runs 20]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { createEngine } = require('..');

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 20;
const SIZE = 1080;
const COUNT = 200;
const SHAPES = ['rect', 'ellipse', 'polygon'];
const FILLS = ['color', 'gradient', 'color', 'image'];
const PICTURE = 128;

// A fixed pseudo-random sequence, so both sides draw the same scene.
function shapesOfScene() {
  let s = 12345;
  const next = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return (s >>> 8) / 16777216;
  };
  return Array.from({ length: COUNT }, (_, i) => ({
    shape: SHAPES[i % 3],
    x: Math.floor(next() * 900), y: Math.floor(next() * 900),
    w: 40 + Math.floor(next() * 140), h: 40 + Math.floor(next() * 140),
    color: [next(), next(), next()],
    fill: FILLS[i % 4],
    stroke: i % 2 === 0 ? [next(), next(), next()] : null,
  }));
}

// The picture of the image fills: an opaque PICTURE x PICTURE PNG of
// colour ramps.
function picturePng() {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const rows = Buffer.alloc(PICTURE * (PICTURE * 4 + 1));
  for (let y = 0; y < PICTURE; y++) {
    const row = y * (PICTURE * 4 + 1);
    for (let x = 0; x < PICTURE; x++) {
      const at = row + 1 + x * 4;
      rows[at] = (x * 2) & 0xff;
      rows[at + 1] = (y * 2) & 0xff;
      rows[at + 2] = ((x + y) * 3) & 0xff;
      rows[at + 3] = 255;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(PICTURE, 0);
  header.writeUInt32BE(PICTURE, 4);
  header[8] = 8;  // bit depth
  header[9] = 6;  // RGBA
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

function buildEngineScene(engine, shapes, pictureUri) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, SIZE);
  engine.setHeight(page, SIZE);
  engine.appendChild(scene, page);
  for (const s of shapes) {
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape(s.shape));
    const fill = engine.createFill({ color: 'color', gradient: 'gradient/linear', image: 'image' }[s.fill]);
    if (s.fill === 'color') engine.setColorRGBA(fill, 'fill/color/value', ...s.color, 1);
    if (s.fill === 'image') engine.setString(fill, 'fill/image/imageFileURI', pictureUri);
    engine.setFill(graphic, fill);
    engine.setPositionX(graphic, s.x);
    engine.setPositionY(graphic, s.y);
    engine.setWidth(graphic, s.w);
    engine.setHeight(graphic, s.h);
    if (s.stroke) {
      engine.setStrokeEnabled(graphic, true);
      engine.setStrokeWidth(graphic, 4);
      engine.setStrokeColorRGBA(graphic, ...s.stroke, 1);
    }
    engine.appendChild(page, graphic);
  }
  engine.update();
  return page;
}

// The engine's regular polygon (five sides unless set): n vertices on the
// inscribed ellipse, the first π/n past the bottom.
function polygonPath(ctx, s, sides = 5) {
  const cx = s.x + s.w / 2;
  const cy = s.y + s.h / 2;
  ctx.beginPath();
  for (let k = 0; k < sides; k++) {
    const angle = Math.PI / 2 + Math.PI / sides + (2 * Math.PI * k) / sides;
    const px = cx + (s.w / 2) * Math.cos(angle);
    const py = cy + (s.h / 2) * Math.sin(angle);
    if (k === 0) ctx.moveTo(px, py); else ctx.lineTo(px, py);
  }
  ctx.closePath();
}

function drawPeer(createCanvas, shapes, picture) {
  const canvas = createCanvas(SIZE, SIZE);
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, SIZE, SIZE);
  const css = ([r, g, b]) => `rgb(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)})`;
  for (const s of shapes) {
    if (s.shape === 'rect') {
      ctx.beginPath();
      ctx.rect(s.x, s.y, s.w, s.h);
    } else if (s.shape === 'ellipse') {
      ctx.beginPath();
      ctx.ellipse(s.x + s.w / 2, s.y + s.h / 2, s.w / 2, s.h / 2, 0, 0, 2 * Math.PI);
    } else {
      polygonPath(ctx, s);
    }
    if (s.fill === 'image') {
      // The picture covers the shape, centred, cut to its outline.
      const k = Math.max(s.w / picture.width, s.h / picture.height);
      const dw = picture.width * k;
      const dh = picture.height * k;
      ctx.save();
      ctx.clip();
      ctx.drawImage(picture, s.x + (s.w - dw) / 2, s.y + (s.h - dh) / 2, dw, dh);
      ctx.restore();
    } else {
      if (s.fill === 'gradient') {
        const gradient = ctx.createLinearGradient(s.x + s.w / 2, s.y, s.x + s.w / 2, s.y + s.h);
        gradient.addColorStop(0, '#ffffff');
        gradient.addColorStop(1, '#000000');
        ctx.fillStyle = gradient;
      } else {
        ctx.fillStyle = css(s.color);
      }
      ctx.fill();
    }
    if (s.stroke) {
      ctx.lineWidth = 4;
      ctx.strokeStyle = css(s.stroke);
      ctx.stroke();
    }
  }
  return canvas.encodeSync('png');
}

async function time(label, fn) {
  await fn();  // warm-up
  const started = process.hrtime.bigint();
  let bytes = 0;
  for (let i = 0; i < runs; i++) bytes = (await fn()).length;
  const ms = Number(process.hrtime.bigint() - started) / 1e6 / runs;
  console.log(`${label.padEnd(28)} ${ms.toFixed(2).padStart(8)} ms per export  (${bytes} bytes)`);
  return ms;
}

// The export, with frames driven while it waits for the picture to load.
async function exportWhenReady(engine, page) {
  let settled = false;
  const exported = engine.exportToBuffer(page, 'image/png').finally(() => {
    settled = true;
  });
  while (!settled) {
    engine.update();
    await new Promise((resolve) => setImmediate(resolve));
  }
  return exported;
}

async function main() {
  const shapes = shapesOfScene();
  const png = picturePng();
  // Local files load only from below the engine's base path.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'export-bench-'));
  const pictureFile = path.join(dir, 'picture.png');
  fs.writeFileSync(pictureFile, png);
  const engine = createEngine(dir, 'cpu');
  let ours;
  try {
    const page = buildEngineScene(engine, shapes, `file://${pictureFile}`);
    ours = await time('exportToBuffer (PNG)', () => exportWhenReady(engine, page));
  } finally {
    engine.dispose();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  let peer;
  try {
    peer = require(process.env.VANTOR_BENCH_PEER || '@napi-rs/canvas');
  } catch (error) {
    console.log(`peer not found (${error.message.split('\n')[0]}); see the comment at the top of ${path.basename(__filename)}`);
    return;
  }
  const picture = await peer.loadImage(png);
  const theirs = await time('@napi-rs/canvas draw + PNG', async () => drawPeer(peer.createCanvas, shapes, picture));
  console.log(`ratio ours / peer: ${(ours / theirs).toFixed(2)}x  (${runs} runs each)`);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
