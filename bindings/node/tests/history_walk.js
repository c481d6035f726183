'use strict';
// A seeded walk of edits, history steps, undos, redos, history switches,
// saves and loads, which compares every state an undo, a redo or a switch
// brings back with what a load of that step's document gives in a second
// engine: every block with its type, parent, children, selection and
// readable properties by key, the document itself, and every few checks the
// pixels of the page as drawn (not encoded: an encoder would only add its
// own work on both sides). With resaveEvery, every so many ops the scene as
// it stands saves, loads into a third engine and reads and saves again the
// same; with unwind, the walk ends by undoing to its first step. A walk that
// finds a difference shrinks to the fewest of its calls that still show one
// and prints them.
//
// Used by history_walk.test.js (fixed seeds, a small budget) and by
// bench/history_walk.js (many seeds, long walks).
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { isDeepStrictEqual } = require('node:util');
const { parsedDocument, valuesOf } = require('./document_values.js');
const { encodePng } = require('./image_files.js');

// A small deterministic generator of numbers in [0, 1).
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const readers = {
  Bool: 'getBool', Int: 'getInt', Float: 'getFloat', Double: 'getDouble', String: 'getString', Color: 'getColor',
  Enum: 'getEnum', SourceSet: 'getSourceSet',
};

function attempt(fn) {
  try {
    return fn();
  } catch (error) {
    return `error: ${error.message}`;
  }
}

// The getter of each readable key, by key (a key's type and whether it
// reads are the same for every block and engine).
const getters = new Map();
function getterOf(engine, key) {
  if (!getters.has(key)) getters.set(key, engine.isPropertyReadable(key) ? readers[engine.getPropertyType(key)] : null);
  return getters.get(key);
}

// Every block as the host reads it (or those of the set `only`): type,
// parent, children, selection and every readable property a document holds.
function blocksOf(engine, only = null) {
  const blocks = engine.findAll().filter((block) => only === null || only.has(block));
  return blocks.sort((a, b) => a - b).map((block) => {
    const properties = {};
    for (const key of engine.findAllProperties(block)) {
      const getter = getterOf(engine, key);
      if (getter) properties[key] = attempt(() => engine[getter](block, key));
    }
    return {
      block,
      type: engine.getType(block),
      parent: attempt(() => engine.getParent(block)),
      children: engine.getChildren(block),
      selected: engine.isSelected(block),
      properties,
    };
  });
}

// The scene's document as text, its blocks in the order of their ids.
async function documentOf(engine) {
  const scene = engine.findByType('scene')[0];
  return comparableDocument(await engine.saveSceneToString(scene));
}

// A saved document as documentOf gives it.
function comparableDocument(text) {
  const document = JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
  // The document's settings, which a step does not bring back (the engine
  // keeps its spot colours and text variables).
  for (const key of ['spotColors', 'variables']) delete document[key];
  if (document.templateStrings) delete document.templateStrings.variables;
  document.designElements.sort((a, b) => a.entity - b.entity);
  document.hierarchy.children.sort((a, b) => a.key - b.key);
  // The selection is a set: its order in a document is the storage's.
  document.selected.sort((a, b) => a - b);
  return JSON.stringify(document);
}

// A digest of the page's drawn RGBA bytes (its size is among the page's
// properties), or the error of a page too large to draw. A digest, so that
// what a long walk keeps of every state it compared stays small however
// large its pages grow.
async function pixelsOf(engine) {
  const page = engine.findByType('page')[0];
  if (page === undefined) return null;
  return engine.exportToBuffer(page, 'application/octet-stream')
    .then((bytes) => crypto.createHash('sha256').update(bytes).digest('hex'), (error) => `error: ${error.message}`);
}

async function stateOf(engine, withPixels) {
  const document = await attempt(() => documentOf(engine)).catch((error) => `error: ${error.message}`);
  return { blocks: blocksOf(engine), document, pixels: withPixels ? await pixelsOf(engine) : null };
}

// What a load of each document gives with the walking engine's text
// variables (`variables`, which a step leaves as they are), each document
// read once for each set of them: its blocks and document, and its pixels
// once a check asks for them (a load of the document again, for its export
// only).
function loadsIn(reference) {
  const loaded = new Map();
  const load = async (document, variables) => {
    await reference.loadSceneFromString(document);
    takeVariables(reference, variables);
    reference.update();
  };
  return async (document, withPixels, variables) => {
    const key = `${JSON.stringify(variables)}\n${document}`;
    let state = loaded.get(key);
    if (state === undefined) {
      await load(document, variables);
      state = await stateOf(reference, withPixels);
      loaded.set(key, state);
    } else if (withPixels && state.pixels === null) {
      await load(document, variables);
      state.pixels = await pixelsOf(reference);
    }
    return withPixels ? state : { ...state, pixels: null };
  };
}

