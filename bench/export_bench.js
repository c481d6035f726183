// Export speed side by side with peers drawing the same content, in one
// process: @napi-rs/canvas (Skia) and node-canvas (Cairo), and for SVG
// images resvg-js. Rows:
//   png-shapes    a 1080 x 1080 page of 200 graphics (rectangles, ellipses and
//                 polygons; solid, linear-gradient and image fills; strokes on
//                 every other one) to PNG
//   png-text      the same page with 20 text blocks over it (sans and serif,
//                 regular and bold, 1 to 3 lines, the first word of each in
//                 another colour and size) to PNG
//   png-sharp     the PNG encoders alone on the same pixels: our PNG export
//                 of the shapes page, our raw export of it, and that raw
//                 export with sharp (libvips) encoding its pixels as PNG with
//                 its default settings; the encoders' times are each
//                 contestant's median less the raw export's
//   png-levels    our PNG export of the shapes page at compression levels 0,
//                 1, 5 (the default) and 9: time and bytes
//   raw-shapes    the shapes page as raw RGBA (the peers: their pixels as
//                 they store them, canvas.data() and toBuffer('raw'))
//   raw-text      the text page as raw RGBA
//   raw-4320      the text page drawn at 4320 x 4320 as raw RGBA
//   webp-shapes   the shapes page as lossless WebP
//   webp-text     the text page as lossless WebP
//   pdf-fast      20 pages of 50 graphics (half of them linear-gradient
//                 fills) and 20 text blocks each, as one PDF with
//                 exportPdfWithHighCompatibility: false (time and bytes)
//   pdf-compat    the same with high compatibility on (the default)
//   pdf-inks      the pdf-fast document with its solid fills in CMYK and
//                 exportPdfWithDeviceCMYK (the inks' rewrite of the
//                 finished PDF) against the same in RGB (ours against ours)
//   pdf-gradients the pdf-compat document with diagonal linear and radial
//                 gradients in place of the vertical ones (high compatibility
//                 draws both as pictures)
//   pdf-inks-light 20 light vector pages (10 solid graphics and 2 text
//                 blocks each) in CMYK with exportPdfWithDeviceCMYK, against
//                 the same in RGB and the peers drawing them
//   pdf-underlayer  an A4 page (2480 x 3508 px at 300 DPI) of 30 graphics in
//                 CMYK as a PDF with exportPdfWithDeviceCMYK and the
//                 underlayer, against the same without it (ours against ours)
//   pdf-underlayer-a6  the same for a scene of 50 A6 pages (1240 x 1748 px)
//                 of 30 graphics each
//   pdf-underlayer-30, -1000, -6000  the A4 page with 30, 1,000 and 6,000
//                 overlapping graphics (solid fills, a stroke on every other
//                 one), as for pdf-underlayer: the underlayer's cost as the
//                 page's content grows
//   pdf-underlayer-text-5, -20, -80  an A4 menu page of 5, 20 and 80 text
//                 paragraphs (1 to 3 lines each, in two columns), the same
//   png-dashes    the shapes page with a stroke 4 wide on every graphic,
//                 dashed ('Dashed'), to PNG, against the same page with its
//                 strokes solid (ours against ours; and the baseline build's
//                 dashed page, where named)
//   pdf-dashes    the same to PDF
//   page-of-50    page 1 of a 50-page scene to PNG against the same page in
//                 a scene of its own, and the peers drawing that page
//   page-of-50-shapes  the same with 50 graphics a page and no texts
//   template      a render server's request: load a saved template (the
//                 shapes page with 5 text blocks), set its 5 texts, export
//                 PNG; the peers draw the same page from scratch
//   first-update  the first update() of a freshly built shapes page against
//                 a PNG export of it (ours against ours, a new engine each
//                 round)
//   svg-opacity   a 1080 x 1080 SVG image of 600 paths (linear-gradient
//                 fills, strokes, each with an opacity of its own) as the
//                 fill of a page-sized graphic, to PNG; the peer: resvg-js
//                 rendering the same document (parsed once) to PNG
//   svg-plain     the same document without the opacities
//   svg-plain-250, -800, -2000, -4000  svg-plain with that many paths, to
//                 show how the cost grows with the document against the peer
// Every row runs its contestants in rounds after a warm-up, each round
// starting with the next contestant, and prints the medians, each peer's
// ratio (ours / peer) and the bytes.
// The peers are not dependencies; install them outside the checkout and
// point at them (node-canvas builds against Cairo and Pango: Debian's
// libpango1.0-dev and libgif-dev):
//   (mkdir -p /tmp/peer && cd /tmp/peer && npm install --no-save @napi-rs/canvas canvas sharp @resvg/resvg-js)
//   VANTOR_BENCH_PEERS=/tmp/peer/node_modules taskset -c 3 node bench/export_bench.js \
//     [--runs 15] [--rows png-text,pdf-fast] [--save /tmp/pictures]
// VANTOR_BENCH_BASELINE=/path/to/vantor.node adds another build of the
// module to the svg rows, raced in the same run (before and after a change).
// --save writes each contestant's output of each row there, for checking by
// eye that all draw the same picture. A peer's rows run only when it is
// installed; sharp runs with one thread of its own (sharp.concurrency(1)).
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { createEngine } = require('..');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const runs = Number(option('--runs', '15'));
const rowsWanted = option('--rows', '');
const saveDir = option('--save', '');

