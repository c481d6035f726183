// A 60-s 1080p MP4 (14 MB, its index at its end) streamed from a local
// server at a limited rate: the time to the video's first frame, to the
// frame at 30 s after a jump there, and to the frame at 30 s of a fresh
// engine, each against the time the whole file takes to download at that
// rate (what a video that decodes only once all of it is there must wait
// at least), with the share of the file sent by then. Run after
// ./scripts/run.sh (it makes the video in build/test-media/ when missing):
//   node bench/video_stream.js [bytes per second, default 4000000]
'use strict';
const http = require('node:http');
const { createEngine } = require('..');
const { secondsVideo, streamServer } = require('../bindings/node/tests/media_stream_files.js');

const rate = Number(process.argv[2] || 4e6);
const file = secondsVideo();

// The whole file fetched in one request at the same rate.
async function wholeDownload() {
  const server = await streamServer(file, { bytesPerSecond: rate });
  const start = process.hrtime.bigint();
  await new Promise((resolve, reject) => {
    http.get(server.url, (response) => {
      response.on('data', () => {});
      response.on('end', resolve);
    }).on('error', reject);
  });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  await server.close();
  return seconds;
}

function videoPage(engine, uri) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 192);
  engine.setHeight(page, 108);
  engine.appendChild(scene, page);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  const fill = engine.createFill('video');
  engine.setString(fill, 'fill/video/fileURI', uri);
  engine.setFill(graphic, fill);
  engine.setWidth(graphic, 192);
  engine.setHeight(graphic, 108);
  engine.appendChild(page, graphic);
  return { page, fill };
}

async function until(engine, done) {
  while (!done()) {
    engine.update();
    await new Promise((resolve) => setImmediate(resolve));
  }
}

// Seconds until the page's export at `time` has its frame.
async function frameAt(engine, page, time) {
  engine.setPlaybackTime(page, time);
  let settled = false;
  const start = process.hrtime.bigint();
  engine.exportToBuffer(page, 'application/octet-stream').then(() => { settled = true; }, (error) => {
    throw error;
  });
  await until(engine, () => settled);
  return Number(process.hrtime.bigint() - start) / 1e9;
}

async function streamed(jump) {
  const server = await streamServer(file, { bytesPerSecond: rate });
  const engine = createEngine('', 'cpu');
  const { page, fill } = videoPage(engine, server.url);
  const start = process.hrtime.bigint();
  const rows = [];
  if (jump) {
    const first = await frameAt(engine, page, 0);
    rows.push(['first frame', first, server.sent()]);
    const at30 = await frameAt(engine, page, 30);
    rows.push(['frame at 30 s after it', at30, server.sent()]);
  } else {
    await until(engine, () => engine.unstable_isAVResourceLoaded(fill));
    await frameAt(engine, page, 30);
    rows.push(['frame at 30 s, fresh', Number(process.hrtime.bigint() - start) / 1e9, server.sent()]);
  }
  engine.dispose();
  await server.close();
  return { rows, size: server.size };
}

async function main() {
  const whole = await wholeDownload();
  const a = await streamed(true);
  const b = await streamed(false);
  console.log(`${(a.size / 1e6).toFixed(1)} MB at ${(rate / 1e6).toFixed(1)} MB/s: whole download ${whole.toFixed(2)} s`);
  console.log('measure                     seconds  of whole download  bytes sent');
  for (const [what, seconds, sent] of [...a.rows, ...b.rows]) {
    console.log(`${what.padEnd(26)} ${seconds.toFixed(3).padStart(8)}  ${(seconds / whole).toFixed(3).padStart(17)}  ` +
      `${((100 * sent) / a.size).toFixed(1).padStart(9)} %`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
