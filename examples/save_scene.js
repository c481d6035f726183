// Builds a scene with one page and a few graphics and saves it as a scene
// file. Usage: node examples/save_scene.js [output file]
// (default: build/example.scene in the checkout).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { createEngine } = require('..');

async function main() {
  const output = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'example.scene'));
  const engine = createEngine(path.dirname(output), 'auto');
  try {
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.setWidth(page, 800);
    engine.setHeight(page, 600);
    engine.appendChild(scene, page);

    const shapes = ['rect', 'ellipse', 'star'];
    shapes.forEach((shapeType, index) => {
      const graphic = engine.create('graphic');
      engine.setShape(graphic, engine.createShape(shapeType));
      engine.setFill(graphic, engine.createFill('color'));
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
  } finally {
    engine.dispose();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