const SIZE = 1080;
const SHAPES = ['rect', 'ellipse', 'polygon'];
const FILLS = ['color', 'gradient', 'color', 'image'];
// The PDF pages: half of their fills gradients, which high compatibility
// turns into pictures.
const DOCUMENT_FILLS = ['gradient', 'color', 'gradient', 'image'];
// The same with gradients along no axis of the page.
const TURNED_GRADIENT_FILLS = ['diagonal', 'color', 'radial', 'image'];
const PICTURE = 128;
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

// A fixed pseudo-random sequence, so that every side draws the same scene.
function sequence(seed) {
  let s = seed;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return (s >>> 8) / 16777216;
  };
}

function shapesOfPage(count, seed = 12345, fills = FILLS) {
  const next = sequence(seed);
  return Array.from({ length: count }, (_, i) => ({
    shape: SHAPES[i % 3],
    x: Math.floor(next() * 900), y: Math.floor(next() * 900),
    w: 40 + Math.floor(next() * 140), h: 40 + Math.floor(next() * 140),
    color: [next(), next(), next()],
    fill: fills[i % fills.length],
    stroke: i % 2 === 0 ? [next(), next(), next()] : null,
  }));
}

// Text blocks in two columns of ten; one paragraph per line, so that every
// side breaks them alike.
function textsOfPage(count, seed = 4242) {
  const next = sequence(seed);
  return Array.from({ length: count }, (_, i) => {
    const lines = 1 + (i % 3);
    const size = [28, 22, 17][lines - 1] + Math.floor(next() * 8);
    const words = [];
    for (let l = 0; l < lines; l++) {
      const line = [];
      for (let w = 0; w < 2 + Math.floor(next() * 3); w++) line.push(WORDS[Math.floor(next() * WORDS.length)]);
      words.push(line.join(' '));
    }
    return {
      lines: words,
      face: FACES[i % 2],
      bold: i % 4 >= 2,
      size,
      accentSize: size + 6,
      color: [next() * 0.5, next() * 0.5, next() * 0.5],
      accent: [0.8, 0.1 + next() * 0.3, 0.1],
      x: 20 + (i % 2) * 530, y: 10 + Math.floor(i / 2) * 106, w: 510,
    };
  });
}

// An opaque PICTURE x PICTURE PNG of colour ramps, for the image fills.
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

// ---- Ours ----

const typeface = (face) => ({
  name: face.name,
  fonts: [
    { uri: `file://${face.regular}`, subFamily: 'Book', weight: 'normal', style: 'normal' },
    { uri: `file://${face.bold}`, subFamily: 'Bold', weight: 'bold', style: 'normal' },
  ],
});
const textColor = ([r, g, b]) => ({ colorSpace: 0, components: { x: r, y: g, z: b, w: 1 }, spotColorName: '', tint: 1,
  externalReference: '' });

// The CMYK colour that converts to `rgb`.
function cmykOf([r, g, b]) {
  const k = 1 - Math.max(r, g, b);
  const ink = (v) => (k < 1 ? (1 - v - k) / (1 - k) : 0);
  return { colorSpace: 1, components: { x: ink(r), y: ink(g), z: ink(b), w: k }, tint: 1 };
}

function addGraphics(engine, page, shapes, pictureUri, cmyk = false) {
  for (const s of shapes) {
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape(s.shape));
    const fill = engine.createFill({ color: 'color', gradient: 'gradient/linear', diagonal: 'gradient/linear',
      radial: 'gradient/radial', image: 'image' }[s.fill]);
    if (s.fill === 'diagonal') {
      for (const [key, value] of [['startPointX', 0], ['startPointY', 0], ['endPointX', 1], ['endPointY', 1]]) {
        engine.setFloat(fill, `fill/gradient/linear/${key}`, value);
      }
    }
    if (s.fill === 'radial') {
      for (const [key, value] of [['centerPointX', 0.5], ['centerPointY', 0.5], ['radius', 0.5]]) {
        engine.setFloat(fill, `fill/gradient/radial/${key}`, value);
      }
    }
    if (s.fill === 'color' && cmyk) engine.setColor(fill, 'fill/color/value', cmykOf(s.color));
    if (s.fill === 'color' && !cmyk) engine.setColorRGBA(fill, 'fill/color/value', ...s.color, 1);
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
}

// A text block of one style holding `content`.
function addText(engine, page, b, content) {
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.setPositionX(text, b.x);
  engine.setPositionY(text, b.y);
  engine.setWidth(text, b.w);
  engine.setHeightMode(text, 'Auto');
  engine.replaceText(text, content);
  engine.setFont(text, `file://${b.bold ? b.face.bold : b.face.regular}`, typeface(b.face));
  engine.setTextFontSize(text, b.size);
  engine.setTextColor(text, textColor(b.color));
  return text;
}

