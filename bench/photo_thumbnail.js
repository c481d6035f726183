// A photo-upload server's thumbnail: a phone's photo of 12 or 48
// megapixels (4032 x 3024 or 8064 x 6048), as JPEG with EXIF orientation 6
// (held in portrait) or as PNG, handed over as bytes, turned upright,
// covered into 400 x 400 and written as JPEG of quality 0.8. The
// engine (one engine kept for every request: the bytes into a buffer, a
// 400 x 400 page with a graphic whose image fill covers it, the page
// exported, the page and the buffer destroyed) against sharp
// (rotate().resize(400, 400, { fit: 'cover' }).jpeg({ quality: 80 })). Rows:
//   one-core    one request at a time, each contestant in turn: medians and
//               ratio (ours / sharp); sharp with one thread of its own
//   busy-loop   as one-core, while a loop of setImmediate calls update()
//               back to back for as long as a request is in flight (for
//               sharp's requests too), as a host whose frame loop never
//               waits drives the engine
//   concurrent  4 requests in flight at a time, --rounds rounds of
//               --seconds each, the contestants in turn: requests a second
//               (medians, and the median of the rounds' ratios), and how late
//               a 10-ms interval timer fires while they run (p99 and max of
//               its lateness); sharp with as many threads as the process has
//               cores; and how long each of our uploads held the thread: the
//               warm-up request's, the first IN_FLIGHT made at once (the
//               first burst, into fresh memory unless earlier rows left
//               blocks) and the later ones'
//   memory      the peak resident size of a process that runs only one
//               contestant: it reads the photo's file, makes --requests
//               thumbnails one at a time and then as many with 4 in flight
//               (sharp with one thread, then as many as the process has
//               cores), and reports the most it was resident at each stage
//               (VmHWM of /proc/self/status: a process's maxRSS keeps the
//               peak of the one that started it), beside that of the process
//               at rest with the photo's bytes read (each process loads
//               its own contestant alone); medians of
//               --memory-runs processes a side, the sides in turn; with
//               --builds old=PATH,new=PATH, each build named is a side of
//               its own (an old build against a new one, in one run)
//   hold        how long setBufferData holds the JavaScript thread for an
//               upload of 32 MB and of 131 MB, each into a new buffer
//               (medians of --runs, and the first run: the process's first
//               upload of that size, into fresh memory), against a copy of
//               the same bytes made in JavaScript (Buffer.from)
// sharp is not a dependency; install it outside the checkout and point at it:
//   (mkdir -p /tmp/peer && cd /tmp/peer && npm install --no-save sharp)
//   VANTOR_BENCH_PEERS=/tmp/peer/node_modules taskset -c 3 node bench/photo_thumbnail.js --rows one-core
//   VANTOR_BENCH_PEERS=/tmp/peer/node_modules taskset -c 3 node bench/photo_thumbnail.js --rows busy-loop
//   VANTOR_BENCH_PEERS=/tmp/peer/node_modules taskset -c 3,4 node bench/photo_thumbnail.js --rows concurrent
//   VANTOR_BENCH_PEERS=/tmp/peer/node_modules node bench/photo_thumbnail.js --rows hold
//   VANTOR_BENCH_PEERS=/tmp/peer/node_modules taskset -c 3,4 node bench/photo_thumbnail.js --rows memory
// [--photos jpeg-12mp,png-48mp] [--runs 9] [--rounds 5] [--seconds 4] [--save /tmp/thumbnails]
// [--requests 4] [--memory-runs 1] [--builds old=PATH,new=PATH] (the memory row)
// [--ready-blocks 3] (the engine's "buffers/readyBlocks" for the rows' engine)
// The PNGs: png-12mp and png-48mp as sharp writes them (filter None on
// every row); -sub, -up, -average and -paeth with that one filter on every
// row (deflated by zlib at level 6 into IDAT chunks of 8 KB, as libpng
// writes them); -adaptive with libpng's choice of a filter for each row
// (sharp's adaptiveFiltering); -rgba, -grey16 and -rgb16 of those samples,
// -adam7 and -adam7-rgb16 interlaced, as sharp writes them. The WebPs:
// webp-12mp-lossy and webp-48mp-lossy at sharp's quality 80, -lossless
// lossless.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// The engine's module is loaded where our side runs, not at the top: the
// memory row's process of sharp's side never loads it, so that the sizes it
// reports are sharp's alone (as ours never loads sharp).
function createEngine(basePath, device) {
  return require('..').createEngine(basePath, device);
}

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const runs = Number(option('--runs', '9'));
const rounds = Number(option('--rounds', '5'));
const seconds = Number(option('--seconds', '4'));
const rowsWanted = option('--rows', 'one-core,busy-loop,concurrent,memory,hold').split(',');
const saveDir = option('--save', '');
// The engine's "buffers/readyBlocks": blocks of the last upload's size kept
// written through beyond those in use (0, its default, keeps none).
const readyBlocks = Number(option('--ready-blocks', '0'));
const requests = Number(option('--requests', '4'));
const memoryRuns = Number(option('--memory-runs', '1'));
const PNG_FILTERS = { sub: 1, up: 2, average: 3, paeth: 4 };
const PHOTOS = {
  'jpeg-12mp': { width: 4032, height: 3024, format: 'jpeg' },
  'jpeg-48mp': { width: 8064, height: 6048, format: 'jpeg' },
  // As other encoders write them: libjpeg's cjpeg with 4:4:0 sampling and a
  // restart marker every row of blocks, and ffmpeg's 4:2:0.
  'jpeg-12mp-440-restarts': { width: 4032, height: 3024, format: 'jpeg', encoder: 'cjpeg-440-restarts' },
  'jpeg-12mp-ffmpeg': { width: 4032, height: 3024, format: 'jpeg', encoder: 'ffmpeg' },
  // A phone's panorama of 72 megapixels.
  'jpeg-panorama': { width: 24000, height: 3000, format: 'jpeg' },
};
for (const [megapixels, width, height] of [[12, 4032, 3024], [48, 8064, 6048]]) {
  PHOTOS[`png-${megapixels}mp`] = { width, height, format: 'png' };
  for (const filter of [...Object.keys(PNG_FILTERS), 'adaptive']) {
    PHOTOS[`png-${megapixels}mp-${filter}`] = { width, height, format: 'png', filter };
  }
  // As sharp writes them: RGBA, grey and RGB of 16 bits, and Adam7.
  PHOTOS[`png-${megapixels}mp-rgba`] = { width, height, format: 'png', samples: 'rgba' };
  PHOTOS[`png-${megapixels}mp-grey16`] = { width, height, format: 'png', samples: 'grey16' };
  PHOTOS[`png-${megapixels}mp-rgb16`] = { width, height, format: 'png', samples: 'rgb16' };
  PHOTOS[`png-${megapixels}mp-adam7`] = { width, height, format: 'png', interlaced: true };
  PHOTOS[`png-${megapixels}mp-adam7-rgb16`] = { width, height, format: 'png', samples: 'rgb16', interlaced: true };
  PHOTOS[`webp-${megapixels}mp-lossy`] = { width, height, format: 'webp' };
  PHOTOS[`webp-${megapixels}mp-lossless`] = { width, height, format: 'webp', lossless: true };
}
const photosWanted = option('--photos', Object.keys(PHOTOS).join(',')).split(',');
for (const name of photosWanted) {
  if (!PHOTOS[name]) throw new Error(`--photos: no photo ${name} (${Object.keys(PHOTOS).join(', ')})`);
}

