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

module.exports = { addGraphic };