function addTexts(engine, page, texts) {
  for (const b of texts) {
    const text = addText(engine, page, b, b.lines.join('\n'));
    // The first word in the accent colour and size.
    const first = b.lines[0].indexOf(' ');
    engine.setTextColor(text, textColor(b.accent), 0, first);
    engine.setTextFontSize(text, b.accentSize, 0, first);
  }
}

// An engine with a scene of `pages` pages, each made by `fill(engine, page, index)`.
function engineWithPages(dir, pages, fill, create = createEngine) {
  const engine = create(dir, 'cpu');
  engine.setSettingString('web/localFileDirectories', DEJAVU);
  const scene = engine.createScene();
  engine.setFontSizeUnit(scene, 'Pixel');
  const made = [];
  for (let i = 0; i < pages; i++) {
    const page = engine.create('page');
    engine.setWidth(page, SIZE);
    engine.setHeight(page, SIZE);
    engine.appendChild(scene, page);
    fill(engine, page, i);
    made.push(page);
  }
  engine.update();
  return { engine, scene, pages: made };
}

// The export, with frames driven while it waits for pictures and fonts.
async function exportWhenReady(engine, block, mime, options) {
  let settled = false;
  const exported = engine.exportToBuffer(block, mime, options).finally(() => {
    settled = true;
  });
  while (!settled) {
    engine.update();
    await new Promise((resolve) => setImmediate(resolve));
  }
  return exported;
}

// ---- The peers ----

