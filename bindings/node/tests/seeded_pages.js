// Pages of content drawn from a seeded generator, for tests that run a
// path over many inputs: a failing case is repeated from its seed.
'use strict';
const { addGraphic } = require('./blocks_support.js');
const { encodePng } = require('./image_files.js');

const SHAPES = ['rect', 'ellipse', 'star', 'polygon'];

const between = (random, low, high) => low + (high - low) * random();
const rgba = (random, alpha = random()) => [random(), random(), random(), alpha];
const color = ([r, g, b, a]) => ({ colorSpace: 0, components: { x: r, y: g, z: b, w: a }, spotColorName: '', tint: 1,
  externalReference: '' });

function randomFill(engine, random) {
  if (random() < 0.7) {
    const fill = engine.createFill('color');
    engine.setColorRGBA(fill, 'fill/color/value', ...rgba(random));
    return fill;
  }
  const fill = engine.createFill('gradient/linear');
  engine.setGradientColorStops(fill, 'fill/gradient/colors', [
    { stop: 0, color: color(rgba(random)) }, { stop: between(random, 0.1, 1), color: color(rgba(random)) }]);
  return fill;
}

// A buffer holding a small PNG of random pixels; its URI.
function randomImage(engine, random) {
  const width = 1 + Math.floor(random() * 24);
  const height = 1 + Math.floor(random() * 24);
  const pixels = Array.from({ length: width * height }, () => rgba(random, random() < 0.5 ? 1 : random())
    .map((c) => Math.round(c * 255)));
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(encodePng(width, height, (x, y) => pixels[y * width + x])));
  return uri;
}

// A new scene whose one page of `size` ([width, height]) holds `count`
// graphics of random shapes, places, fills and strokes. The page's colour
// is opaque, or translucent with `alpha`. With `text`, a text block holds
// `text`; with `image`, one more graphic shows a small PNG of random
// pixels. The scene and its page, not yet updated.
function seededPage(engine, random, [width, height], { count = 4, alpha = false, text, image = false } = {}) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, width);
  engine.setHeight(page, height);
  addSeededContent(engine, random, page, [width, height], { count, alpha, text, image });
  return { scene, page };
}

// Fills `page` of `size` as seededPage does.
function addSeededContent(engine, random, page, [width, height], { count = 4, alpha = false, text, image = false } = {}) {
  engine.setColorRGBA(engine.getFill(page), 'fill/color/value', ...rgba(random, alpha ? between(random, 0, 0.9) : 1));
  const blocks = [];
  for (let i = 0; i < count; i += 1) {
    const frame = [between(random, -0.2, 0.9) * width, between(random, -0.2, 0.9) * height,
      between(random, 0.05, 0.8) * width, between(random, 0.05, 0.8) * height];
    const graphic = addGraphic(engine, page, SHAPES[Math.floor(random() * SHAPES.length)], frame, randomFill(engine, random));
    if (random() < 0.3) {
      engine.setStrokeEnabled(graphic, true);
      engine.setStrokeWidth(graphic, between(random, 0.5, 6));
      engine.setStrokeColorRGBA(graphic, ...rgba(random));
    }
    if (random() < 0.3) engine.setRotation(graphic, between(random, 0, 2 * Math.PI));
    blocks.push(graphic);
  }
  if (image) {
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', randomImage(engine, random));
    blocks.push(addGraphic(engine, page, 'rect', [0.1 * width, 0.1 * height, 0.5 * width, 0.5 * height], fill));
  }
  if (text !== undefined) {
    const block = engine.create('text');
    engine.appendChild(page, block);
    engine.setPositionX(block, 0.05 * width);
    engine.setPositionY(block, 0.05 * height);
    engine.setWidth(block, 0.9 * width);
    engine.setHeightMode(block, 'Auto');
    engine.replaceText(block, text);
    engine.setTextFontSize(block, between(random, 4, 30));
    engine.setTextColor(block, color(rgba(random, 1)));
    blocks.push(block);
  }
  return blocks;
}

// A size with sides from `low` to `high`.
function randomSize(random, low, high) {
  return [0, 1].map(() => low + Math.floor(random() * (high - low + 1)));
}

module.exports = { seededPage, addSeededContent, randomSize };
