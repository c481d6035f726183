// The kinds of block whose keys the property tests set, and reading and
// writing a key by its type: used by property_round_trip.test.js and the
// edge value sweep (property_sweep.js).
'use strict';
const { EFFECTS, BLURS, ANIMATIONS } = require('./blocks_support.js');
const { typedSetterOf } = require('./typed_setters.js');

const DESIGN_BLOCKS = ['page', 'text', 'audio', 'track', 'cutout', 'caption', 'captionTrack', 'graphic', 'group'];
const FILLS = ['color', 'image', 'video', 'pixelStream', 'gradient/linear', 'gradient/radial', 'gradient/conical'];
const SHAPES = ['rect', 'ellipse', 'line', 'star', 'polygon', 'vector_path'];
const TEXT_ANIMATIONS = new Set(['block_swipe_text', 'merge_text', 'spread_text', 'typewriter_text']);

// What the document forms leave out on purpose, by kind and key: a load
// gives the default back.
const NOT_IN_DOCUMENTS = [
  // Whether a block is playing is the state of a player, not of the design.
  ['audio', /^playback\/playing$/],
  ['fill/video', /^playback\/playing$/],
  // The picture of a pixel stream and its orientation come from the host,
  // frame after frame.
  ['fill/pixelStream', /^fill\/pixelStream\/orientation$/],
  // The legacy font reference of texts is read from old documents only.
  ['text', /^text\/externalReference$/],
  ['caption', /^caption\/externalReference$/],
  // The selective adjustments effect keeps its settings in memory only.
  ['effect/hsp_selective_adjustments', /^effect\//],
];

// The value of `key` through the getter of its type; for a typed setter
// (type "Typed"), its reading of what `value` set.
function read(engine, block, key, type, value) {
  switch (type) {
    case 'Typed': return typedSetterOf(key).get(engine, block, value);
    case 'Struct':
      if (key === 'fill/gradient/colors') return engine.getGradientColorStops(block, key);
      if (key === 'stroke/dashArray') return engine.getStrokeDashArray(block);
      return engine.getSourceSet(block, key);
    case 'SourceSet': return engine.getSourceSet(block, key);
    default: return engine[`get${type}`](block, key);
  }
}

// Sets `value` through the setter of the key's type, or through the typed
// setter that `key` names.
function write(engine, block, key, type, value) {
  if (type === 'Typed') return typedSetterOf(key).set(engine, block, value);
  if (type !== 'Struct') return engine[`set${type}`](block, key, value);
  if (key === 'fill/gradient/colors') return engine.setGradientColorStops(block, key, value);
  if (key === 'stroke/dashArray') return engine.setStrokeDashArray(block, value);
  return engine.setSourceSet(block, key, value);
}

// The type of each readable key, asked once (keys are the same in every
// engine).
const readableTypes = new Map();
function readableType(engine, key) {
  if (!readableTypes.has(key)) readableTypes.set(key, engine.isPropertyReadable(key) ? engine.getPropertyType(key) : null);
  return readableTypes.get(key);
}

// The kinds of block: each makes a new one under the page and gives the
// design block that carries it (found again after a load by its UUID) and
// the way from that block to the one whose keys are set.
function kinds(engine) {
  const own = (block) => block;
  const list = DESIGN_BLOCKS.map((name) => ({
    name,
    make(page) {
      if (name === 'group') {
        const graphics = [engine.create('graphic'), engine.create('graphic')];
        for (const graphic of graphics) engine.appendChild(page, graphic);
        return engine.group(graphics);
      }
      const block = engine.create(name);
      engine.appendChild(name === 'page' ? engine.getParent(page) : page, block);
      return block;
    },
    target: own,
  }));
  const graphicWith = (attach) => (page) => {
    const graphic = engine.create('graphic');
    engine.appendChild(page, graphic);
    attach(graphic);
    return graphic;
  };
  for (const fill of FILLS) {
    list.push({ name: `fill/${fill}`, make: graphicWith((g) => engine.setFill(g, engine.createFill(fill))),
      target: (g) => engine.getFill(g) });
  }
  for (const shape of SHAPES) {
    list.push({ name: `graphic with shape/${shape}`, make: graphicWith((g) => engine.setShape(g, engine.createShape(shape))),
      target: own });
    list.push({ name: `shape/${shape}`, make: graphicWith((g) => engine.setShape(g, engine.createShape(shape))),
      target: (g) => engine.getShape(g) });
  }
  for (const effect of EFFECTS) {
    list.push({ name: `effect/${effect}`, make: graphicWith((g) => engine.appendEffect(g, engine.createEffect(effect))),
      target: (g) => engine.getEffects(g)[0] });
  }
  for (const blur of BLURS) {
    list.push({ name: `blur/${blur}`, make: graphicWith((g) => engine.setBlur(g, engine.createBlur(blur))),
      target: (g) => engine.getBlur(g) });
  }
  for (const animation of ANIMATIONS) {
    const loop = animation.endsWith('_loop');
    list.push({
      name: `animation/${animation}`,
      make(page) {
        const block = engine.create(TEXT_ANIMATIONS.has(animation) ? 'text' : 'graphic');
        engine.appendChild(page, block);
        engine[loop ? 'setLoopAnimation' : 'setInAnimation'](block, engine.createAnimation(animation));
        return block;
      },
      target: (b) => engine[loop ? 'getLoopAnimation' : 'getInAnimation'](b),
    });
  }
  return list;
}

module.exports = { DESIGN_BLOCKS, NOT_IN_DOCUMENTS, read, write, readableType, kinds };