function polygonPath(ctx, s, sides = 5) {
  // The engine's regular polygon: the vertices on the inscribed ellipse, the
  // first π/n past the bottom.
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

const css = ([r, g, b]) => `rgb(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)})`;

function drawShapes(ctx, shapes, picture) {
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
      if (s.fill === 'gradient' || s.fill === 'diagonal' || s.fill === 'radial') {
        const radius = Math.min(s.w, s.h) / 2;
        const gradient = s.fill === 'gradient' ? ctx.createLinearGradient(s.x + s.w / 2, s.y, s.x + s.w / 2, s.y + s.h)
          : s.fill === 'diagonal' ? ctx.createLinearGradient(s.x, s.y, s.x + s.w, s.y + s.h)
            : ctx.createRadialGradient(s.x + s.w / 2, s.y + s.h / 2, 0, s.x + s.w / 2, s.y + s.h / 2, radius);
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
}

function drawTexts(ctx, texts) {
  ctx.textBaseline = 'alphabetic';
  for (const b of texts) {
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
}

function drawPage(ctx, page, picture) {
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, SIZE, SIZE);
  drawShapes(ctx, page.shapes, picture);
  drawTexts(ctx, page.texts);
}

// One peer: its module and how it makes each kind of output.
function napiPeer(module) {
  for (const face of FACES) {
    // The fonts under their own family names, so that bold is bold.
    module.GlobalFonts.registerFromPath(face.regular);
    module.GlobalFonts.registerFromPath(face.bold);
  }
  const raster = (page, picture, scale) => {
    const canvas = module.createCanvas(SIZE * scale, SIZE * scale);
    const ctx = canvas.getContext('2d');
    ctx.scale(scale, scale);
    drawPage(ctx, page, picture);
    return canvas;
  };
  return {
    name: '@napi-rs/canvas',
    loadImage: module.loadImage,
    png: (page, picture) => raster(page, picture, 1).encodeSync('png'),
    raw: (page, picture, scale) => raster(page, picture, scale).data(),
    webp: (page, picture) => raster(page, picture, 1).encodeSync('webp', 100),
    pdf: (pages, picture, points) => {
      const document = new module.PDFDocument();
      for (const page of pages) {
        const ctx = document.beginPage(points, points);
        ctx.scale(points / SIZE, points / SIZE);
        drawPage(ctx, page, picture);
        document.endPage();
      }
      return document.close();
    },
  };
}

function nodeCanvasPeer(module) {
  for (const face of FACES) {
    module.registerFont(face.regular, { family: face.name });
    module.registerFont(face.bold, { family: face.name, weight: 'bold' });
  }
  const raster = (page, picture, scale) => {
    const canvas = module.createCanvas(SIZE * scale, SIZE * scale);
    const ctx = canvas.getContext('2d');
    ctx.scale(scale, scale);
    drawPage(ctx, page, picture);
    return canvas;
  };
  return {
    name: 'node-canvas',
    loadImage: module.loadImage,
    png: (page, picture) => raster(page, picture, 1).toBuffer('image/png'),
    raw: (page, picture, scale) => raster(page, picture, scale).toBuffer('raw'),
    pdf: (pages, picture, points) => {
      const canvas = module.createCanvas(points, points, 'pdf');
      const ctx = canvas.getContext('2d');
      pages.forEach((page, i) => {
        if (i > 0) ctx.addPage(points, points);
        ctx.save();
        ctx.scale(points / SIZE, points / SIZE);
        drawPage(ctx, page, picture);
        ctx.restore();
      });
      return canvas.toBuffer();
    },
  };
}

function loadPeers() {
  const root = process.env.VANTOR_BENCH_PEERS;
  const from = (name) => require(root ? path.join(root, name) : name);
  const peers = [];
  for (const [name, make] of [['@napi-rs/canvas', napiPeer], ['canvas', nodeCanvasPeer]]) {
    try {
      peers.push(make(from(name)));
    } catch (error) {
      console.log(`${name} not found (${error.message.split('\n')[0]}); see the comment at the top of ` +
        `${path.basename(__filename)}`);
    }
  }
  return peers;
}

function loadSharp() {
  const root = process.env.VANTOR_BENCH_PEERS;
  try {
    const sharp = require(root ? path.join(root, 'sharp') : 'sharp');
    sharp.concurrency(1);
    return sharp;
  } catch (error) {
    console.log(`sharp not found (${error.message.split('\n')[0]}); see the comment at the top of ` +
      `${path.basename(__filename)}`);
    return null;
  }
}

// Our PNG export, our raw export and the raw export encoded by sharp: the
// encoders' times are the medians less the raw export's.
async function pngSharpRow(built, sharp) {
  const raw = () => exportWhenReady(built.engine, built.pages[0], 'application/octet-stream');
  const sharpPng = async () => sharp(await raw().then((b) => Buffer.from(b.buffer, b.byteOffset, b.length)), { raw: { width: SIZE, height: SIZE, channels: 4 } })
    .png().toBuffer();
  const result = await race('png-sharp', [
    { name: 'ours', ext: 'png', run: () => exportWhenReady(built.engine, built.pages[0], 'image/png') },
    { name: 'raw', ext: 'rgba', run: raw },
    { name: 'raw + sharp', ext: 'png', run: sharpPng },
  ]);
  const ours = result.medians[0] - result.medians[1];
  const theirs = result.medians[2] - result.medians[1];
  console.log(`${''.padEnd(12)} encoding alone: ours ${ours.toFixed(2)} ms ${(result.bytes[0] / 1024).toFixed(1)} KB  |  ` +
    `sharp ${theirs.toFixed(2)} ms ${(result.bytes[2] / 1024).toFixed(1)} KB  ${(ours / theirs).toFixed(2)}x time, ` +
    `${(result.bytes[0] / result.bytes[2]).toFixed(2)}x bytes`);
}

// ---- Measuring ----

// The template request: the saved shapes page with 5 texts loaded into a
// long-lived engine, its texts set, the page exported; the peers draw the
// page with those texts from scratch.
async function templateRow(dir, pictureUri, peers, pictures) {
  const texts = textsOfPage(5, 515).map((b) => ({ ...b, accent: b.color, accentSize: b.size }));
  const page = { shapes: shapesOfPage(200), texts };
  const maker = engineWithPages(dir, 1, (e, p) => {
    addGraphics(e, p, page.shapes, pictureUri);
    // One style each (the accent is the body's), set by the request.
    for (const b of texts) addText(e, p, b, 'Placeholder');
  });
  const template = await maker.engine.saveSceneToString(maker.scene);
  maker.engine.dispose();
  const engine = createEngine(dir, 'cpu');
  engine.setSettingString('web/localFileDirectories', DEJAVU);
  const request = async () => {
    const scene = await engine.loadSceneFromString(template);
    const target = engine.getChildren(scene).find((b) => engine.getType(b) === '//velmar.qor/page');
    // The texts in the order they were made.
    const blocks = engine.getChildren(target).filter((b) => engine.getType(b) === '//velmar.qor/text');
    blocks.forEach((text, i) => engine.replaceText(text, texts[i].lines.join('\n')));
    return exportWhenReady(engine, target, 'image/png');
  };
  const contestants = [{ name: 'ours', ext: 'png', run: request }];
  peers.forEach((peer, i) => contestants.push({ name: peer.name, ext: 'png', run: async () => peer.png(page, pictures[i]) }));
  try {
    await race('template', contestants);
  } finally {
    engine.dispose();
  }
}

// The first update() of a freshly built shapes page, a new engine each
// round, against a PNG export of that page once its pictures are in (the
// second export of the engine): medians over the rounds and their ratio.
async function firstUpdateRow(dir, pictureUri) {
  const shapes = shapesOfPage(200);
  const updates = [];
  const exports = [];
  for (let r = 0; r <= runs; r++) {
    const engine = createEngine(dir, 'cpu');
    try {
      const scene = engine.createScene();
      const page = engine.create('page');
      engine.setWidth(page, SIZE);
      engine.setHeight(page, SIZE);
      engine.appendChild(scene, page);
      addGraphics(engine, page, shapes, pictureUri);
      const started = process.hrtime.bigint();
      engine.update();
      const updated = process.hrtime.bigint();
      await exportWhenReady(engine, page, 'image/png');
      const exportStarted = process.hrtime.bigint();
      await exportWhenReady(engine, page, 'image/png');
      const exported = process.hrtime.bigint();
      // The first round warms up.
      if (r === 0) continue;
      updates.push(Number(updated - started) / 1e6);
      exports.push(Number(exported - exportStarted) / 1e6);
    } finally {
      engine.dispose();
    }
  }
  const update = median(updates);
  const png = median(exports);
  console.log(`${'first-update'.padEnd(12)} first update ${update.toFixed(2)} ms [${Math.min(...updates).toFixed(2)}-` +
    `${Math.max(...updates).toFixed(2)}]  |  PNG export ${png.toFixed(2)} ms  ${(update / png).toFixed(3)}x`);
}

// An SVG document of `count` closed paths over `size` x `size`, each with
// a linear gradient of its own, a stroke and, with `opacity`, an opacity.
function svgDocument(count, size, opacity, seed = 2468) {
  const random = sequence(seed);
  const hex = () => `#${Math.floor(random() * 0xffffff).toString(16).padStart(6, '0')}`;
  const gradients = [];
  const paths = [];
  for (let i = 0; i < count; i++) {
    gradients.push(`<linearGradient id="g${i}" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="${hex()}"/>` +
      `<stop offset="1" stop-color="${hex()}"/></linearGradient>`);
    const cx = random() * size;
    const cy = random() * size;
    const radius = 10 + random() * 60;
    const corners = 3 + Math.floor(random() * 5);
    const points = Array.from({ length: corners }, (_, k) => {
      const angle = (k / corners) * 2 * Math.PI + random() * 0.5;
      const r = radius * (0.5 + random() * 0.5);
      return `${(cx + r * Math.cos(angle)).toFixed(2)} ${(cy + r * Math.sin(angle)).toFixed(2)}`;
    });
    const alpha = (0.3 + random() * 0.6).toFixed(2);
    paths.push(`<path d="M ${points.join(' L ')} Z" fill="url(#g${i})" stroke="${hex()}" ` +
      `stroke-width="${(1 + random() * 5).toFixed(1)}"${opacity ? ` opacity="${alpha}"` : ''}/>`);
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}">` +
    `<defs>${gradients.join('')}</defs>${paths.join('')}</svg>`;
}

function loadResvg() {
  const root = process.env.VANTOR_BENCH_PEERS;
  try {
    return require(root ? path.join(root, '@resvg/resvg-js') : '@resvg/resvg-js');
  } catch (error) {
    console.log(`@resvg/resvg-js not found (${error.message.split('\n')[0]}); see the comment at the top of ` +
      `${path.basename(__filename)}`);
    return null;
  }
}

// Another build of the module (VANTOR_BENCH_BASELINE names its
// vantor.node), to race against this one in the same run.
function loadBaseline() {
  const file = process.env.VANTOR_BENCH_BASELINE;
  if (!file) return null;
  const loaded = { exports: {} };
  process.dlopen(loaded, path.resolve(file), os.constants.dlopen.RTLD_NOW);
  return loaded.exports;
}

// The SVG document, with and without opacities, as the image fill of a
// page-sized graphic on a white page to PNG, against resvg-js drawing it
// over white to PNG (and the baseline build drawing it, where named).
async function svgRows(bench) {
  const { dir, made, wanted } = bench;
  const rows = [['svg-opacity', true, 600], ['svg-plain', false, 600],
    ...[250, 800, 2000, 4000].map((count) => [`svg-plain-${count}`, false, count])].filter(([row]) => wanted(row));
  if (rows.length === 0) return;
  const resvg = loadResvg();
  const baseline = loadBaseline();
  for (const [row, opacity, count] of rows) {
    const text = svgDocument(count, SIZE, opacity);
    const file = path.join(dir, `${row}.svg`);
    fs.writeFileSync(file, text);
    const pictured = (e, p) => {
      const graphic = e.create('graphic');
      e.setShape(graphic, e.createShape('rect'));
      const fill = e.createFill('image');
      e.setString(fill, 'fill/image/imageFileURI', `file://${file}`);
      e.setFill(graphic, fill);
      e.setWidth(graphic, SIZE);
      e.setHeight(graphic, SIZE);
      e.appendChild(p, graphic);
    };
    const built = made(engineWithPages(dir, 1, pictured));
    const contestants = [{ name: 'ours', ext: 'png', run: () => exportWhenReady(built.engine, built.pages[0], 'image/png') }];
    if (baseline) {
      const before = made(engineWithPages(dir, 1, pictured, baseline.createEngine));
      contestants.push({ name: 'baseline', ext: 'png', run: () => exportWhenReady(before.engine, before.pages[0], 'image/png') });
    }
    if (resvg) {
      const document = new resvg.Resvg(text, { background: '#ffffff', fitTo: { mode: 'width', value: SIZE } });
      contestants.push({ name: 'resvg-js', ext: 'png', run: async () => document.render().asPng() });
    }
    await race(row, contestants);
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Runs every contestant once to warm up, then `runs` rounds with each
// contestant once a round; prints the medians and ratios to the first.
// Each round starts one contestant later than the last, so that each takes
// every place in a round as often as the others: a run's place moves its
// time (one module raced against itself ran 1-4 % faster in second place).
async function race(row, contestants) {
  const times = contestants.map(() => []);
  const bytes = [];
  for (const [i, c] of contestants.entries()) {
    const output = await c.run();
    bytes[i] = output.length;
    if (saveDir) fs.writeFileSync(path.join(saveDir, `${row}.${c.name.replace(/[^a-z0-9]+/gi, '_')}.${c.ext}`), output);
  }
  for (let r = 0; r < runs; r++) {
    for (let k = 0; k < contestants.length; k++) {
      const i = (r + k) % contestants.length;
      const started = process.hrtime.bigint();
      await contestants[i].run();
      times[i].push(Number(process.hrtime.bigint() - started) / 1e6);
    }
  }
  const ours = median(times[0]);
  const cells = contestants.map((c, i) => {
    const ms = median(times[i]);
    const ratio = i === 0 ? '' : `  ${(ours / ms).toFixed(2)}x`;
    return `${c.name} ${ms.toFixed(2)} ms ${(bytes[i] / 1024).toFixed(1)} KB${ratio}`;
  });
  console.log(`${row.padEnd(12)} ${cells.join('  |  ')}`);
  return { medians: times.map(median), bytes };
}

// A scene's PDF with `options` against the peers drawing its pages (and
// any `others` of ours after it).
async function pdfRace(row, built, pages, options, peers, pictures, others = []) {
  const points = SIZE * 72 / built.engine.getFloat(built.scene, 'scene/dpi');
  const contestants = [{ name: 'ours', ext: 'pdf',
    run: () => exportWhenReady(built.engine, built.scene, 'application/pdf', options) }, ...others];
  peers.forEach((peer, i) => {
    if (peer.pdf) contestants.push({ name: peer.name, ext: 'pdf', run: async () => peer.pdf(pages, pictures[i], points) });
  });
  return race(row, contestants);
}

// The rows that race one page of shapes, and the same with texts, as
// PNG, raw pixels and WebP.
async function rasterRows(bench) {
  const { dir, pictureUri, peers, pictures, made, wanted } = bench;
  const shapesPage = { shapes: shapesOfPage(200), texts: [] };
  const textPage = { shapes: shapesOfPage(200), texts: textsOfPage(20) };
  const shapes = made(engineWithPages(dir, 1, (e, p) => addGraphics(e, p, shapesPage.shapes, pictureUri)));
  const text = made(engineWithPages(dir, 1, (e, p) => {
    addGraphics(e, p, textPage.shapes, pictureUri);
    addTexts(e, p, textPage.texts);
  }));
  const raster = (row, built, page, mime, options, kind, scale, ext) => {
    if (!wanted(row)) return null;
    const contestants = [{ name: 'ours', ext, run: () => exportWhenReady(built.engine, built.pages[0], mime, options) }];
    peers.forEach((peer, i) => {
      if (peer[kind]) contestants.push({ name: peer.name, ext, run: async () => peer[kind](page, pictures[i], scale) });
    });
    return race(row, contestants);
  };
  const raw = 'application/octet-stream';
  await raster('png-shapes', shapes, shapesPage, 'image/png', {}, 'png', 1, 'png');
  await raster('png-text', text, textPage, 'image/png', {}, 'png', 1, 'png');
  const sharp = wanted('png-sharp') ? loadSharp() : null;
  if (sharp) await pngSharpRow(shapes, sharp);
  if (wanted('png-levels')) {
    await race('png-levels', [0, 1, 5, 9].map((level) => ({ name: `level ${level}`, ext: 'png',
      run: () => exportWhenReady(shapes.engine, shapes.pages[0], 'image/png', { pngCompressionLevel: level }) })));
  }
  await raster('raw-shapes', shapes, shapesPage, raw, {}, 'raw', 1, 'rgba');
  await raster('raw-text', text, textPage, raw, {}, 'raw', 1, 'rgba');
  await raster('raw-4320', text, textPage, raw, { targetWidth: 4320, targetHeight: 4320, useTargetSize: true }, 'raw', 4, 'rgba');
  await raster('webp-shapes', shapes, shapesPage, 'image/webp', { webpQuality: 1 }, 'webp', 1, 'webp');
  await raster('webp-text', text, textPage, 'image/webp', { webpQuality: 1 }, 'webp', 1, 'webp');
}

// The rows of the 20-page document as a PDF: fast, compatible, and with
// its solid fills in CMYK inks.
async function documentPdfRows(bench) {
  const { dir, pictureUri, peers, pictures, made, wanted } = bench;
  if (!wanted('pdf-fast') && !wanted('pdf-compat') && !wanted('pdf-inks')) return;
  const documentPages = Array.from({ length: 20 }, (_, i) => ({
    shapes: shapesOfPage(50, 777 + i, DOCUMENT_FILLS), texts: textsOfPage(20, 99 + i),
  }));
  const document = made(engineWithPages(dir, 20, (e, p, i) => {
    addGraphics(e, p, documentPages[i].shapes, pictureUri);
    addTexts(e, p, documentPages[i].texts);
  }));
  // The page's side in points at the scene's resolution.
  const points = SIZE * 72 / document.engine.getFloat(document.scene, 'scene/dpi');
  for (const [row, compatible] of [['pdf-fast', false], ['pdf-compat', true]]) {
    if (!wanted(row)) continue;
    const options = { exportPdfWithHighCompatibility: compatible };
    const contestants = [{ name: 'ours', ext: 'pdf',
      run: () => exportWhenReady(document.engine, document.scene, 'application/pdf', options) }];
    peers.forEach((peer, i) => {
      if (peer.pdf) contestants.push({ name: peer.name, ext: 'pdf', run: async () => peer.pdf(documentPages, pictures[i], points) });
    });
    await race(row, contestants);
  }
  if (wanted('pdf-inks')) {
    const inked = made(engineWithPages(dir, 20, (e, p, i) => {
      addGraphics(e, p, documentPages[i].shapes, pictureUri, true);
      addTexts(e, p, documentPages[i].texts);
    }));
    const fast = { exportPdfWithHighCompatibility: false };
    await race('pdf-inks', [
      { name: 'CMYK inks', ext: 'pdf', run: () => exportWhenReady(inked.engine, inked.scene, 'application/pdf',
        { ...fast, exportPdfWithDeviceCMYK: true }) },
      { name: 'RGB', ext: 'pdf', run: () => exportWhenReady(document.engine, document.scene, 'application/pdf', fast) },
    ]);
  }
}

// The document with turned gradients, and a light document in CMYK inks
// against the same in RGB.
async function gradientAndLightPdfRows(bench) {
  const { dir, pictureUri, peers, pictures, made, wanted } = bench;
  if (wanted('pdf-gradients')) {
    const gradientPages = Array.from({ length: 20 }, (_, i) => ({
      shapes: shapesOfPage(50, 777 + i, TURNED_GRADIENT_FILLS), texts: textsOfPage(20, 99 + i),
    }));
    const document = made(engineWithPages(dir, 20, (e, p, i) => {
      addGraphics(e, p, gradientPages[i].shapes, pictureUri);
      addTexts(e, p, gradientPages[i].texts);
    }));
    await pdfRace('pdf-gradients', document, gradientPages, {}, peers, pictures);
  }
  if (wanted('pdf-inks-light')) {
    const lightPages = Array.from({ length: 20 }, (_, i) => ({
      shapes: shapesOfPage(10, 777 + i, ['color']), texts: textsOfPage(2, 99 + i),
    }));
    const build = (cmyk) => made(engineWithPages(dir, 20, (e, p, i) => {
      addGraphics(e, p, lightPages[i].shapes, pictureUri, cmyk);
      addTexts(e, p, lightPages[i].texts);
    }));
    const inked = build(true);
    const plain = build(false);
    await pdfRace('pdf-inks-light', inked, lightPages, { exportPdfWithDeviceCMYK: true }, peers, pictures,
      [{ name: 'RGB', ext: 'pdf', run: () => exportWhenReady(plain.engine, plain.scene, 'application/pdf', {}) }]);
  }
}

// Pages of 30 CMYK graphics (solid fills, a stroke on every other one)
// spread over `width` x `height` pixels, as a PDF in inks with the
// underlayer against the same without it.
async function underlayerRows(bench) {
  const { dir, pictureUri, made, wanted } = bench;
  for (const [row, pages, width, height] of [['pdf-underlayer', 1, 2480, 3508], ['pdf-underlayer-a6', 50, 1240, 1748]]) {
    if (!wanted(row)) continue;
    const built = made(engineWithPages(dir, pages, (e, p, i) => {
      e.setWidth(p, width);
      e.setHeight(p, height);
      const shapes = shapesOfPage(30, 555 + i, ['color']).map((s) => ({ ...s, x: s.x * width / SIZE,
        y: s.y * height / SIZE, w: s.w * width / SIZE, h: s.h * width / SIZE }));
      addGraphics(e, p, shapes, pictureUri, true);
    }));
    const block = pages === 1 ? built.pages[0] : built.scene;
    await underlayerRace(row, built.engine, block);
  }
  // The A4 page with more and more of what it holds.
  const a4 = (e, p) => {
    e.setWidth(p, 2480);
    e.setHeight(p, 3508);
  };
  for (const count of [30, 1000, 6000]) {
    const row = `pdf-underlayer-${count}`;
    if (!wanted(row)) continue;
    const built = made(engineWithPages(dir, 1, (e, p) => {
      a4(e, p);
      const shapes = shapesOfPage(count, 555, ['color']).map((s) => ({ ...s, x: s.x * 2480 / SIZE,
        y: s.y * 3508 / SIZE, w: s.w * 2480 / SIZE, h: s.h * 2480 / SIZE }));
      addGraphics(e, p, shapes, pictureUri, true);
    }));
    await underlayerRace(row, built.engine, built.pages[0]);
  }
  for (const count of [5, 20, 80]) {
    const row = `pdf-underlayer-text-${count}`;
    if (!wanted(row)) continue;
    const built = made(engineWithPages(dir, 1, (e, p) => {
      a4(e, p);
      addTexts(e, p, textsOfPage(count, 99).map((b, i) => ({ ...b, x: b.x * 2480 / SIZE, w: b.w * 2480 / SIZE,
        y: 20 + Math.floor(i / 2) * 3400 / Math.ceil(count / 2) })));
    }));
    await underlayerRace(row, built.engine, built.pages[0]);
  }
}

// A PDF in inks with the underlayer against the same without it.
async function underlayerRace(row, engine, block) {
  const inks = { exportPdfWithDeviceCMYK: true };
  await race(row, [
    { name: 'underlayer', ext: 'pdf', run: () => exportWhenReady(engine, block, 'application/pdf',
      { ...inks, exportPdfWithUnderlayer: true, underlayerSpotColorName: 'White', underlayerOffset: 4 }) },
    { name: 'inks', ext: 'pdf', run: () => exportWhenReady(engine, block, 'application/pdf', inks) },
  ]);
}

// Page 1 of a 50-page scene against the same page alone; the shapes row
// leaves the texts out, so that what grows with the scene's texts does not
// hide what grows with its blocks.
async function pageOfManyRows(bench) {
  const { dir, pictureUri, peers, pictures, made, wanted } = bench;
  for (const [row, withTexts] of [['page-of-50', true], ['page-of-50-shapes', false]]) {
    if (!wanted(row)) continue;
    const pageOf = (i) => ({ shapes: shapesOfPage(50, 777 + i), texts: withTexts ? textsOfPage(20, 99 + i) : [] });
    const fill = (e, p, i) => {
      addGraphics(e, p, pageOf(i).shapes, pictureUri);
      addTexts(e, p, pageOf(i).texts);
    };
    const many = made(engineWithPages(dir, 50, fill));
    const alone = made(engineWithPages(dir, 1, fill));
    const contestants = [
      { name: 'page 1 of 50', ext: 'png', run: () => exportWhenReady(many.engine, many.pages[0], 'image/png') },
      { name: 'alone', ext: 'png', run: () => exportWhenReady(alone.engine, alone.pages[0], 'image/png') },
    ];
    peers.forEach((peer, i) => contestants.push({ name: peer.name, ext: 'png', run: async () => peer.png(pageOf(0), pictures[i]) }));
    await race(row, contestants);
  }
}

// The shapes page with every graphic stroked, its strokes of `style`.
function strokedPage(style) {
  return (e, p) => {
    addGraphics(e, p, shapesOfPage(200).map((s, i) => ({ ...s, fill: 'color', stroke: s.stroke ?? [i / 200, 0.3, 0.6] })), '');
    for (const graphic of e.getChildren(p)) e.setStrokeStyle(graphic, style);
  };
}

async function dashRows(bench) {
  const { dir, made, wanted } = bench;
  const baseline = loadBaseline();
  for (const [row, mime, ext] of [['png-dashes', 'image/png', 'png'], ['pdf-dashes', 'application/pdf', 'pdf']]) {
    if (!wanted(row)) continue;
    const dashed = made(engineWithPages(dir, 1, strokedPage('Dashed')));
    const solid = made(engineWithPages(dir, 1, strokedPage('Solid')));
    const contestants = [
      { name: 'dashed', ext, run: () => exportWhenReady(dashed.engine, dashed.pages[0], mime) },
      { name: 'solid', ext, run: () => exportWhenReady(solid.engine, solid.pages[0], mime) },
    ];
    if (baseline) {
      const before = made(engineWithPages(dir, 1, strokedPage('Dashed'), baseline.createEngine));
      contestants.push({ name: 'baseline dashed', ext, run: () => exportWhenReady(before.engine, before.pages[0], mime) });
    }
    await race(row, contestants);
  }
}

async function main() {
  const wanted = (row) => !rowsWanted || rowsWanted.split(',').includes(row);
  if (saveDir) fs.mkdirSync(saveDir, { recursive: true });
  const png = picturePng();
  // Local files load only from below the engine's base path.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'export-bench-'));
  const pictureFile = path.join(dir, 'picture.png');
  fs.writeFileSync(pictureFile, png);
  const pictureUri = `file://${pictureFile}`;
  const peers = loadPeers();
  const pictures = await Promise.all(peers.map((p) => p.loadImage(png)));
  const engines = [];
  const made = (built) => {
    engines.push(built.engine);
    return built;
  };
  const bench = { dir, pictureUri, peers, pictures, made, wanted };
  try {
    await rasterRows(bench);
    await documentPdfRows(bench);
    await gradientAndLightPdfRows(bench);
    await underlayerRows(bench);
    if (wanted('template')) await templateRow(dir, pictureUri, peers, pictures);
    if (wanted('first-update')) await firstUpdateRow(dir, pictureUri);
    await pageOfManyRows(bench);
    await dashRows(bench);
    await svgRows(bench);
  } finally {
    for (const engine of engines) engine.dispose();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`(${runs} rounds a row, medians; ratios are the first contestant's time over each other's)`);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