const THUMB = 400;
const IN_FLIGHT = 4;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};

// A photo's worth of detail: smooth light over the frame, a texture of
// fine ripples and some noise, as stored (landscape; a JPEG's tag turns it).
function photoPixels(width, height) {
  const rgb = Buffer.alloc(width * height * 3);
  let s = 12345;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
      const noise = (s >>> 24) / 32 - 4;
      const ripple = 24 * Math.sin(x / 7 + Math.sin(y / 23) * 3) * Math.cos(y / 11);
      const at = (y * width + x) * 3;
      rgb[at] = Math.max(0, Math.min(255, 60 + (150 * x) / width + ripple + noise));
      rgb[at + 1] = Math.max(0, Math.min(255, 90 + (100 * y) / height + ripple / 2 + noise));
      rgb[at + 2] = Math.max(0, Math.min(255, 170 - (120 * y) / height - ripple / 3 + noise));
    }
  }
  return rgb;
}

// The RGB rows as a PNG whose every row has the filter of `type` (1 to 4),
// as libpng writes one: the stream of zlib's level 6 in chunks of 8 KB.
function pngWithFilter(rgb, width, height, type) {
  const zlib = require('node:zlib');
  const stride = width * 3;
  const filtered = Buffer.alloc(height * (stride + 1));
  const paeth = (a, b, c) => {
    const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  };
  for (let y = 0; y < height; y++) {
    const row = y * stride, out = y * (stride + 1);
    filtered[out] = type;
    for (let i = 0; i < stride; i++) {
      const a = i >= 3 ? rgb[row + i - 3] : 0;
      const b = y > 0 ? rgb[row - stride + i] : 0;
      const c = i >= 3 && y > 0 ? rgb[row - stride + i - 3] : 0;
      const predicted = type === 1 ? a : type === 2 ? b : type === 3 ? (a + b) >> 1 : paeth(a, b, c);
      filtered[out + 1 + i] = (rgb[row + i] - predicted) & 0xff;
    }
  }
  const stream = zlib.deflateSync(filtered, { level: 6 });
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const chunk = (kind, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(kind, 4, 'latin1');
    let crc = 0xffffffff;
    for (const part of [head.subarray(4), data]) {
      for (const byte of part) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    }
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE((crc ^ 0xffffffff) >>> 0, 0);
    return [head, data, tail];
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), ...chunk('IHDR', ihdr)];
  for (let at = 0; at < stream.length; at += 8192) parts.push(...chunk('IDAT', stream.subarray(at, at + 8192)));
  parts.push(...chunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

// The photo's samples for sharp's raw input: its RGB, with an alpha of
// smooth light and noise, or of 16 bits (each 8-bit value spread and some
// noise in the low byte), RGB or grey.
function photoSamples(rgb, width, height, samples) {
  const count = width * height;
  if (samples === 'rgba') {
    const rgba = Buffer.alloc(count * 4);
    for (let i = 0; i < count; i++) {
      rgba[4 * i] = rgb[3 * i], rgba[4 * i + 1] = rgb[3 * i + 1], rgba[4 * i + 2] = rgb[3 * i + 2];
      rgba[4 * i + 3] = 128 + ((rgb[3 * i] + rgb[3 * i + 2]) >> 2) - (i & 7);
    }
    return { data: rgba, channels: 4 };
  }
  if (samples === 'rgb16' || samples === 'grey16') {
    const channels = samples === 'rgb16' ? 3 : 1;
    const deep = new Uint16Array(count * channels);
    let s = 777;
    for (let i = 0; i < count; i++) {
      for (let c = 0; c < channels; c++) {
        s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
        const v = channels === 3 ? rgb[3 * i + c] : (rgb[3 * i] * 77 + rgb[3 * i + 1] * 150 + rgb[3 * i + 2] * 29) >> 8;
        deep[i * channels + c] = Math.min(65535, v * 257 + (s >>> 26));
      }
    }
    return { data: Buffer.from(deep.buffer), channels, depth: 'ushort' };
  }
  return { data: rgb, channels: 3 };
}

// The pixels as JPEG of quality 90 by another encoder, from a PPM of them.
function encodedBy(encoder, rgb, width, height) {
  const { execFileSync } = require('node:child_process');
  const ppm = Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`, 'latin1'), rgb]);
  if (encoder === 'cjpeg-440-restarts') {
    return execFileSync('cjpeg', ['-quality', '90', '-sample', '1x2,1x1,1x1', '-restart', '1B'], { input: ppm, maxBuffer: 1 << 30 });
  }
  return execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'image2pipe', '-c:v', 'ppm', '-i', 'pipe:0', '-c:v', 'mjpeg',
    '-pix_fmt', 'yuvj420p', '-q:v', '2', '-f', 'image2pipe', 'pipe:1'], { input: ppm, maxBuffer: 1 << 30 });
}

// The photo of `name` as its file.
async function photoFile(sharp, { width, height, format, filter, samples, interlaced, lossless, encoder }) {
  const rgb = photoPixels(width, height);
  if (PNG_FILTERS[filter]) return pngWithFilter(rgb, width, height, PNG_FILTERS[filter]);
  if (encoder) return withOrientation(encodedBy(encoder, rgb, width, height), 6);
  const raw = photoSamples(rgb, width, height, samples);
  let pixels = sharp(raw.data, { raw: { width, height, channels: raw.channels, ...(raw.depth ? { depth: raw.depth } : {}) } });
  if (format === 'jpeg') return withOrientation(await pixels.jpeg({ quality: 90 }).toBuffer(), 6);
  if (format === 'webp') return pixels.webp(lossless ? { lossless: true } : { quality: 80 }).toBuffer();
  if (samples === 'rgb16' || samples === 'grey16') pixels = pixels.toColourspace(samples);
  return pixels.png({ adaptiveFiltering: filter === 'adaptive', progressive: Boolean(interlaced) }).toBuffer();
}

// An APP1 segment of EXIF data whose one directory holds the orientation,
// right after the JPEG's start.
function withOrientation(jpeg, orientation) {
  const tiff = Buffer.alloc(26);
  tiff.write('MM', 0, 'latin1');
  tiff.writeUInt16BE(42, 2);
  tiff.writeUInt32BE(8, 4);
  tiff.writeUInt16BE(1, 8);
  tiff.writeUInt16BE(0x0112, 10);
  tiff.writeUInt16BE(3, 12);
  tiff.writeUInt32BE(1, 14);
  tiff.writeUInt16BE(orientation, 18);
  const head = Buffer.from([0xff, 0xe1, 0, 0]);
  head.writeUInt16BE(tiff.length + 8, 2);
  return Buffer.concat([jpeg.subarray(0, 2), head, Buffer.from('Exif\0\0', 'latin1'), tiff, jpeg.subarray(2)]);
}

// The engine's side: requests share one engine and one scene; update()
// runs on a 1-ms timer while any of them waits, as a server drives it (a
// loop of setImmediate would take the core from the decoding thread).
function engineThumbnails(folder) {
  const engine = createEngine(folder, 'cpu');
  engine.setSettingInt('buffers/readyBlocks', readyBlocks);
  const scene = engine.createScene();
  // One timer chain at a time: a request that starts while the chain of an
  // earlier one is still set to fire joins it instead of starting another.
  let waiting = 0;
  let pumping = false;
  const pump = () => {
    if (waiting === 0) {
      pumping = false;
      return;
    }
    engine.update();
    setTimeout(pump, 1);
  };
  // How long each request's setBufferData held the thread, in order.
  const holds = [];
  const thumbnail = async (bytes) => {
    const uri = engine.createBuffer();
    const uploading = process.hrtime.bigint();
    engine.setBufferData(uri, 0, bytes);
    holds.push(Number(process.hrtime.bigint() - uploading) / 1e6);
    const page = engine.create('page');
    engine.setWidth(page, THUMB);
    engine.setHeight(page, THUMB);
    engine.appendChild(scene, page);
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', uri);
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    engine.setFill(graphic, fill);
    engine.setWidth(graphic, THUMB);
    engine.setHeight(graphic, THUMB);
    engine.appendChild(page, graphic);
    engine.setContentFillMode(graphic, 'Cover');
    waiting += 1;
    if (!pumping) {
      pumping = true;
      setTimeout(pump, 1);
    }
    try {
      return await engine.exportToBuffer(page, 'image/jpeg', { jpegQuality: 0.8 });
    } finally {
      waiting -= 1;
      engine.destroy(page);
      engine.destroyBuffer(uri);
    }
  };
  return { thumbnail, engine, holds, dispose: () => engine.dispose() };
}

function sharpThumbnails(sharp) {
  return {
    thumbnail: (bytes) => sharp(bytes).rotate().resize(THUMB, THUMB, { fit: 'cover' }).jpeg({ quality: 80 }).toBuffer(),
  };
}

async function oneCore(name, photo, ours, theirs, sharp, row = 'one-core') {
  sharp.concurrency(1);
  const contestants = [['ours', ours], ['sharp', theirs]];
  const times = contestants.map(() => []);
  for (const [contestant, c] of contestants) {
    const out = await c.thumbnail(photo);
    if (saveDir) fs.writeFileSync(path.join(saveDir, `thumbnail.${name}.${contestant}.jpg`), out);
  }
  for (let r = 0; r < runs; r++) {
    for (let k = 0; k < contestants.length; k++) {
      const i = (r + k) % contestants.length;
      const started = process.hrtime.bigint();
      await contestants[i][1].thumbnail(photo);
      times[i].push(Number(process.hrtime.bigint() - started) / 1e6);
    }
  }
  const [a, b] = times.map(median);
  console.log(`${row.padEnd(11)} ${name.padEnd(19)} ours ${a.toFixed(1)} ms  |  sharp ${b.toFixed(1)} ms  ${(a / b).toFixed(2)}x`);
}

// A contestant whose requests run while update() is called back to back on
// setImmediate, the engine's decoding thread (ten nice steps below this
// one) left a tenth of the core.
function underBusyLoop(engine, contestant) {
  return {
    thumbnail: async (bytes) => {
      let spinning = true;
      const spin = () => {
        if (!spinning) return;
        engine.update();
        setImmediate(spin);
      };
      setImmediate(spin);
      try {
        return await contestant.thumbnail(bytes);
      } finally {
        spinning = false;
      }
    },
  };
}

function busyLoop(name, photo, ours, theirs, sharp) {
  return oneCore(name, photo, underBusyLoop(ours.engine, ours), underBusyLoop(ours.engine, theirs), sharp, 'busy-loop');
}

// IN_FLIGHT requests at a time for `seconds`; the lateness of a 10-ms
// interval timer meanwhile.
async function underLoad(photo, contestant) {
  const late = [];
  let last = performance.now();
  const timer = setInterval(() => {
    const now = performance.now();
    late.push(Math.max(0, now - last - 10));
    last = now;
  }, 10);
  const end = performance.now() + seconds * 1000;
  let done = 0;
  const worker = async () => {
    while (performance.now() < end) {
      await contestant.thumbnail(photo);
      done += 1;
    }
  };
  const started = performance.now();
  await Promise.all(Array.from({ length: IN_FLIGHT }, worker));
  const elapsed = (performance.now() - started) / 1000;
  clearInterval(timer);
  return { rate: done / elapsed, late };
}

// Rounds of IN_FLIGHT requests for `seconds` each, the contestants in turn
// (the first of a round alternating), so that a drift in the machine's speed
// over the run reaches both: the ratio is the median of the rounds' ratios,
// the timer's lateness is taken over all rounds.
async function concurrent(name, photo, ours, theirs, sharp) {
  sharp.concurrency(os.availableParallelism());
  const heldBefore = ours.holds.length;
  await ours.thumbnail(photo);
  await theirs.thumbnail(photo);
  const contestants = [['ours', ours], ['sharp', theirs]];
  const rates = contestants.map(() => []);
  const late = contestants.map(() => []);
  for (let r = 0; r < rounds; r++) {
    for (let k = 0; k < contestants.length; k++) {
      const i = (r + k) % contestants.length;
      const result = await underLoad(photo, contestants[i][1]);
      rates[i].push(result.rate);
      late[i].push(...result.late);
    }
  }
  const ratios = rates[0].map((rate, r) => rate / rates[1][r]);
  const text = contestants.map(([contestant], i) => `${contestant} ${median(rates[i]).toFixed(1)}/s, timer late p99 ` +
    `${percentile(late[i], 0.99).toFixed(1)} ms max ${Math.max(...late[i]).toFixed(1)} ms`);
  console.log(`${'concurrent'.padEnd(11)} ${name.padEnd(19)} ${text.join('  |  ')}  (${IN_FLIGHT} in flight on ${os.availableParallelism()} ` +
    `cores, ${rounds} rounds of ${seconds} s; throughput ${median(ratios).toFixed(2)}x, rounds ` +
    `${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)})`);
  // The uploads of the warm-up request and of the first round's first
  // IN_FLIGHT requests, made at once, beside those of the rest.
  const held = ours.holds.slice(heldBefore);
  const burst = held.slice(1, 1 + IN_FLIGHT);
  const later = held.slice(1 + IN_FLIGHT);
  console.log(`${'upload'.padEnd(11)} ${name.padEnd(19)} setBufferData held the thread ${held[0].toFixed(1)} ms ` +
    `warming up, ${burst.map((ms) => ms.toFixed(1)).join(', ')} ms in the first burst; the ${later.length} later: ` +
    `median ${median(later).toFixed(1)} ms, p99 ${percentile(later, 0.99).toFixed(1)} ms, max ` +
    `${Math.max(...later).toFixed(1)} ms`);
}

function hold(folder) {
  const engine = createEngine(folder, 'cpu');
  try {
    for (const megabytes of [32, 131]) {
      const upload = Buffer.alloc(megabytes << 20, 0x5a);
      const ours = [];
      const copies = [];
      for (let r = 0; r < runs; r++) {
        const uri = engine.createBuffer();
        let start = process.hrtime.bigint();
        engine.setBufferData(uri, 0, upload);
        ours.push(Number(process.hrtime.bigint() - start) / 1e6);
        engine.destroyBuffer(uri);
        start = process.hrtime.bigint();
        const copy = Buffer.from(upload);
        copies.push(Number(process.hrtime.bigint() - start) / 1e6);
        if (copy.length !== upload.length) throw new Error('copy lost bytes');
      }
      const [a, b] = [median(ours), median(copies)];
      console.log(`${'hold'.padEnd(11)} ${`${megabytes} MB`.padEnd(10)} setBufferData ${a.toFixed(1)} ms  |  ` +
        `Buffer.from ${b.toFixed(1)} ms  ${(a / b).toFixed(2)}x  (the first of each: ${ours[0].toFixed(1)} ms, ` +
        `${copies[0].toFixed(1)} ms)`);
    }
  } finally {
    engine.dispose();
  }
}

function requireSharp() {
  const root = process.env.VANTOR_BENCH_PEERS;
  return require(root ? path.join(root, 'sharp') : 'sharp');
}

// The most this process has been resident so far, in KB.
function peakResident() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  return Number(/VmHWM:\s*(\d+)/.exec(status)[1]);
}

// The memory row's process of one contestant (--child ours|sharp --file F):
// prints the most it was resident, in KB, at rest with the file read, after
// the requests one at a time and after those with IN_FLIGHT in flight.
async function memoryChild(side) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'photo-thumbnail-memory-'));
  const sharp = side === 'sharp' ? requireSharp() : null;
  const contestant = sharp ? sharpThumbnails(sharp) : engineThumbnails(folder);
  const photo = fs.readFileSync(option('--file', ''));
  const peaks = { rest: peakResident() };
  try {
    if (sharp) sharp.concurrency(1);
    for (let r = 0; r < requests; r++) await contestant.thumbnail(photo);
    peaks.one = peakResident();
    if (sharp) sharp.concurrency(os.availableParallelism());
    let left = requests;
    const worker = async () => {
      while (left-- > 0) await contestant.thumbnail(photo);
    };
    await Promise.all(Array.from({ length: IN_FLIGHT }, worker));
    peaks.many = peakResident();
  } finally {
    if (contestant.dispose) contestant.dispose();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.stdout.write(`${JSON.stringify(peaks)}\n`);
}

// The builds the memory row sets against sharp (--builds name=PATH,...), or
// the one index.js loads.
const builds = option('--builds', '').split(',').filter(Boolean).map((entry) => {
  const at = entry.indexOf('=');
  return { name: entry.slice(0, at), module: path.resolve(entry.slice(at + 1)) };
});

// Each contestant in processes of its own, in turn: the medians of their
// peaks.
function memory(name, photo) {
  const { execFileSync } = require('node:child_process');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'photo-thumbnail-file-'));
  const file = path.join(folder, 'photo');
  fs.writeFileSync(file, photo);
  const ours = builds.length > 0 ? builds : [{ name: 'ours', module: process.env.VANTOR_MODULE }];
  const sides = [...ours.map((build) => ({ ...build, side: 'ours' })), { name: 'sharp', side: 'sharp' }];
  const peaks = Object.fromEntries(sides.map((side) => [side.name, []]));
  try {
    for (let r = 0; r < memoryRuns; r++) {
      for (const side of r % 2 ? [...sides].reverse() : sides) {
        const env = { ...process.env };
        if (side.module) env.VANTOR_MODULE = side.module;
        let out;
        try {
          out = execFileSync(process.execPath, [__filename, '--child', side.side, '--file', file, '--requests',
            String(requests), '--ready-blocks', String(readyBlocks)], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
        } catch (error) {
          const lines = String(error.stderr || error.message).split('\n').filter((line) => /[A-Za-z]/.test(line));
          const why = lines.find((line) => /Error:/.test(line)) ?? lines.pop();
          console.log(`${'memory'.padEnd(11)} ${name.padEnd(19)} ${side.name} failed: ${why}`);
          return;
        }
        peaks[side.name].push(JSON.parse(out.trim().split('\n').pop()));
      }
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  const mb = (side, stage) => median(peaks[side].map((p) => p[stage])) / 1024;
  const stage = (key, what) => `${what}: ${ours.map((build) => `${build.name} ${mb(build.name, key).toFixed(0)} MB ` +
    `${(mb(build.name, key) / mb('sharp', key)).toFixed(2)}x`).join(', ')}  |  sharp ${mb('sharp', key).toFixed(0)} MB`;
  console.log(`${'memory'.padEnd(11)} ${name.padEnd(19)} peak RSS ${stage('one', 'one at a time')};  ${stage('many', `${IN_FLIGHT} in flight`)}  ` +
    `(at rest with the file read: ${sides.map((side) => `${side.name} ${mb(side.name, 'rest').toFixed(0)} MB`).join(', ')}; ` +
    `${requests} requests each way, ${memoryRuns} process${memoryRuns > 1 ? 'es' : ''} a side)`);
}

function photoNote(name, photo) {
  const { width, height, format, filter, samples, interlaced, lossless } = PHOTOS[name];
  let note = '';
  if (format === 'jpeg') note = ', orientation 6';
  if (format === 'webp') note = lossless ? ', lossless' : ', quality 80';
  if (format === 'png' && !samples && !interlaced) {
    note = `, ${filter === 'adaptive' ? "libpng's adaptive filters" : `filter ${filter ?? 'none'} on every row`}`;
  }
  if (format === 'png' && (samples || interlaced)) note = `, ${samples ?? 'rgb'}${interlaced ? ', Adam7' : ''}`;
  return `(${name}: a ${width} x ${height} ${format.toUpperCase()} of ${(photo.length / 1024).toFixed(0)} KB${note})`;
}

async function main() {
  const side = option('--child', '');
  if (side) return memoryChild(side);
  const sharp = requireSharp();
  if (saveDir) fs.mkdirSync(saveDir, { recursive: true });
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'photo-thumbnail-bench-'));
  const ours = engineThumbnails(folder);
  const theirs = sharpThumbnails(sharp);
  try {
    if (rowsWanted.includes('hold')) hold(folder);
    for (const name of rowsWanted.some((row) => row !== 'hold') ? photosWanted : []) {
      const photo = await photoFile(sharp, PHOTOS[name]);
      if (rowsWanted.includes('one-core')) await oneCore(name, photo, ours, theirs, sharp);
      if (rowsWanted.includes('busy-loop')) await busyLoop(name, photo, ours, theirs, sharp);
      if (rowsWanted.includes('concurrent')) await concurrent(name, photo, ours, theirs, sharp);
      if (rowsWanted.includes('memory')) memory(name, photo);
      console.log(photoNote(name, photo));
    }
  } finally {
    ours.dispose();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
