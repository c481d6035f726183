// Text layout and drawing speed side by side with a peer: a 1080 x 1080 page
// with 20 text blocks of 1 to 3 lines in mixed styles (sans and serif,
// regular and bold, 17 to 35 px, one word of each block in another colour
// and 6 px larger; no line wraps) exported to PNG through exportToBuffer, against
// @napi-rs/canvas drawing the same strings with fillText in the same fonts
// and encoding a PNG. "layout + draw + PNG" changes every block's width a
// little first, so that each export lays all texts out anew; "draw + PNG"
// exports the unchanged page, whose texts come from the shape cache.
// The peer draws each face from its own file under the face's family name
// (regular and bold apart), as the engine does.
// The peer is not a dependency; install it outside the checkout and point at
// the folder that holds it (as for bench/export_bench.js):
//   (mkdir -p /tmp/peer && cd /tmp/peer && npm install --no-save @napi-rs/canvas)
//   VANTOR_BENCH_PEERS=/tmp/peer/node_modules node bench/text_bench.js [--runs 20] [--save /tmp/pictures]
// --save writes both pages as PNG files there, for checking by eye that
// both draw the same picture.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { createEngine } = require('..');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const runs = Number(option('--runs', '20'));
const saveDir = option('--save', '');
const SIZE = 1080;
const COUNT = 20;
const DEJAVU = '/usr/share/fonts/truetype/dejavu';
// DejaVu's ascent and descent per em (both faces).
const ASCENT = 1901 / 2048;
const DESCENT = 483 / 2048;
const FACES = [
  { name: 'DejaVu Sans', regular: `${DEJAVU}/DejaVuSans.ttf`, bold: `${DEJAVU}/DejaVuSans-Bold.ttf` },
  { name: 'DejaVu Serif', regular: `${DEJAVU}/DejaVuSerif.ttf`, bold: `${DEJAVU}/DejaVuSerif-Bold.ttf` },
];
const WORDS = ('design engine renders every page with crisp text in many styles quickly while layout ' +
  'breaks lines at word boundaries and keeps glyphs on subpixel positions').split(' ');

// A fixed pseudo-random sequence, so both sides draw the same page.
function blocksOfPage() {
  let s = 4242;
  const next = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return (s >>> 8) / 16777216;
  };
  return Array.from({ length: COUNT }, (_, i) => {
    const lines = 1 + (i % 3);
    const size = [28, 22, 17][lines - 1] + Math.floor(next() * 8);
    const words = [];
    for (let l = 0; l < lines; l++) {
      const line = [];
      for (let w = 0; w < 2 + Math.floor(next() * 3); w++) line.push(WORDS[Math.floor(next() * WORDS.length)]);
      words.push(line.join(' '));
    }
    const column = i % 2;
    const row = Math.floor(i / 2);
    return {
      lines: words,  // one paragraph per line, so both sides break them alike
      face: FACES[i % 2 === 0 ? 0 : 1],
      bold: i % 4 >= 2,
      size,
      accentSize: size + 6,
      color: [next() * 0.5, next() * 0.5, next() * 0.5],
      accent: [0.8, 0.1 + next() * 0.3, 0.1],
      x: 20 + column * 530, y: 10 + row * 106, w: 510,
    };
  });
}

const typeface = (face) => ({
  name: face.name,
  fonts: [
    { uri: `file://${face.regular}`, subFamily: 'Book', weight: 'normal', style: 'normal' },
    { uri: `file://${face.bold}`, subFamily: 'Bold', weight: 'bold', style: 'normal' },
  ],
});
const color = ([r, g, b]) => ({ colorSpace: 0, components: { x: r, y: g, z: b, w: 1 }, spotColorName: '', tint: 1,
  externalReference: '' });

