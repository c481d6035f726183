// 300 consecutive frames of a 1080p 30-fps H.264 video fill read back as
// raw pixels (decode, draw and read back), against gst-launch decoding the
// same file alone, and the ratio. Run after ./scripts/run.sh:
//   node bench/video_bench.js [--frames 300]
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { createEngine, pump } = require('..');

const framesArg = process.argv.indexOf('--frames');
const frames = framesArg > 0 ? Number(process.argv[framesArg + 1]) : 300;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-video-bench-'));
const file = path.join(dir, 'bench.mp4');
execFileSync('gst-launch-1.0', ['-q', 'videotestsrc', `num-buffers=${frames}`, 'pattern=ball', '!',
  'video/x-raw,format=I420,width=1920,height=1080,framerate=30/1', '!', 'x264enc', 'bframes=2', 'key-int-max=30',
  'speed-preset=veryfast', '!', 'h264parse', '!', 'mp4mux', '!', 'filesink', `location=${file}`]);

function gstDecode() {
  const start = process.hrtime.bigint();
  execFileSync('gst-launch-1.0', ['-q', 'filesrc', `location=${file}`, '!', 'qtdemux', '!', 'h264parse', '!',
    'openh264dec', '!', 'videoconvert', '!', 'video/x-raw,format=RGBA', '!', 'fakesink']);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function engineFrames() {
  const engine = createEngine(dir, 'cpu');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 1920);
  engine.setHeight(page, 1080);
  engine.appendChild(scene, page);
  const fill = engine.createFill('video');
  engine.setString(fill, 'fill/video/fileURI', `file://${file}`);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setFill(graphic, fill);
  engine.setWidth(graphic, 1920);
  engine.setHeight(graphic, 1080);
  engine.appendChild(page, graphic);
  // The page and the block last as long as the video, so that every frame
  // time lies inside them (a page's export past its end would show the
  // video at times the frames between exports do not).
  engine.setDuration(page, frames / 30);
  engine.setDuration(graphic, frames / 30);
  await pump(engine, engine.forceLoadAVResource(fill));
  await pump(engine, engine.exportToBuffer(page, 'application/octet-stream'));
  const start = process.hrtime.bigint();
  for (let k = 0; k < frames; k++) {
    engine.setPlaybackTime(page, k / 30);
    await pump(engine, engine.exportToBuffer(page, 'application/octet-stream'), 0);
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  engine.dispose();
  return ms;
}

(async () => {
  const gst = gstDecode();
  const ours = await engineFrames();
  console.log(`gst-launch decode: ${gst.toFixed(0)} ms for ${frames} frames`);
  console.log(`engine (decode + draw + read back): ${ours.toFixed(0)} ms, ${(ours / frames).toFixed(1)} ms per frame`);
  console.log(`ratio: ${(ours / gst).toFixed(2)}`);
  fs.rmSync(dir, { recursive: true, force: true });
})();