// The first difference between two states, as text; null for none.
function differenceOf(actual, expected) {
  if (actual.blocks.length !== expected.blocks.length ||
      actual.blocks.some((b, i) => b.block !== expected.blocks[i].block)) {
    return `blocks ${actual.blocks.map((b) => b.block)} where a load has ${expected.blocks.map((b) => b.block)}`;
  }
  for (let i = 0; i < actual.blocks.length; i++) {
    const a = actual.blocks[i];
    const e = expected.blocks[i];
    for (const field of ['type', 'parent', 'children', 'selected']) {
      if (!isDeepStrictEqual(a[field], e[field])) {
        return `block ${a.block} ${field}: ${JSON.stringify(a[field])}, a load gives ${JSON.stringify(e[field])}`;
      }
    }
    const keys = new Set([...Object.keys(a.properties), ...Object.keys(e.properties)]);
    for (const key of keys) {
      if (!isDeepStrictEqual(a.properties[key], e.properties[key])) {
        return `block ${a.block} (${a.type}) ${key}: ${JSON.stringify(a.properties[key])}, ` +
          `a load gives ${JSON.stringify(e.properties[key])}`;
      }
    }
  }
  if (actual.document !== expected.document) {
    const at = [...actual.document].findIndex((c, i) => c !== expected.document[i]);
    return `the documents differ at ${at}: …${actual.document.slice(Math.max(0, at - 80), at + 80)}… where a load ` +
      `writes …${expected.document.slice(Math.max(0, at - 80), at + 80)}…`;
  }
  if (actual.pixels !== expected.pixels) return 'the pixels differ';
  return null;
}

const shapes = ['rect', 'ellipse', 'polygon', 'star', 'line'];
const blendModes = ['Normal', 'Multiply', 'Screen', 'Darken'];
const strokeStyles = ['Dashed', 'DashedRound', 'Dotted', 'LongDashed', 'LongDashedRound', 'Solid'];
const sceneLayouts = ['Free', 'VerticalStack', 'HorizontalStack', 'DepthStack'];
const designUnits = ['Pixel', 'Millimeter', 'Inch'];
const words = ['alpha', 'beta', 'gamma', 'delta', 'epsilon', 'zeta'];
const allBlendModes = ['PassThrough', 'Normal', 'Darken', 'Multiply', 'ColorBurn', 'Lighten', 'Screen', 'Overlay',
  'SoftLight', 'HardLight', 'Difference', 'Exclusion', 'Hue', 'Saturation', 'Color', 'Luminosity'];
const effectTypes = ['pixelize', 'posterize', 'vignette', 'adjustments'];
const animationTypes = ['fade', 'slide', 'zoom', 'pop', 'spin', 'breathing_loop', 'typewriter_text'];
const textCases = ['Normal', 'Uppercase', 'Lowercase', 'Titlecase'];

// The engine calls of a walk, each written down as it is made.
class Calls {
  constructor(engine) {
    this.engine = engine;
    this.lines = [];
  }

