// Builds a scene with one page, a few graphics and two text blocks, saves it as a scene file
// and exports the page as a PNG and the scene as a PDF next to it.
// Usage: node examples/save_scene.js [output file]
// (default: build/example.scene in the checkout; the pictures get the same
// name with .png and .pdf).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { createEngine, pump } = require('..');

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

    // A title and a paragraph in two styles: the paragraph's last words in
    // the title's colour. Font sizes are points, drawn at the scene's 300
    // DPI: the 12 pt title is 50 px high and the 5 pt paragraph about 21 px
    // on this 800 x 600 px page (docs/api.md, "Units").
    const title = engine.create('text');
    engine.setString(title, 'text/text', 'Vantor sample scene');
    engine.setFloat(title, 'text/fontSize', 12);
    engine.setPositionX(title, 100);
    engine.setPositionY(title, 60);
    engine.setWidth(title, 600);
    engine.setHeightMode(title, 'Auto');
    engine.appendChild(page, title);
    const words = 'Three shapes, a title and this paragraph, laid out and exported together.';
    const paragraph = engine.create('text');
    engine.setString(paragraph, 'text/text', words);
    engine.setFloat(paragraph, 'text/fontSize', 5);
    engine.setPositionX(paragraph, 100);
    engine.setPositionY(paragraph, 420);
    engine.setWidth(paragraph, 600);
    engine.setHeightMode(paragraph, 'Auto');
    engine.appendChild(page, paragraph);
    // Text ranges count graphemes (what a reader sees as one character),
    // not bytes or UTF-16 units.
    const graphemes = (text) => [...new Intl.Segmenter('en', { granularity: 'grapheme' }).segment(text)].length;
    const highlighted = graphemes('Three shapes, a title and this paragraph, ');
    const blue = { colorSpace: 0, components: { x: 0.2, y: 0.5, z: 0.9, w: 1 } };
    engine.setTextColor(paragraph, blue, highlighted, graphemes(words));

    // The engine's promises settle during update(): pump keeps it running.
    // The export waits for the fonts, so the texts are laid out when the
    // scene is saved after it.
    const png = await pump(engine, engine.exportToBuffer(page, 'image/png'));
    const document = await pump(engine, engine.saveSceneToString(scene));
    fs.mkdirSync(path.dirname(output), { recursive: true });
    fs.writeFileSync(output, document);
    console.log(`Saved a scene with 1 page, ${shapes.length} graphics and 2 text blocks (${document.length} bytes) to ${output}`);
    fs.writeFileSync(`${base}.png`, png);
    console.log(`Exported the page as an 800 x 600 PNG (${png.length} bytes) to ${base}.png`);
    const pdf = await pump(engine, engine.exportToBuffer(scene, 'application/pdf'));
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
