// The streamed-video fixture and its server: a 60-second 1080p MP4 of more
// than 10 MiB (its index at its end, a keyframe every 2 s, an AAC track)
// whose frames show their second, made once with gst-launch and kept in
// build/; and a local HTTP server that serves a file by byte ranges at a
// limited rate, logs each request and may answer some of them its own way.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { runTool } = require('./run_tool.js');

const cache = path.resolve(__dirname, '..', '..', '..', 'build', 'test-media');

// The frames are 10 a second. Their left half shows the tens of the frame's
// second, their right half its units, as grey levels under a fifth of
// noise (which keeps the bitrate, and so the file, large).
const fps = 10;
const tensLevel = (second) => 30 + 40 * Math.floor(second / 10);
const unitsLevel = (second) => 30 + 20 * (second % 10);
const noise = 0.2;

function secondsVideo() {
  const file = path.join(cache, 'seconds-60s-1080p.mp4');
  if (fs.existsSync(file)) return file;
  fs.mkdirSync(cache, { recursive: true });
  const [w, h] = [192, 108];
  const raw = Buffer.alloc(w * h * 3 * fps * 60);
  for (let k = 0; k < fps * 60; k++) {
    const second = Math.floor(k / fps);
    for (let y = 0; y < h; y++) {
      const row = (k * h + y) * w * 3;
      raw.fill(tensLevel(second), row, row + (w / 2) * 3);
      raw.fill(unitsLevel(second), row + (w / 2) * 3, row + w * 3);
    }
  }
  const partial = `${file}.${process.pid}.part`;
  runTool('gst-launch-1.0', ['-q', 'compositor', 'name=c', `sink_1::alpha=${noise}`, '!',
    'video/x-raw,width=480,height=270', '!', 'videoconvert', '!', 'video/x-raw,format=I420', '!',
    'videoscale', 'method=nearest-neighbour', '!', 'video/x-raw,width=1920,height=1080', '!',
    'x264enc', 'speed-preset=ultrafast', 'bitrate=1800', 'key-int-max=20', 'threads=3', '!', 'h264parse', '!',
    'mp4mux', 'name=m', '!', 'filesink', `location=${partial}`,
    'fdsrc', 'fd=0', '!', 'rawvideoparse', `width=${w}`, `height=${h}`, 'format=rgb', `framerate=${fps}/1`, '!',
    'videoscale', '!', 'video/x-raw,width=480,height=270', '!', 'videoconvert', '!', 'c.sink_0',
    'videotestsrc', 'pattern=snow', `num-buffers=${fps * 60}`, '!', `video/x-raw,width=480,height=270,framerate=${fps}/1`,
    '!', 'c.sink_1',
    'audiotestsrc', 'num-buffers=2813', 'samplesperbuffer=1024', 'freq=440', '!', 'audio/x-raw,rate=48000,channels=2', '!',
    'avenc_aac', '!', 'aacparse', '!', 'm.'], { input: raw, stdio: ['pipe', 'ignore', 'inherit'] });
  if (fs.statSync(partial).size < 10 * 1024 * 1024) throw new Error('the streamed video came out below 10 MiB');
  fs.renameSync(partial, file);
  return file;
}

// The second a frame shows, from the mean red levels of its two halves.
function secondShown(leftMean, rightMean) {
  const level = (mean) => (mean - 128 * noise) / (1 - noise);
  return Math.round((level(leftMean) - 30) / 40) * 10 + Math.round((level(rightMean) - 30) / 20) + 0;
}

// The byte range [start, end) of video frame `k` (the first track's sample
// k) of an MP4 file.
function frameBytes(bytes, k) {
  // The offsets of the tables' entry counts (the first tables are the
  // video track's).
  const count = (type) => bytes.indexOf(type) + 8;
  const stsz = count('stsz') + 4;
  const stco = count('stco');
  const stsc = count('stsc');
  const size = (i) => bytes.readUInt32BE(stsz + 4 + 4 * i);
  const runs = [];
  for (let r = 0; r < bytes.readUInt32BE(stsc); r++) {
    runs.push([bytes.readUInt32BE(stsc + 4 + 12 * r), bytes.readUInt32BE(stsc + 8 + 12 * r)]);
  }
  let sample = 0;
  for (let chunk = 1; chunk <= bytes.readUInt32BE(stco); chunk++) {
    const perChunk = runs.filter(([first]) => first <= chunk).at(-1)[1];
    let at = bytes.readUInt32BE(stco + 4 * chunk);
    for (let s = 0; s < perChunk; s++, sample++) {
      if (sample === k) return [at, at + size(k)];
      at += size(sample);
    }
  }
  throw new Error(`no frame ${k}`);
}

// Serves `file` by "Range: bytes=a-b" at `bytesPerSecond` over all answers
// together (Infinity: at once). Each request is logged as { first, last,
// at, sentBefore } (sentBefore: the bytes the server had sent when it came);
// `answer(index, first, last, response, bytes)` may answer request `index`
// itself and return true. Resolves with { url, log, sent(), close() }.
function streamServer(file, { bytesPerSecond = Infinity, answer } = {}) {
  const bytes = fs.readFileSync(file);
  const log = [];
  let sent = 0;
  const sending = new Set();
  let last = Date.now();
  const timer = setInterval(() => {
    const now = Date.now();
    let budget = Math.floor((bytesPerSecond * (now - last)) / 1000);
    last = now;
    for (const transfer of sending) {
      const share = Math.ceil(budget / sending.size);
      const piece = transfer.body.subarray(transfer.at, transfer.at + share);
      transfer.at += piece.length;
      sent += piece.length;
      budget -= piece.length;
      if (transfer.at >= transfer.body.length) {
        sending.delete(transfer);
        transfer.response.end(piece);
      } else {
        transfer.response.write(piece);
      }
    }
  }, 5);
  const send = (response, body) => {
    if (bytesPerSecond === Infinity) {
      sent += body.length;
      response.end(body);
      return;
    }
    const transfer = { response, body, at: 0 };
    sending.add(transfer);
    response.on('close', () => sending.delete(transfer));
  };
  const server = http.createServer((request, response) => {
    const match = /^bytes=(\d+)-(\d+)$/.exec(request.headers.range || '');
    if (!match) {
      log.push({ first: 0, last: bytes.length - 1, at: Date.now(), sentBefore: sent, whole: true });
      response.writeHead(200, { 'Content-Length': bytes.length });
      send(response, bytes);
      return;
    }
    const first = Number(match[1]);
    const lastByte = Math.min(Number(match[2]), bytes.length - 1);
    const index = log.length;
    log.push({ first, last: lastByte, at: Date.now(), sentBefore: sent });
    if (answer && answer(index, first, lastByte, response, bytes)) return;
    if (first >= bytes.length) {
      response.writeHead(416, { 'Content-Range': `bytes */${bytes.length}` });
      response.end();
      return;
    }
    response.writeHead(206, { 'Content-Range': `bytes ${first}-${lastByte}/${bytes.length}`,
      'Content-Length': lastByte - first + 1 });
    send(response, bytes.subarray(first, lastByte + 1));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/seconds.mp4`,
        size: bytes.length,
        log,
        sent: () => sent,
        close: () => {
          clearInterval(timer);
          server.closeAllConnections();
          return new Promise((done) => server.close(done));
        },
      });
    });
  });
}

module.exports = { secondsVideo, secondShown, frameBytes, streamServer, fps };