  call(name, ...args) {
    this.lines.push(`${name}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
    return this.engine[name](...args);
  }
}

const isLine = (engine, block) => engine.supportsShape(block) && engine.hasShape(block) &&
  engine.getType(engine.getShape(block)) === '//velmar.qor/shape/line';
const pick = (list, r) => list[Math.floor(r * list.length) % list.length];

// The blocks an edit may take: the page's content (not the page, scene or
// camera), and the page.
function contentOf(engine) {
  return engine.findAll().filter((b) => ['//velmar.qor/graphic', '//velmar.qor/text', '//velmar.qor/group']
    .includes(engine.getType(b)));
}

function containersOf(engine) {
  return [...engine.findByType('page'), ...engine.findByType('group')];
}

// The edits. Each takes the calls and the op's numbers (r[0..] in [0, 1));
// an edit the engine refuses throws, which the walk takes as an answer.
function editsFor(imageUri) {
  const withContent = (fn) => (c, r) => {
    const blocks = contentOf(c.engine);
    if (blocks.length > 0) fn(c, pick(blocks, r[0]), r);
  };
  const withGraphic = (fn) => (c, r) => {
    const graphics = c.engine.findByType('graphic');
    if (graphics.length > 0) fn(c, pick(graphics, r[0]), r);
  };
  const withText = (fn) => (c, r) => {
    const texts = c.engine.findByType('text');
    if (texts.length > 0) fn(c, pick(texts, r[0]), r);
  };
  const size = (r) => Math.round(10 + r * 390);
  return {
    graphic(c, r) {
      const graphic = c.call('create', 'graphic');
      c.call('setShape', graphic, c.call('createShape', pick(shapes, r[0])));
      const fill = c.call('createFill', 'color');
      c.call('setColorRGBA', fill, 'fill/color/value', r[1], 0.5, r[2], 1);
      c.call('setFill', graphic, fill);
      c.call('setPositionX', graphic, Math.round(r[3] * 500));
      c.call('setPositionY', graphic, Math.round(r[4] * 400));
      c.call('setWidth', graphic, size(r[5]));
      c.call('setHeight', graphic, size(r[6]));
      c.call('appendChild', pick(containersOf(c.engine), r[7]), graphic);
    },
    image(c, r) {
      const graphic = c.call('create', 'graphic');
      c.call('setShape', graphic, c.call('createShape', 'rect'));
      const fill = c.call('createFill', 'image');
      c.call('setString', fill, 'fill/image/imageFileURI', imageUri);
      c.call('setFill', graphic, fill);
      c.call('setWidth', graphic, size(r[1]));
      c.call('setHeight', graphic, size(r[2]));
      c.call('appendChild', pick(containersOf(c.engine), r[3]), graphic);
    },
    text(c, r) {
      const text = c.call('create', 'text');
      c.call('appendChild', pick(containersOf(c.engine), r[0]), text);
      c.call('replaceText', text, `${pick(words, r[1])} ${pick(words, r[2])} ${pick(words, r[3])}`);
      if (r[4] < 0.5) c.call('setWidth', text, size(r[5]));
    },
    destroy: withContent((c, block) => c.call('destroy', block)),
    duplicate: withContent((c, block) => c.call('duplicate', block)),
    group(c, r) {
      const parent = pick(containersOf(c.engine), r[0]);
      const children = c.engine.getChildren(parent).filter((b) => contentOf(c.engine).includes(b));
      const chosen = children.filter((_, i) => r[1 + (i % 4)] < 0.6);
      if (chosen.length > 0) c.call('group', chosen);
    },
    ungroup(c, r) {
      const groups = c.engine.findByType('group');
      if (groups.length > 0) c.call('ungroup', pick(groups, r[0]));
    },
    append: withContent((c, block, r) => c.call('appendChild', pick(containersOf(c.engine), r[1]), block)),
    insert: withContent((c, block, r) => c.call('insertChild', pick(containersOf(c.engine), r[1]), block, 0)),
    move: withContent((c, block, r) => {
      c.call('setPositionX', block, Math.round(r[1] * 600) - 50);
      if (r[2] < 0.5) c.call('setPositionY', block, Math.round(r[3] * 500) - 50);
    }),
    width: withContent((c, block, r) => c.call('setWidth', block, size(r[1]) + (r[2] < 0.3 ? 0.7 : 0))),
    height: withContent((c, block, r) => c.call('setHeight', block, size(r[1]))),
    rotate: withContent((c, block, r) => c.call('setRotation', block, r[1] * 3)),
    opacity: withContent((c, block, r) => c.call('setOpacity', block, Math.round(r[1] * 10) / 10)),
    visible: withContent((c, block, r) => c.call('setVisible', block, r[1] < 0.5)),
    name: withContent((c, block, r) => c.call('setName', block, `block ${Math.floor(r[1] * 100)}`)),
    blend: withContent((c, block, r) => c.call('setBlendMode', block, pick(blendModes, r[1]))),
    select: withContent((c, block, r) => c.call(r[1] < 0.5 ? 'select' : 'setSelected', block, true)),
    pageWidth(c, r) {
      const page = c.engine.findByType('page')[0];
      c.call(r[0] < 0.5 ? 'setWidth' : 'setHeight', page, Math.round(300 + r[1] * 500));
    },
    fillColour: withGraphic((c, graphic, r) => {
      c.call('setColorRGBA', c.engine.getFill(graphic), 'fill/color/value', r[1], r[2], r[3], 1);
    }),
    fillEnabled: withGraphic((c, graphic, r) => c.call('setFillEnabled', graphic, r[1] < 0.5)),
    stroke: withContent((c, block, r) => {
      // The stroke of a line shape is left out: a save and a load of it do
      // not give back what was set (a matter of the setters, not of undo).
      if (isLine(c.engine, block)) return;
      c.call('setStrokeEnabled', block, r[1] < 0.8);
      c.call('setStrokeWidth', block, Math.round(1 + r[2] * 9));
      c.call('setStrokeColor', block, { colorSpace: 0, components: { x: r[3], y: 0.2, z: 0.4, w: 1 } });
    }),
    replaceText: withText((c, text, r) => c.call('replaceText', text, `${pick(words, r[1])} ${pick(words, r[2])}`)),
    textColour: withText((c, text, r) => {
      c.call('setTextColor', text, { colorSpace: 0, components: { x: r[1], y: r[2], z: 0.1, w: 1 } }, 0, 3);
    }),
    fontSize: withText((c, text, r) => c.call('setTextFontSize', text, Math.round(8 + r[1] * 40))),
    spotColour: withGraphic((c, graphic, r) => {
      // One colour for the name throughout: the engine's spot colours are
      // not part of a step.
      c.call('setSpotColorRGB', 'Gold', 0.9, 0.8, 0.1);
      c.call('setColorSpot', c.engine.getFill(graphic), 'fill/color/value', 'Gold', Math.round(r[2] * 10) / 10);
    }),
    crop: withGraphic((c, graphic, r) => {
      c.call('setCropScaleX', graphic, 1 + r[1]);
      c.call('setCropTranslationY', graphic, r[2] / 4);
    }),
    // Placeholders on blocks of every kind, also of types without
    // placeholder controls (texts, groups, the scene), and the controls of
    // those that have them. (Not on the camera: its state is not part of a
    // step, an undo leaves it as it is.)
    placeholder(c, r) {
      const blocks = [...contentOf(c.engine), ...['page', 'scene'].flatMap((t) => c.engine.findByType(t))];
      const block = pick(blocks, r[0]);
      c.call('setPlaceholderEnabled', block, r[1] < 0.7);
      if (!c.engine.supportsPlaceholderControls(block)) return;
      c.call(r[2] < 0.5 ? 'setPlaceholderControlsOverlayEnabled' : 'setPlaceholderControlsButtonEnabled', block,
        r[3] < 0.6);
    },
    // Dash styles and patterns, the empty pattern among them, then a width
    // that the pattern does not follow.
    dashes: withContent((c, block, r) => {
      if (isLine(c.engine, block)) return;
      c.call('setStrokeEnabled', block, true);
      if (r[1] < 0.5) c.call('setStrokeStyle', block, pick(strokeStyles, r[2]));
      c.call('setStrokeDashArray', block, r[3] < 0.5 ? [] : [Math.round(1 + r[4] * 20), Math.round(r[5] * 20)]);
      if (r[6] < 0.5) c.call('setStrokeWidth', block, Math.round(1 + r[6] * 30));
    }),
    // The scene's layout, by key or by its method.
    layout(c, r) {
      const scene = c.engine.findByType('scene')[0];
      const layout = pick(sceneLayouts, r[1]);
      if (r[0] < 0.6) c.call('setEnum', scene, 'scene/layout', layout);
      else c.call('setSceneLayout', scene, layout);
    },
    // The scene's design unit, by key or by its method: every length is
    // converted, the camera's zoom with them.
    designUnit(c, r) {
      const scene = c.engine.findByType('scene')[0];
      const unit = pick(designUnits, r[1]);
      if (r[0] < 0.5) c.call('setEnum', scene, 'scene/designUnit', unit);
      else c.call('setDesignUnit', scene, unit);
    },
    // A text that sizes itself to its content, emptied or not.
    autoSize: withText((c, text, r) => {
      if (r[1] < 0.7) c.call('setWidthMode', text, 'Auto');
      if (r[2] < 0.7) c.call('setHeightMode', text, 'Auto');
      if (r[3] < 0.5) c.call('replaceText', text, '');
    }),
    // A page copied with its blocks, beside the original or on its own
    // (then attached to the scene later, or never).
    duplicatePage(c, r) {
      const page = pick(c.engine.findByType('page'), r[0]);
      const copy = c.call('duplicate', page, r[1] < 0.5);
      if (r[1] >= 0.5 && r[2] < 0.5) c.call('appendChild', c.engine.findByType('scene')[0], copy);
    },
    // A page's own grid: which grid applies, whether it shows and snaps,
    // its spacing (which a change of the design unit converts) and colour.
    pageGrid(c, r) {
      const page = pick(c.engine.findByType('page'), r[0]);
      if (page === undefined) return;
      if (r[1] < 0.3) {
        c.call('setEnum', page, 'page/guides/source', r[2] < 0.7 ? 'Custom' : 'Document');
      } else if (r[1] < 0.55) {
        const key = r[2] < 0.5 ? 'page/guides/gridEnabled' : 'page/guides/gridSnapEnabled';
        c.call('setBool', page, key, r[3] < 0.7);
      } else if (r[1] < 0.85) {
        const axis = r[2] < 0.5 ? 'X' : 'Y';
        c.call('setFloat', page, `page/guides/gridSpacing${axis}`, Math.round(1 + r[3] * 40));
      } else {
        const components = { x: r[2], y: 0.5, z: r[3], w: 1 };
        c.call('setColor', page, 'page/guides/gridColor', { colorSpace: 0, components });
      }
    },
    // Effect stacks: effects appended (up to a few a block, which a lowered
    // "effects/maxPerBlock" refuses to load), switched off or taken away.
    effects: withContent((c, block, r) => {
      if (!c.engine.supportsEffects(block)) return;
      const effects = c.engine.getEffects(block);
      if (r[1] < 0.6 || effects.length === 0) {
        c.call('appendEffect', block, c.call('createEffect', pick(effectTypes, r[2])));
      } else if (r[1] < 0.8) {
        c.call('removeEffect', block, Math.floor(r[3] * effects.length));
      } else {
        c.call('setEffectEnabled', pick(effects, r[3]), r[4] < 0.5);
      }
    }),
    // A block grouped on its own one to three times over: trees deeper than
    // a lowered "documents/maxHierarchyDepth".
    deepGroup: withContent((c, block, r) => {
      let grouped = block;
      for (let i = 0; i <= Math.floor(r[1] * 3); i++) grouped = c.call('group', [grouped]);
    }),
    // Every blend mode, on groups too (where "PassThrough" is the default).
    blendMode: withContent((c, block, r) => c.call('setBlendMode', block, pick(allBlendModes, r[1]))),
    // Styles of a range of a text's characters.
    textRange: withText((c, text, r) => {
      const length = c.engine.getString(text, 'text/text').length;
      const from = Math.floor(r[1] * length);
      const to = Math.min(length, from + 1 + Math.floor(r[2] * 6));
      if (r[3] < 0.4) c.call('setTextFontSize', text, Math.round(8 + r[4] * 40), from, to);
      else if (r[3] < 0.7) c.call('setTextCase', text, pick(textCases, r[4]), from, to);
      else c.call('setTextFontWeight', text, r[4] < 0.5 ? 'bold' : 'normal', from, to);
    }),
    // A text variable set (short or long), removed, or shown by a text. The
    // variables are the engine's, not a step's: an undo keeps them.
    variable(c, r) {
      if (r[0] < 0.45) {
        const tail = r[2] < 0.5 ? ` ${pick(words, r[3]).repeat(1 + Math.floor(r[4] * 8))}` : '';
        c.call('setVariableString', 'guest', `${pick(words, r[1])}${tail}`);
      } else if (r[0] < 0.7) {
        if (c.engine.findAllVariables().includes('guest')) c.call('removeVariable', 'guest');
      } else {
        const texts = c.engine.findByType('text');
        if (texts.length > 0) c.call('replaceText', pick(texts, r[5]), `${pick(words, r[6])} {{guest}}`);
      }
    },
    // An image fill given by a source set of one or two sizes.
    sourceSet: withGraphic((c, graphic, r) => {
      const fill = c.call('createFill', 'image');
      const sources = [{ uri: imageUri, width: 8, height: 6 }];
      if (r[1] < 0.5) sources.push({ uri: imageUri, width: 16, height: 12 });
      c.call('setSourceSet', fill, 'fill/image/sourceSet', sources);
      c.call('setFill', graphic, fill);
    }),
    // An in, out or loop animation, with a duration at times.
    animation: withContent((c, block, r) => {
      if (!c.engine.supportsAnimation(block)) return;
      const animation = c.call('createAnimation', pick(animationTypes, r[1]));
      c.call(pick(['setInAnimation', 'setOutAnimation', 'setLoopAnimation'], r[2]), block, animation);
      if (r[3] < 0.5) c.call('setDuration', animation, Math.round(2 + r[4] * 20) / 10);
    }),
    // Names, vector paths and texts long enough for lowered budgets of their
    // kinds to refuse them.
    longStrings: withContent((c, block, r) => {
      const count = 1 + Math.floor(r[2] * 8);
      if (r[1] < 0.35) {
        c.call('setName', block, `${pick(words, r[3])} `.repeat(count).trim());
      } else if (r[1] < 0.7) {
        const graphics = c.engine.findByType('graphic');
        if (graphics.length === 0) return;
        const shape = c.call('createShape', 'vector_path');
        const segments = Array.from({ length: count }, (_, i) => `L ${10 * (i + 1)} ${i % 2 === 0 ? 20 : 0}`);
        c.call('setString', shape, 'shape/vector_path/path', `M 0 0 ${segments.join(' ')} Z`);
        c.call('setShape', pick(graphics, r[4]), shape);
      } else {
        const texts = c.engine.findByType('text');
        if (texts.length > 0) c.call('replaceText', pick(texts, r[4]), Array.from({ length: count }, (_, i) => words[i % 6]).join(' '));
      }
    }),
  };
}

// Around one undo, redo or switch a walk lowers one of these limits, to one
// of its values (or one that the numbers of the document the scene showed
// before give), and sets it back after.
const lowerable = [
  ['effects/maxPerBlock', () => [1, 2]],
  ['text/maxNameLength', () => [8, 16, 30]],
  ['shapes/maxPathLength', () => [20, 40, 80]],
  ['text/maxLength', () => [6, 12, 20]],
  ['documents/maxHierarchyDepth', () => [2, 3, 4]],
  ['documents/maxBlocks', (document) => {
    const blocks = parsedDocument(document).designElements.length;
    return [blocks - 2, blocks - 1, blocks, blocks + 1];
  }],
  ['documents/maxValues', (document) => {
    const values = valuesOf(parsedDocument(document));
    return [values - 20, values - 1, values, values + 20];
  }],
];

// The engine's text variables, by name.
function variablesOf(engine) {
  return Object.fromEntries(engine.findAllVariables().sort().map((name) => [name, engine.getVariableString(name)]));
}

// The reference takes the walking engine's variables (which a step does not
// bring back, and a load of the step's document sets).
function takeVariables(reference, variables) {
  for (const name of reference.findAllVariables()) {
    if (!(name in variables)) reference.removeVariable(name);
  }
  for (const [name, value] of Object.entries(variables)) {
    if (!reference.findAllVariables().includes(name) || reference.getVariableString(name) !== value) {
      reference.setVariableString(name, value);
    }
  }
}


// The edits, and last a limit lowered around an undo, a redo or a switch
// (runOps takes that op itself).
const editKinds = [...Object.keys(editsFor('')), 'lowered'];
// The settings of the wide walks (bench/history_walk.js --wide), in every
// engine of the walk: effect stacks, groups and names run into them.
const wideSettings = { 'effects/maxPerBlock': 6, 'documents/maxHierarchyDepth': 8, 'documents/maxTokenLength': 100 };

// One op of a walk: its kind and its numbers; the edit is one of `kinds`.
function randomOp(random, kinds) {
  const r = Array.from({ length: 8 }, random);
  const roll = random();
  let kind;
  if (roll < 0.16) kind = 'step';
  else if (roll < 0.34) kind = 'undo';
  else if (roll < 0.47) kind = 'redo';
  else if (roll < 0.5) kind = 'switch';
  else if (roll < 0.51) kind = 'reload';
  else if (roll < 0.54) kind = 'update';
  else kind = pick(kinds, random());
  return { kind, r };
}

function imageFile() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'history-walk-'));
  const file = path.join(dir, 'picture.png');
  fs.writeFileSync(file, encodePng(8, 6, (x, y) => [x * 30, y * 40, 120, 255]));
  return { uri: `file://${file}`, dir, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// Runs the ops on a new engine. Answers { checks, failure } where failure
// is { at, what, lines } (the op at which the first difference showed, what
// differed and the calls made up to it) or null.
async function runOps(mod, ops,
  { pixelsEvery = 0, resaveEvery = 0, unwind = false, image = { uri: '', dir: '' }, settings = {}, onOp = null } = {}) {
  const made = () => {
    const made = mod.createEngine(image.dir, 'cpu');
    for (const [key, value] of Object.entries(settings)) made.setSettingInt(key, value);
    return made;
  };
  const engine = made();
  const reference = made();
  const resaves = resaveEvery > 0 ? made() : null;
  const resaved = new Map();
  const c = new Calls(engine);
  const edits = editsFor(image.uri);
  const expectedOf = loadsIn(reference);
  let checks = 0;
  try {
    const scene = c.call('createScene');
    const page = c.call('create', 'page');
    c.call('appendChild', scene, page);
    c.call('setWidth', page, 600);
    c.call('setHeight', page, 500);
    c.call('update');
    // What each history recorded: its documents, its current index.
    let histories = new Map([[engine.getActiveHistory(), { documents: [], index: -1 }]]);
    const active = () => histories.get(engine.getActiveHistory());
    const record = async () => {
      const history = active();
      history.documents.splice(history.index + 1);
      history.documents.push(await documentText(engine));
      history.index = history.documents.length - 1;
    };
    await record();
    const check = async (what) => {
      const history = active();
      if (history.index < 0) return null;
      checks++;
      const document = history.documents[history.index];
      const withPixels = pixelsEvery > 0 && checks % pixelsEvery === 0;
      const expected = await expectedOf(document, withPixels, variablesOf(engine));
      const difference = differenceOf(await stateOf(engine, withPixels), expected);
      return difference ? `${what}: ${difference}` : null;
    };
    for (let at = 0; at < ops.length; at++) {
      const { kind, r } = ops[at];
      let found = null;
      if (kind === 'step') {
        c.call('addUndoStep');
        c.call('update');
        await record();
      } else if (kind === 'undo' || kind === 'redo') {
        const can = kind === 'undo' ? engine.canUndo() : engine.canRedo();
        if (can) {
          attempt(() => c.call(kind));
          c.call('update');
          active().index += kind === 'undo' ? -1 : 1;
          found = await check(kind);
        }
      } else if (kind === 'switch') {
        found = await switchHistory(c, histories, r, check);
      } else if (kind === 'lowered') {
        found = await loweredStep(c, reference, histories, r, check);
      } else if (kind === 'reload') {
        const text = await engine.saveSceneToString(engine.findByType('scene')[0]);
        c.lines.push(`loadSceneFromString(await saveSceneToString(${engine.findByType('scene')[0]}))`);
        await engine.loadSceneFromString(text);
        c.call('update');
        // A load clears the history: the other histories are left behind.
        histories = new Map([[engine.getActiveHistory(), { documents: [], index: -1 }]]);
        if (engine.canUndo() || engine.canRedo()) {
          found = 'a load leaves steps to undo or redo';
        } else {
          c.call('addUndoStep');
          c.call('update');
          await record();
        }
      } else if (kind === 'update') {
        c.call('update');
      } else {
        attempt(() => edits[kind](c, r));
        if (r[7] < 0.5) c.call('update');
      }
      if (!found && resaves && at % resaveEvery === 0) {
        checks++;
        found = await resaveDifference(engine, resaves, resaved);
      }
      if (found) return { checks, failure: { at, what: found, lines: c.lines } };
      if (onOp) onOp(at, engine);
    }
    // Undo to the first step: each step on the way, and the first itself,
    // is what a load of its document gives.
    while (unwind && engine.canUndo()) {
      attempt(() => c.call('undo'));
      c.call('update');
      active().index -= 1;
      const found = await check('undo to the start');
      if (found) return { checks, failure: { at: ops.length - 1, what: found, lines: c.lines } };
    }
    if (unwind && active().index > 0) {
      return { checks, failure: { at: ops.length - 1, what: `undo stopped at step ${active().index}`, lines: c.lines } };
    }
    return { checks, failure: null };
  } finally {
    engine.dispose();
    reference.dispose();
    resaves?.dispose();
  }
}

// The blocks of the scene as the host reads them, without those outside it
// (a document holds the scene's blocks only, and those outside are not
// read), and its document as text: `saved`, the text it was saved to just
// before, or a save of it.
async function sceneStateOf(engine, saved = null) {
  const scene = engine.findByType('scene')[0];
  const inScene = new Set();
  const visit = (block) => {
    inScene.add(block);
    for (const child of engine.getChildren(block)) visit(child);
  };
  if (scene !== undefined) visit(scene);
  // The fills and shapes of the scene's blocks, read once for all blocks.
  const kept = new Set(inScene);
  for (const user of engine.findAll()) {
    if (!inScene.has(user)) continue;
    if (engine.supportsFill(user) && engine.hasFill(user)) kept.add(engine.getFill(user));
    if (engine.supportsShape(user) && engine.hasShape(user)) kept.add(engine.getShape(user));
  }
  const document = saved === null
    ? await attempt(() => documentOf(engine)).catch((error) => `error: ${error.message}`)
    : attempt(() => comparableDocument(saved));
  return { blocks: blocksOf(engine, kept), document, pixels: null };
}

// The scene as it stands (not only at a step) saves, loads into a second
// engine and saves again as the same document, with the same blocks read
// back; a scene that does not save is a difference too. `loaded` holds what
// the second engine read and saved of each document it loaded: a document
// saved again (the scene unchanged, or back at an earlier state) is
// compared with that, not loaded again.
async function resaveDifference(engine, other, loaded) {
  const scene = engine.findByType('scene')[0];
  let text;
  try {
    engine.update();
    text = await engine.saveSceneToString(scene);
  } catch (error) {
    return `the scene does not save: ${error.message}`;
  }
  let expected = loaded.get(text);
  if (expected === undefined) {
    try {
      await other.loadSceneFromString(text);
      // A load leaves the engine's text variables: the other engine takes
      // those of this one, which its document holds.
      takeVariables(other, variablesOf(engine));
      other.update();
    } catch (error) {
      return `the saved scene does not load: ${error.message}`;
    }
    expected = withoutPageDimensions(await sceneStateOf(other));
    loaded.set(text, expected);
  }
  const difference = differenceOf(withoutPageDimensions(await sceneStateOf(engine, text)), expected);
  return difference ? `save, load, save: ${difference}` : null;
}

// A scene without a page format takes its page dimensions from its last
// page as it loads: a load derives them, the scene as edited need not hold
// them yet.
function withoutPageDimensions(state) {
  for (const block of state.blocks) {
    delete block.properties['scene/pageDimensions/width'];
    delete block.properties['scene/pageDimensions/height'];
  }
  if (typeof state.document === 'string') {
    state.document = state.document.replace(/"pageDimensions":\{"version":1,"width":[^,]*,"height":[^}]*\}/g,
      '"pageDimensions":null');
  }
  return state;
}

async function documentText(engine) {
  return engine.saveSceneToString(engine.findByType('scene')[0]);
}

// Another history becomes active: a new one, or one made before. A history
// with steps brings back its current one.
async function switchHistory(c, histories, r, check) {
  const engine = c.engine;
  const known = [...histories.keys()];
  let target;
  if (r[0] < 0.3 || known.length < 2) {
    target = c.call('createHistory');
    histories.set(target, { documents: [], index: -1 });
  } else {
    target = pick(known, r[1]);
  }
  c.call('setActiveHistory', target);
  c.call('update');
  if (engine.getActiveHistory() !== target) return 'the history did not become active';
  return check('switch');
}

// The step an undo, a redo or a switch under a lowered limit takes, in the
// model of the histories: its kind, its document and the history switched
// to; null when there is none.
function loweredTarget(engine, histories, r) {
  const history = histories.get(engine.getActiveHistory());
  const what = pick(['undo', 'redo', 'switch'], r[2]);
  if (what === 'undo') return engine.canUndo() ? { what, document: history.documents[history.index - 1] } : null;
  if (what === 'redo') return engine.canRedo() ? { what, document: history.documents[history.index + 1] } : null;
  const others = [...histories.keys()].filter((h) => h !== engine.getActiveHistory());
  if (others.length === 0) return null;
  const handle = pick(others, r[3]);
  const other = histories.get(handle);
  return { what, handle, document: other.documents[other.index] };
}

// One undo, redo or switch under a limit lowered for it (and set back
// after): it brings its step back exactly where a load of the step's
// document under that limit takes it, and is otherwise refused with the
// load's reason, the history dropping an undone or redone step and the
// scene staying as it was.
async function loweredStep(c, reference, histories, r, check) {
  const engine = c.engine;
  const target = loweredTarget(engine, histories, r);
  if (target === null) return null;
  // A step before the first the walk recorded (a reloaded scene's own), or
  // a history without steps.
  if (target.document === undefined) return null;
  const history = histories.get(engine.getActiveHistory());
  if (history.index < 0) return null;
  const active = engine.getActiveHistory();
  const [key, valuesFor] = pick(lowerable, r[0]);
  const value = Math.max(1, pick(valuesFor(history.documents[history.index]), r[1]));
  const setting = `"${key}" ${value}`;
  c.call('update');
  const before = await stateOf(engine, false);
  const usual = engine.getSettingInt(key);
  c.call('setSettingInt', key, value);
  const refused = attempt(() => c.call(target.what === 'switch' ? 'setActiveHistory' : target.what,
    ...(target.what === 'switch' ? [target.handle] : [])));
  c.call('update');
  c.call('setSettingInt', key, usual);
  c.call('update');
  let loadRefusal = null;
  reference.setSettingInt(key, value);
  await reference.loadSceneFromString(target.document).catch((error) => { loadRefusal = error.message; });
  reference.setSettingInt(key, usual);
  const what = `${target.what} under ${setting}`;
  if (typeof refused === 'string' && loadRefusal === null) return `${what}: ${refused}, where a load takes the step`;
  if (typeof refused !== 'string' && loadRefusal !== null) return `${what}: the step came back, a load refuses it: ${loadRefusal}`;
  if (typeof refused === 'string') {
    const reason = loadRefusal.replace(/\.?\n$/, '');
    if (!refused.includes(`${reason}. `)) return `${what}: ${refused} does not give the load's reason once: ${reason}`;
    if (target.what === 'undo') {
      history.documents.splice(history.index - 1, 1);
      history.index -= 1;
    } else if (target.what === 'redo') {
      history.documents.splice(history.index + 1, 1);
    } else if (engine.getActiveHistory() !== active) {
      return `${what}: the refused switch changed the active history`;
    }
    const difference = differenceOf(await stateOf(engine, false), before);
    return difference ? `${what}: the refusal changed the scene: ${difference}` : null;
  }
  if (target.what === 'undo') history.index -= 1;
  else if (target.what === 'redo') history.index += 1;
  else if (engine.getActiveHistory() !== target.handle) return `${what}: the history did not become active`;
  return check(what);
}

function randomOps(seed, steps, kinds = editKinds) {
  const random = generator(seed);
  return Array.from({ length: steps }, () => randomOp(random, kinds));
}

// The shortest list of ops (removing runs of them, then single ones) that
// still fails, within `attempts` replays.
async function shrink(mod, ops, options, attempts = 300) {
  let best = ops;
  let failure = (await runOps(mod, best, options)).failure;
  if (!failure) return null;
  best = best.slice(0, failure.at + 1);
  let chunk = Math.max(1, Math.floor(best.length / 2));
  while (attempts > 0) {
    let removed = false;
    for (let start = 0; start < best.length && attempts > 0; start += chunk) {
      const candidate = [...best.slice(0, start), ...best.slice(start + chunk)];
      if (candidate.length === 0) continue;
      attempts--;
      const result = (await runOps(mod, candidate, options)).failure;
      if (result) {
        best = candidate.slice(0, result.at + 1);
        failure = result;
        removed = true;
        start -= chunk;
      }
    }
    if (!removed) {
      if (chunk === 1) break;
      chunk = Math.max(1, Math.floor(chunk / 2));
    }
  }
  return { ops: best, failure };
}

// A walk of `steps` ops from `seed`, its edits of `kinds` (all by default);
// a failure comes shrunk, with its calls.
async function walk(mod, seed, steps, { pixelsEvery = 5, resaveEvery = 0, unwind = false, shrinkAttempts = 300,
  kinds = editKinds, settings = {}, onOp = null } = {}) {
  const image = imageFile();
  try {
    const options = { pixelsEvery, resaveEvery, unwind, image, settings, onOp };
    const ops = randomOps(seed, steps, kinds);
    const result = await runOps(mod, ops, options);
    if (!result.failure) return result;
    const shrunk = await shrink(mod, ops, { ...options, onOp: null }, shrinkAttempts);
    const failure = shrunk ? shrunk.failure : result.failure;
    return {
      checks: result.checks,
      failure: { ...result.failure, seed, shrunk: failure.what, calls: failure.lines.join(';\n') },
    };
  } finally {
    image.remove();
  }
}

module.exports = { walk, runOps, randomOps, generator, editKinds, wideSettings };