async function buildEngineScene(engine, blocks) {
  engine.setSettingString('web/localFileDirectories', DEJAVU);
  const scene = engine.createScene();
  engine.setFontSizeUnit(scene, 'Pixel');
  const page = engine.create('page');
  engine.setWidth(page, SIZE);
  engine.setHeight(page, SIZE);
  engine.appendChild(scene, page);
  const texts = [];
  for (const b of blocks) {
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.setPositionX(text, b.x);
    engine.setPositionY(text, b.y);
    engine.setWidth(text, b.w);
    engine.setHeightMode(text, 'Auto');
    engine.replaceText(text, b.lines.join('\n'));
    engine.setFont(text, `file://${b.bold ? b.face.bold : b.face.regular}`, typeface(b.face));
    engine.setTextFontSize(text, b.size);
    engine.setTextColor(text, color(b.color));
    // The first word of the block in the accent colour and size.
    const first = b.lines[0].indexOf(' ');
    engine.setTextColor(text, color(b.accent), 0, first);
    engine.setTextFontSize(text, b.accentSize, 0, first);
    texts.push(text);
  }
  // Fonts load from files on the first updates.
  for (let i = 0; i < 20; i++) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  return { page, texts };
}

function drawPeer(peer, blocks) {
  const canvas = peer.createCanvas(SIZE, SIZE);
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, SIZE, SIZE);
  const css = ([r, g, b]) => `rgb(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)})`;
  ctx.textBaseline = 'alphabetic';
  for (const b of blocks) {
    const font = (size) => `${b.bold ? 'bold ' : ''}${size}px "${b.face.name}"`;
    let y = b.y;
    b.lines.forEach((line, l) => {
      // Lines as the engine sets them: each one the face's ascent and
      // descent high, the baseline an ascent below the line's top.
      const sizeOf = (line) => (line === 0 ? b.accentSize : b.size);
      y += (l === 0 ? 0 : DESCENT * sizeOf(l - 1)) + ASCENT * sizeOf(l);
      let x = b.x;
      if (l === 0) {
        const first = line.slice(0, line.indexOf(' '));
        ctx.font = font(b.accentSize);
        ctx.fillStyle = css(b.accent);
        ctx.fillText(first, x, y);
        x += ctx.measureText(first).width;
        line = line.slice(first.length);
      }
      ctx.font = font(b.size);
      ctx.fillStyle = css(b.color);
      ctx.fillText(line, x, y);
    });
  }
  return canvas.encodeSync('png');
}

async function time(label, fn) {
  await fn(-1);  // warm-up
  const started = process.hrtime.bigint();
  let bytes = 0;
  for (let i = 0; i < runs; i++) bytes = (await fn(i)).length;
  const ms = Number(process.hrtime.bigint() - started) / 1e6 / runs;
  console.log(`${label.padEnd(36)} ${ms.toFixed(2).padStart(8)} ms per page  (${bytes} bytes)`);
  return ms;
}

async function main() {
  const blocks = blocksOfPage();
  const engine = createEngine('', 'cpu');
  if (saveDir) fs.mkdirSync(saveDir, { recursive: true });
  let relaid;
  try {
    const { page, texts } = await buildEngineScene(engine, blocks);
    relaid = await time('ours: layout + draw + PNG', (i) => {
      // A width never used before: every block is laid out again.
      texts.forEach((text, k) => engine.setWidth(text, blocks[k].w + (i + 2) * 0.001));
      engine.update();
      return engine.exportToBuffer(page, 'image/png');
    });
    await time('ours: draw + PNG (shape cache)', () => engine.exportToBuffer(page, 'image/png'));
    if (saveDir) fs.writeFileSync(path.join(saveDir, 'text.ours.png'), await engine.exportToBuffer(page, 'image/png'));
  } finally {
    engine.dispose();
  }
  let peer;
  try {
    const root = process.env.VANTOR_BENCH_PEERS;
    peer = require(root ? path.join(root, '@napi-rs/canvas') : '@napi-rs/canvas');
  } catch (error) {
    console.log(`peer not found (${error.message.split('\n')[0]}); see the comment at the top of ${path.basename(__filename)}`);
    return;
  }
  for (const face of FACES) {
    // Under the family names the files carry, so that bold is bold.
    peer.GlobalFonts.registerFromPath(face.regular);
    peer.GlobalFonts.registerFromPath(face.bold);
  }
  const theirs = await time('@napi-rs/canvas fillText + PNG', async () => drawPeer(peer, blocks));
  if (saveDir) fs.writeFileSync(path.join(saveDir, 'text.napi_rs_canvas.png'), drawPeer(peer, blocks));
  console.log(`ratio ours / peer: ${(relaid / theirs).toFixed(2)}x  (${runs} runs each)`);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
