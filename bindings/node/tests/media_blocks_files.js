// Files for the tests of timeline editing and media into blocks: an MP4
// with two AAC tracks, an MP4 grown past the streaming threshold by padding
// its media data (its index stays at its end), and a local HTTP server
// that serves files by byte ranges and logs every request.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { dir, greyVideo } = require('./media_files.js');
const { runTool } = require('./run_tool.js');

// 30 frames of video and two AAC tracks of 43 and 22 packets.
function twoTrackVideo() {
  const file = path.join(dir, 'two-tracks.mp4');
  if (fs.existsSync(file)) return file;
  const tone = (buffers, channels, freq) => ['audiotestsrc', `num-buffers=${buffers}`, 'samplesperbuffer=1024',
    `freq=${freq}`, '!', `audio/x-raw,rate=44100,channels=${channels}`, '!', 'avenc_aac', '!', 'aacparse', '!', 'm.'];
  runTool('gst-launch-1.0', ['-q', 'videotestsrc', 'num-buffers=30', '!',
    'video/x-raw,format=I420,width=64,height=64,framerate=30/1', '!', 'x264enc', '!', 'h264parse', '!', 'mp4mux', 'name=m', '!',
    'filesink', `location=${file}`, ...tone(43, 2, 440), ...tone(22, 1, 880)], { stdio: ['ignore', 'ignore', 'inherit'] });
  return file;
}

// 22 seconds of 32 x 32 video at 30 fps (long enough for trims at speed 2).
function longVideo() {
  const file = path.join(dir, 'long.mp4');
  if (fs.existsSync(file)) return file;
  runTool('gst-launch-1.0', ['-q', 'videotestsrc', 'num-buffers=660', '!',
    'video/x-raw,format=I420,width=32,height=32,framerate=30/1', '!', 'x264enc', 'key-int-max=30', '!', 'h264parse', '!', 'mp4mux',
    '!', 'filesink', `location=${file}`], { stdio: ['ignore', 'ignore', 'inherit'] });
  return file;
}

// The top-level boxes of an MP4 file: { type, start, size, header }.
function topLevelBoxes(bytes) {
  const boxes = [];
  for (let at = 0; at + 8 <= bytes.length;) {
    let size = bytes.readUInt32BE(at);
    let header = 8;
    if (size === 1) { size = Number(bytes.readBigUInt64BE(at + 8)); header = 16; }
    if (size === 0) size = bytes.length - at;
    boxes.push({ type: bytes.toString('latin1', at + 4, at + 8), start: at, size, header });
    at += size;
  }
  return boxes;
}

// greyVideo with `padding` zero bytes added at the end of its media data:
// the samples keep their offsets and the index ("moov") follows the data.
function paddedGreyVideo(padding) {
  const file = path.join(dir, `grey-padded-${padding}.mp4`);
  if (fs.existsSync(file)) return file;
  const bytes = fs.readFileSync(greyVideo());
  const boxes = topLevelBoxes(bytes);
  const mdat = boxes.find((box) => box.type === 'mdat');
  const moov = boxes.find((box) => box.type === 'moov');
  if (!mdat || !moov || moov.start < mdat.start || mdat.header !== 8) throw new Error('unexpected MP4 layout');
  const end = mdat.start + mdat.size;
  const grown = Buffer.concat([bytes.subarray(0, end), Buffer.alloc(padding), bytes.subarray(end)]);
  grown.writeUInt32BE(mdat.size + padding, mdat.start);
  fs.writeFileSync(file, grown);
  return file;
}

// Serves `files` ({ '/name': path }) honouring "Range: bytes=a-b", logging
// each request as { path, range }. Resolves with { url(path), log, close() }.
function rangeServer(files) {
  const log = [];
  const server = http.createServer((request, response) => {
    const range = request.headers.range || null;
    log.push({ path: request.url, range });
    const file = files[request.url];
    if (!file) { response.writeHead(404); response.end(); return; }
    const bytes = fs.readFileSync(file);
    const match = range && /^bytes=(\d+)-(\d+)$/.exec(range);
    if (!match) {
      response.writeHead(200, { 'Content-Length': bytes.length, 'Accept-Ranges': 'bytes' });
      response.end(bytes);
      return;
    }
    const first = Number(match[1]);
    const last = Math.min(Number(match[2]), bytes.length - 1);
    if (first >= bytes.length) {
      response.writeHead(416, { 'Content-Range': `bytes */${bytes.length}` });
      response.end();
      return;
    }
    response.writeHead(206, { 'Content-Range': `bytes ${first}-${last}/${bytes.length}`,
      'Content-Length': last - first + 1 });
    response.end(bytes.subarray(first, last + 1));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: (p) => `http://127.0.0.1:${port}${p}`, log, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

// What gst-discoverer says of a file: its duration in seconds and its
// streams' lines.
function discover(file) {
  const text = runTool('gst-discoverer-1.0', [file], { encoding: 'utf8' });
  const duration = /Duration: (\d+):(\d+):([\d.]+)/.exec(text);
  return { text, seconds: duration ? Number(duration[1]) * 3600 + Number(duration[2]) * 60 + Number(duration[3]) : NaN };
}

module.exports = { longVideo, twoTrackVideo, paddedGreyVideo, topLevelBoxes, rangeServer, discover };
