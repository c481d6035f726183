// Scenes of several pages drawn from a seeded generator, for the tests that
// compare a scene's exports with one another: pages of different sizes,
// with and without a background, holding shapes, gradients, strokes, text,
// pictures, blurs and drop shadows, turned blocks, clipping groups and
// blend modes on leaves, groups and pages. A failing case is repeated from
// its seed.
'use strict';
const { addGraphic } = require('./blocks_support.js');
const { encodePng } = require('./image_files.js');
const { addSeededContent, randomSize } = require('./seeded_pages.js');

const BLEND_MODES = ['Normal', 'Darken', 'Multiply', 'ColorBurn', 'LinearBurn', 'DarkenColor', 'Lighten', 'Screen',
  'ColorDodge', 'LinearDodge', 'LightenColor', 'Overlay', 'SoftLight', 'HardLight', 'VividLight', 'LinearLight',
  'PinLight', 'HardMix', 'Difference', 'Exclusion', 'Subtract', 'Divide', 'Hue', 'Saturation', 'Color', 'Luminosity'];
const WORDS = ['Grüße', 'page', 'Vantor', 'blend', 'ÆØÅ', 'layers', 'déjà vu', 'seven', 'π ≈ 3.14'];

// A random integer in [0, n).
const below = (random, n) => Math.floor(random() * n);
const pick = (random, list) => list[below(random, list.length)];

// A graphic on `page` showing a PNG of random blocks of colour (some
// translucent) at its own size, one pixel to a pixel of the scene at 72
// DPI, placed on whole pixels: viewers enlarge a picture each in their own
// way, so the pages show none enlarged.
function addPicture(engine, random, page, [width, height]) {
  const [w, h] = [8 + below(random, Math.max(1, width / 2)), 8 + below(random, Math.max(1, height / 2))];
  const cell = 4 + below(random, 6);
  const colours = Array.from({ length: Math.ceil(w / cell) * Math.ceil(h / cell) },
    () => [below(random, 256), below(random, 256), below(random, 256), random() < 0.7 ? 255 : below(random, 256)]);
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, new Uint8Array(encodePng(w, h,
    (x, y) => colours[Math.floor(y / cell) * Math.ceil(w / cell) + Math.floor(x / cell)])));
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  return addGraphic(engine, page, 'rect', [below(random, width / 2), below(random, height / 2), w, h], fill);
}

// Decorates `page` of `size` beyond addSeededContent: blend modes and
// opacity on some of its blocks, a group of two of them (clipped to its
// frame or not, at an opacity, in a blend mode), a turned block, a blur or
// a drop shadow, and maybe a blend mode of the page's own. `modes` is the
// list the blend modes are drawn from.
function decoratePage(engine, random, page, blocks, modes) {
  for (const block of blocks) {
    if (random() < 0.4) engine.setBlendMode(block, pick(random, modes));
    if (random() < 0.3) engine.setOpacity(block, 0.3 + 0.7 * random());
  }
  const graphics = blocks.filter((block) => engine.getType(block) === '//velmar.qor/graphic');
  if (graphics.length >= 3 && random() < 0.8) {
    const group = engine.group(graphics.slice(0, 2));
    if (random() < 0.5) engine.setOpacity(group, 0.4 + 0.6 * random());
    if (random() < 0.6) engine.setBlendMode(group, pick(random, modes));
    if (random() < 0.3) engine.setRotation(group, random() * 2 * Math.PI);
  }
  const effected = pick(random, graphics);
  if (effected !== undefined && random() < 0.5) {
    if (random() < 0.5) {
      const blur = engine.createBlur('uniform');
      engine.setFloat(blur, 'blur/uniform/intensity', 0.2 + 0.5 * random());
      engine.setBlur(effected, blur);
      engine.setBlurEnabled(effected, true);
    } else {
      engine.setDropShadowEnabled(effected, true);
      engine.setDropShadowOffsetX(effected, 2 + 6 * random());
      engine.setDropShadowOffsetY(effected, 2 + 6 * random());
      engine.setDropShadowBlurRadiusX(effected, 1 + 4 * random());
      engine.setDropShadowBlurRadiusY(effected, 1 + 4 * random());
    }
  }
  if (random() < 0.3) engine.setBlendMode(page, pick(random, modes));
}

// A new scene at `dpi` with `pageCount` pages, each of a random size from
// `low` to `high` on a side, filled as above; a third of them have no
// background (their fill off). With `layout` (such as 'VerticalStack') the
// pages go into the scene's stack. The scene and its pages, updated.
function seededScene(engine, random, { pageCount = 4, low = 40, high = 160, dpi = 72, modes = BLEND_MODES,
  layout } = {}) {
  const scene = layout ? engine.createScene(layout) : engine.createScene();
  engine.setFloat(scene, 'scene/dpi', dpi);
  const parent = layout ? engine.getChildren(scene).find((child) => engine.getType(child) === '//velmar.qor/stack')
    : scene;
  const pages = [];
  for (let i = 0; i < pageCount; i += 1) {
    const size = randomSize(random, low, high);
    const page = engine.create('page');
    engine.appendChild(parent, page);
    engine.setWidth(page, size[0]);
    engine.setHeight(page, size[1]);
    const text = random() < 0.6 ? Array.from({ length: 1 + below(random, 4) }, () => pick(random, WORDS)).join(' ')
      : undefined;
    const blocks = addSeededContent(engine, random, page, size, { count: 3 + below(random, 4), text,
      alpha: random() < 0.3 });
    if (random() < 0.6) blocks.splice(below(random, blocks.length + 1), 0, addPicture(engine, random, page, size));
    decoratePage(engine, random, page, blocks, modes);
    if (random() < 0.33) engine.setFillEnabled(page, false);
    pages.push(page);
  }
  engine.update();
  return { scene, pages };
}

module.exports = { seededScene, BLEND_MODES };
