// A photo book's page: a 6,000 x 4,000 camera JPEG (made here with cjpeg
// from a generated picture of a photo's kind of detail, about 3 MB) as the
// image fill of an A4 page at 300 DPI, exported as PDF. Prints the JPEG's
// bytes, then the PDF's bytes and the export's median time over the runs,
// for the module VANTOR_MODULE names (the build of this tree by default):
// run it once with each of two builds, pinned to one core, to compare them.
//   node bench/pdf_photo.js [--runs 5] [--orientation 6]
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { createEngine } = require('..');

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
}
const runs = option('runs', 5);
const orientation = option('orientation', 1);

// Light that changes over the frame, ripples and grain: what a camera's
// picture compresses like.
function photoPpm(width, height) {
  const header = Buffer.from(`P6\n${width} ${height}\n255\n`, 'latin1');
  const pixels = Buffer.alloc(width * height * 3);
  let seed = 12345;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      const grain = (seed >>> 24) % 13;
      const ripple = 40 * Math.sin(x / 37 + Math.cos(y / 53)) * Math.cos(y / 29);
      const i = (y * width + x) * 3;
      pixels[i] = Math.max(0, Math.min(255, 90 + (120 * x) / width + ripple + grain));
      pixels[i + 1] = Math.max(0, Math.min(255, 70 + (100 * y) / height - ripple / 2 + grain));
      pixels[i + 2] = Math.max(0, Math.min(255, 140 - (60 * x) / width + ripple / 3 + grain));
    }
  }
  return Buffer.concat([header, pixels]);
}

function withOrientation(jpeg, o) {
  if (o === 1) return jpeg;
  const tiff = Buffer.from([0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, o, 0, 0, 0, 0, 0, 0]);
  const head = Buffer.from([0xff, 0xe1, 0, tiff.length + 8]);
  return Buffer.concat([jpeg.subarray(0, 2), head, Buffer.from('Exif\0\0', 'latin1'), tiff, jpeg.subarray(2)]);
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdf-photo-'));
  try {
    const ppm = path.join(dir, 'photo.ppm');
    fs.writeFileSync(ppm, photoPpm(6000, 4000));
    const jpeg = withOrientation(execFileSync('cjpeg', ['-quality', '80', ppm], { maxBuffer: 1 << 30 }), orientation);
    console.log(`jpeg ${jpeg.length} bytes, orientation ${orientation}`);
    const engine = await createEngine();
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    // A4 at 300 DPI.
    engine.setWidth(page, 2480);
    engine.setHeight(page, 3508);
    const uri = engine.createBuffer();
    engine.setBufferData(uri, 0, new Uint8Array(jpeg));
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', uri);
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    engine.setFill(graphic, fill);
    engine.setPositionX(graphic, 140);
    engine.setPositionY(graphic, 200);
    engine.setWidth(graphic, 2200);
    engine.setHeight(graphic, orientation >= 5 ? 3300 : 1467);
    engine.appendChild(page, graphic);
    engine.update();
    const times = [];
    let size = 0;
    for (let i = 0; i <= runs; i++) {
      const start = process.hrtime.bigint();
      const pending = engine.exportToBuffer(scene, 'application/pdf');
      let pdf;
      pending.then((bytes) => { pdf = bytes; }, (error) => { throw error; });
      while (!pdf) {
        engine.update();
        await new Promise((resolve) => setImmediate(resolve));
      }
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      // The first export also loads and decodes the picture.
      if (i > 0) times.push(ms);
      else console.log(`first export ${ms.toFixed(0)} ms`);
      size = pdf.length;
    }
    times.sort((a, b) => a - b);
    console.log(`pdf ${size} bytes, median ${times[Math.floor(times.length / 2)].toFixed(0)} ms over ${runs} exports`);
    engine.dispose();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
