// Builds a scene with one page and a few graphics, saves it as a scene file
// and exports the page as a PNG and the scene as a PDF next to it.
// Usage: node examples/save_scene.js [output file]
// (default: build/example.scene in the checkout; the pictures get the same
// name with .png and .pdf).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { createEngine } = require('..');

async function main() {
  const output = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'example.scene'));
  const base = output.replace(/\.scene$/, '');
  const engine = createEngine(path.dirname(output), 'auto');
  try {
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.setWidth(page, 800);
    engine.setHeight(page, 600);
    engine.appendChild(scene, page);

    const shapes = [
      ['rect', [0.9, 0.3, 0.2, 1]],
      ['ellipse', [0.2, 0.5, 0.9, 1]],
      ['star', [0.95, 0.75, 0.1, 1]],
    ];
    shapes.forEach(([shapeType, color], index) => {
      const graphic = engine.create('graphic');
      engine.setShape(graphic, engine.createShape(shapeType));
      const fill = engine.createFill('color');
      engine.setColorRGBA(fill, 'fill/color/value', ...color);
      engine.setFill(graphic, fill);
      engine.setPositionX(graphic, 100 + index * 220);
      engine.setPositionY(graphic, 200);
      engine.setWidth(graphic, 180);
      engine.setHeight(graphic, 180);
      engine.appendChild(page, graphic);
    });
    engine.update();

    const document = await engine.saveSceneToString(scene);
    fs.mkdirSync(path.dirname(output), { recursive: true });
    fs.writeFileSync(output, document);
    console.log(`Saved a scene with 1 page and ${shapes.length} graphics (${document.length} bytes) to ${output}`);

    const png = await engine.exportToBuffer(page, 'image/png');
    fs.writeFileSync(`${base}.png`, png);
    console.log(`Exported the page as an 800 x 600 PNG (${png.length} bytes) to ${base}.png`);
    const pdf = await engine.exportToBuffer(scene, 'application/pdf');
    fs.writeFileSync(`${base}.pdf`, pdf);
    console.log(`Exported the scene as a PDF (${pdf.length} bytes) to ${base}.pdf`);
  } finally {
    engine.dispose();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
