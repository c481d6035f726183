// Scene export speed side by side with a peer: a 1080 x 1080 page with 200
// graphics (rectangles, ellipses and polygons; solid and linear-gradient
// fills; strokes on every other one) exported to PNG through exportToBuffer,
// against @napi-rs/canvas drawing the same shapes and encoding a PNG.
// The peer is not a dependency; install it somewhere and point at it:
//   (cd /tmp/peer && npm install --no-save @napi-rs/canvas)
//   VANTOR_BENCH_PEER=/tmp/peer/node_modules/@napi-rs/canvas node bench/export_bench.js [--runs 20]
'use strict';
const path = require('node:path');
const { createEngine } = require('..');

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 20;
const SIZE = 1080;
const COUNT = 200;
const SHAPES = ['rect', 'ellipse', 'polygon'];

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
    gradient: i % 4 === 1,
    stroke: i % 2 === 0 ? [next(), next(), next()] : null,
  }));
}

function buildEngineScene(engine, shapes) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, SIZE);
  engine.setHeight(page, SIZE);
  engine.appendChild(scene, page);
  for (const s of shapes) {
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape(s.shape));
    const fill = engine.createFill(s.gradient ? 'gradient/linear' : 'color');
    if (!s.gradient) engine.setColorRGBA(fill, 'fill/color/value', ...s.color, 1);
    engine.setFill(graphic, fill);
    engine.setPositionX(graphic, s.x);
    engine.setPositionY(graphic, s.y);
    engine.setWidth(graphic, s.w);
    engine.setHeight(graphic, s.h);
    if (s.stroke) {
      engine.setStrokeEnabled(graphic, true);
      engine.setStrokeColorRGBA(graphic, ...s.stroke, 1);
    }
    engine.appendChild(page, graphic);
  }
  engine.update();
  return page;
}

// The engine's regular polygon: n vertices on the inscribed ellipse, the
// first π/n past the bottom.
function polygonPath(ctx, s, sides = 3) {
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

function drawPeer(createCanvas, shapes) {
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
    if (s.gradient) {
      const gradient = ctx.createLinearGradient(s.x + s.w / 2, s.y, s.x + s.w / 2, s.y + s.h);
      gradient.addColorStop(0, '#ffffff');
      gradient.addColorStop(1, '#000000');
      ctx.fillStyle = gradient;
    } else {
      ctx.fillStyle = css(s.color);
    }
    ctx.fill();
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

async function main() {
  const shapes = shapesOfScene();
  const engine = createEngine('', 'cpu');
  let ours;
  try {
    const page = buildEngineScene(engine, shapes);
    ours = await time('exportToBuffer (PNG)', () => engine.exportToBuffer(page, 'image/png'));
  } finally {
    engine.dispose();
  }
  let peer;
  try {
    peer = require(process.env.VANTOR_BENCH_PEER || '@napi-rs/canvas');
  } catch (error) {
    console.log(`peer not found (${error.message.split('\n')[0]}); see the comment at the top of ${path.basename(__filename)}`);
    return;
  }
  const theirs = await time('@napi-rs/canvas draw + PNG', async () => drawPeer(peer.createCanvas, shapes));
  console.log(`ratio ours / peer: ${(ours / theirs).toFixed(2)}x  (${runs} runs each)`);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
