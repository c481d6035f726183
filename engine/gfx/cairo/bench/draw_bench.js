// The scene of draw_bench.cpp drawn and encoded with @napi-rs/canvas, for a
// side-by-side comparison. Install the peer first (it is not a dependency):
//   npm install --no-save @napi-rs/canvas
// then run: node engine/gfx/cairo/bench/draw_bench.js
'use strict';
const { createCanvas } = require('@napi-rs/canvas');

// Same sequence as draw_scene.h (32-bit unsigned arithmetic).
function sceneRect(i) {
  let s = (12345 + Math.imul(i, 2654435761)) >>> 0;
  const next = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return (s >>> 8) & 0xffff;
  };
  const r = {};
  r.x = next() % 900;
  r.y = next() % 900;
  r.w = 40 + (next() % 140);
  r.h = 40 + (next() % 140);
  r.radius = 4 + (next() % 24);
  const colour = (alpha) => {
    const rgb = ((next() << 8) & 0xffff00) | (next() & 0xff);
    return `rgba(${(rgb >> 16) & 255},${(rgb >> 8) & 255},${rgb & 255},${alpha})`;
  };
  r.fill = colour(1);
  r.fill2 = colour(1);
  r.stroke = colour(0xc0 / 255);
  r.gradient = i % 2 === 1;
  return r;
}

function drawScene(ctx) {
  ctx.fillStyle = 'white';
  ctx.fillRect(0, 0, 1080, 1080);
  for (let i = 0; i < 200; ++i) {
    const r = sceneRect(i);
    ctx.beginPath();
    ctx.roundRect(r.x, r.y, r.w, r.h, r.radius);
    if (r.gradient) {
      const g = ctx.createLinearGradient(r.x, r.y, r.x + r.w, r.y + r.h);
      g.addColorStop(0, r.fill);
      g.addColorStop(1, r.fill2);
      ctx.fillStyle = g;
    } else {
      ctx.fillStyle = r.fill;
    }
    ctx.fill();
    ctx.lineWidth = 3;
    ctx.strokeStyle = r.stroke;
    ctx.stroke();
  }
}

const canvas = createCanvas(1080, 1080);
const ctx = canvas.getContext('2d');
const rounds = 30;
let draw = 0;
let encode = 0;
for (let i = 0; i < rounds + 3; ++i) {
  const t0 = process.hrtime.bigint();
  drawScene(ctx);
  // Reading one pixel makes the draw finish before the clock stops.
  ctx.getImageData(0, 0, 1, 1);
  const t1 = process.hrtime.bigint();
  canvas.encodeSync('png');
  const t2 = process.hrtime.bigint();
  if (i >= 3) {
    draw += Number(t1 - t0);
    encode += Number(t2 - t1);
  }
}
console.log(`draw ${(draw / rounds / 1e6).toFixed(2)} ms, encode PNG ${(encode / rounds / 1e6).toFixed(2)} ms, ` +
            `total ${((draw + encode) / rounds / 1e6).toFixed(2)} ms`);
