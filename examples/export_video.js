// Exports a two-second video: a page of 320 × 180 on which a square slides
// in and a caption fades in, written as an MP4 file (H.264 video, AAC
// audio). The export renders one frame per engine.update(), reports its
// progress through one callback and delivers the file through another, so
// the script keeps the frame loop going until the file has arrived.
// Usage: node examples/export_video.js [output file]
// (default: build/example.mp4 in the checkout).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { createEngine } = require('..');

async function main() {
  const output = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'example.mp4'));
  const engine = createEngine('', 'cpu');
  try {
    // A video scene: its pages and blocks have durations and time offsets.
    const scene = engine.createVideoScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 320);
    engine.setHeight(page, 180);
    engine.setDuration(page, 2);

    const square = engine.create('graphic');
    engine.setShape(square, engine.createShape('rect'));
    const fill = engine.createFill('color');
    engine.setColorRGBA(fill, 'fill/color/value', 0.9, 0.3, 0.2, 1);
    engine.setFill(square, fill);
    engine.setPositionX(square, 40);
    engine.setPositionY(square, 40);
    engine.setWidth(square, 100);
    engine.setHeight(square, 100);
    engine.appendChild(page, square);
    engine.setInAnimation(square, engine.createAnimation('slide'));

    const caption = engine.create('text');
    engine.replaceText(caption, 'Hello');
    engine.setPositionX(caption, 170);
    engine.setPositionY(caption, 70);
    engine.setWidth(caption, 140);
    engine.appendChild(page, caption);
    engine.setTimeOffset(caption, 0.5);
    engine.setDuration(caption, 1.5);
    engine.setInAnimation(caption, engine.createAnimation('fade'));

    // The export answers through its callbacks; each update() renders a
    // frame. The loop gives the event loop a turn between frames, on which
    // the callbacks arrive.
    let result;
    engine.exportVideoToBuffer(page, 0, 2, 'video/mp4',
      (rendered, encoded, total) => process.stdout.write(`\rframe ${rendered} of ${total} (${encoded} in the file)`),
      (error, data) => { result = { error, data }; },
      { framerate: 30 });
    while (result === undefined) {
      engine.update();
      await new Promise((resolve) => setImmediate(resolve));
    }
    process.stdout.write('\n');
    if (result.error) throw result.error;
    fs.mkdirSync(path.dirname(output), { recursive: true });
    fs.writeFileSync(output, result.data);
    console.log(`Wrote ${output} (${result.data.length} bytes)`);
  } finally {
    engine.dispose();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
