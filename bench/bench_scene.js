'use strict';
// The graphics the benchmarks build their pages of (and the tests that hold
// those pages' documents): alternating rectangles and ellipses with colour
// fills, 9 points square, on a grid of 10-point steps, 100 to a row.
function addGraphic(engine, page, i) {
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape(i % 2 ? 'rect' : 'ellipse'));
  engine.setFill(graphic, engine.createFill('color'));
  engine.appendChild(page, graphic);
  engine.setPositionX(graphic, (i % 100) * 10);
  engine.setPositionY(graphic, Math.floor(i / 100) * 10);
  engine.setWidth(graphic, 9);
  engine.setHeight(graphic, 9);
  return graphic;
}

// A new scene of the engine with one page, 1000 x 1000 unless told, the page
// the benchmarks put their graphics on.
function addScenePage(engine, width = 1000, height = 1000) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, width);
  engine.setHeight(page, height);
  engine.appendChild(scene, page);
  return { scene, page };
}

module.exports = { addGraphic, addScenePage };
