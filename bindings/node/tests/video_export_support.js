// Shared by the video export tests: a small animated page, the export run
// to its result by update(), and the reading of an exported file through
// GStreamer's own demuxer and decoder.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { runMediaExport, timedPage } = require('./media_engine.js');
const { dir } = require('./media_files.js');
const { runTool } = require('./run_tool.js');

const WIDTH = 64;
const HEIGHT = 48;

// A page of WIDTH x HEIGHT px lasting `seconds`: a light background and a
// dark square that fades in over its first second.
function animatedPage(engine, seconds) {
  const page = timedPage(engine, [WIDTH, HEIGHT], seconds);
  const scene = engine.getParent(page);
  engine.setColorRGBA(engine.getFill(page), 'fill/color/value', 0.9, 0.85, 0.8, 1);
  const square = engine.create('graphic');
  engine.setShape(square, engine.createShape('rect'));
  engine.setFill(square, engine.createFill('color'));
  engine.setColorRGBA(engine.getFill(square), 'fill/color/value', 0.1, 0.2, 0.5, 1);
  engine.setPositionX(square, 16);
  engine.setPositionY(square, 8);
  engine.setWidth(square, 32);
  engine.setHeight(square, 32);
  engine.appendChild(page, square);
  engine.setDuration(square, seconds);
  const fade = engine.createAnimation('fade');
  engine.setInAnimation(square, fade);
  engine.setDuration(fade, 1);
  return { scene, page, square };
}

// Runs update() until the export's result arrives.
async function exportVideo(engine, block, { timeOffset = 0, duration = 1, mimeType = 'video/mp4', options = {} } = {}) {
  return runMediaExport(engine, (progress, result) =>
    engine.exportVideoToBuffer(block, timeOffset, duration, mimeType, progress, result, options), 120000);
}

function writeVideo(data, name) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, data);
  return file;
}

// What gst-discoverer reports: the duration in seconds and the report.
function discover(file) {
  const report = runTool('gst-discoverer-1.0', [file], { encoding: 'utf8' });
  const [, h, m, s] = report.match(/Duration: (\d+):(\d+):([\d.]+)/);
  return { seconds: Number(h) * 3600 + Number(m) * 60 + Number(s), report };
}

// Every frame of the file decoded to I420 (the codec's own pixels, without
// a conversion back to RGB), one Buffer per frame.
function decodeFrames(file, width, height) {
  const raw = runTool('gst-launch-1.0', ['-q', 'filesrc', `location=${file}`, '!', 'qtdemux', '!', 'h264parse',
    '!', 'avdec_h264', '!', 'video/x-raw,format=I420', '!', 'fdsink', 'fd=1'], { maxBuffer: 1 << 28 });
  return splitFrames(raw, width * height * 3 / 2);
}

// RGBA pixels in the I420 form the encoder gets them in.
function toI420(rgba, width, height) {
  const raw = runTool('gst-launch-1.0', ['-q', 'fdsrc', 'fd=0', '!', 'rawvideoparse', 'format=rgba',
    `width=${width}`, `height=${height}`, '!', 'videoconvert', '!', 'video/x-raw,format=I420', '!', 'fdsink', 'fd=1'],
  { input: Buffer.from(rgba), maxBuffer: 1 << 28 });
  return splitFrames(raw, width * height * 3 / 2)[0];
}

function splitFrames(raw, size) {
  assert.equal(raw.length % size, 0, 'whole frames');
  const frames = [];
  for (let at = 0; at < raw.length; at += size) frames.push(raw.subarray(at, at + size));
  return frames;
}

module.exports = { WIDTH, HEIGHT, animatedPage, exportVideo, writeVideo, discover, decodeFrames, toI420 };
