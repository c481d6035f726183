'use strict';
// Seeded random scenes built through the public API alone, the way a host
// builds them: pages in a free or a stack layout, graphics with shapes,
// fills, effects, blurs, shadows and animations, texts styled over many
// ranges in any script (right to left, emoji, combining marks, lone
// surrogates), audio blocks, tracks, groups nested up to the depth limit,
// duplicates, removals and reorders, and every writable key of the blocks
// set through the setter of its type with values at the edges of the type
// (0, -0, negative, huge, NaN, the infinities, strings at their budget and
// one byte over it). An undo step is recorded every few calls.
//
// Every call either throws an Error with a message, or takes the value:
// then the key reads back what was given (floats narrowed to single
// precision, integers without their fraction, lone surrogates as U+FFFD as
// the docs say), but where a later call on the block may change it.
//
// Then the scene as it stands is checked: its saved document loads into a
// second engine that reads every key of every block alike and saves the
// same document again; its archive passes `unzip -t` and loads into a third
// engine that reads the same; and undoing every step then redoing them all
// gives the document saved before.
//
// random_scenes_child.js runs one seed in a process of its own, so that a
// crash or a hang is a failure that names its seed (random_scenes.test.js).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { isDeepStrictEqual } = require('node:util');
const { generator } = require('./history_walk.js');
const { EFFECTS, BLURS, ANIMATIONS } = require('./blocks_support.js');

// Budgets of the scenes, low so that strings at and past them are cheap.
const LIMITS = {
  'text/maxLength': 400, 'text/maxNameLength': 120, 'web/maxUriLength': 160, 'shapes/maxPathLength': 300,
  'documents/maxHierarchyDepth': 24,
};
const SHAPES = ['rect', 'ellipse', 'line', 'star', 'polygon', 'vector_path'];
const FILLS = ['color', 'image', 'video', 'gradient/linear', 'gradient/radial', 'gradient/conical'];
const TEXT_ANIMATIONS = new Set(['block_swipe_text', 'merge_text', 'spread_text', 'typewriter_text']);
const FLOAT_MAX = 3.4028234663852886e38;
const FLOATS = [0, -0, -1, 1, 0.5, 1e-40, -1e-7, 1e6, -1e6, 1e30, -1e30, FLOAT_MAX, -FLOAT_MAX, 1e39, NaN,
  Infinity, -Infinity];
const INTS = [0, 1, -1, 7, 2.5, -2.5, 2147483647, -2147483648, 2 ** 31, -(2 ** 31) - 1, 2 ** 32 + 5, NaN, Infinity];
// Pieces of texts: scripts that lay out differently, marks, joiners,
// controls, emoji sequences and lone surrogates.
const PIECES = ['a', 'Zebra ', 'שלום', 'مرحبا', '\u202e', '\u200f', '\u200d', 'é', 'e\u0301', '👩‍👩‍👧', '🏳️‍🌈',
  '🇩🇪', '\ud800', '\udfff', '\t', '\n', ' ', '漢字', 'かな', '한글', 'ﷺ', '\ufeff', '\u00a0', 'Ω', '\u0000'];
// Which keys a scene document leaves out on purpose, or which belong to
// the player or the engine rather than the design: a load gives their
// default or derived value back.
const NOT_IN_DOCUMENTS = /^(playback\/playing|fill\/pixelStream\/orientation|text\/externalReference|caption\/externalReference|camera\/clearColor|scene\/extendedPanningArea|scene\/pageDimensions\/.*|effect\/hsp_selective_adjustments\/.*)$/;
// The scene's playback is the player's: a load starts it at the beginning.
const notInDocuments = (type, key) => NOT_IN_DOCUMENTS.test(key) || (type.endsWith('/scene') && key === 'playback/time');
// Keys whose values are ids or state of the moment.
const VOLATILE = /^(uuid)$/;

function utf8Length(text) {
  return Buffer.byteLength(text, 'utf8');
}

// A JavaScript string as the engine keeps it: UTF-8, each lone surrogate
// replaced by U+FFFD.
function asKept(text) {
  return Buffer.from(text, 'utf8').toString('utf8');
}

function attempt(fn) {
  try {
    return { value: fn() };
  } catch (error) {
    return { error };
  }
}

function describe(value) {
  if (typeof value === 'string' && value.length > 48) return `a text of ${value.length} code units`;
  if (Object.is(value, -0)) return '-0';
  return JSON.stringify(value, (_, v) => (typeof v === 'number' && !Number.isFinite(v) ? String(v) : v));
}

class Builder {
  constructor(engine, seed) {
    this.engine = engine;
    this.random = generator(seed);
    this.calls = [];
    this.faults = [];
    this.refusals = 0;
    this.taken = 0;
    this.types = new Map();
  }

  pick(list) {
    return list[Math.floor(this.random() * list.length)];
  }

  chance(p) {
    return this.random() < p;
  }

  // Calls engine[name](...args), logged; an Error without a message, or
  // anything thrown that is no Error, is a fault. Returns { value } or
  // { error }.
  call(name, ...args) {
    this.calls.push(`${name}(${args.map(describe).join(', ')})`);
    const result = attempt(() => this.engine[name](...args));
    if (result.error) {
      this.refusals += 1;
      const message = result.error instanceof Error ? String(result.error.message).trim() : '';
      if (message === '') this.fault(`${name} refused without a message: ${describe(String(result.error))}`);
    } else {
      this.taken += 1;
    }
    return result;
  }

  fault(text) {
    this.faults.push(`${text}\n  after: ${this.calls.slice(-4).join('; ')}`);
  }

  typeOf(key) {
    if (!this.types.has(key)) {
      const e = this.engine;
      this.types.set(key, { type: e.getPropertyType(key), readable: e.isPropertyReadable(key),
        writable: e.isPropertyWritable(key) });
    }
    return this.types.get(key);
  }

  text(maxUnits = 24) {
    const parts = [];
    const length = Math.floor(this.random() * maxUnits);
    for (let i = 0; i < length; ++i) parts.push(this.chance(0.15) ? String.fromCodePoint(Math.floor(this.random() * 0x10ffff)) : this.pick(PIECES));
    return parts.join('');
  }

  // A string for `key`: drawn text, empty, or one at the budget of its
  // setting or one byte beyond it.
  stringFor(key) {
    const budget = /URI|Uri|uri$/.test(key) ? LIMITS['web/maxUriLength']
      : /path$/.test(key) ? LIMITS['shapes/maxPathLength']
        : /^(text|caption)\/text$/.test(key) ? LIMITS['text/maxLength'] : LIMITS['text/maxNameLength'];
    const pick = this.random();
    if (pick < 0.1) return '';
    if (pick < 0.25) {
      // Two-byte letters up to the budget, with one more byte now and then.
      const over = this.chance(0.5) ? 1 : 0;
      const base = /URI|Uri|uri$/.test(key) ? 'file:///r/' : /path$/.test(key) ? 'M0 0L1 1' : '';
      const room = budget - utf8Length(base);
      return base + 'é'.repeat(Math.floor(room / 2)) + 'x'.repeat((room % 2) + over);
    }
    if (/path$/.test(key)) return this.pick(['M 0 0 L 10 0 L 10 10 Z', 'M 0 0 C 1 2 3 4 5 6', 'M', 'M 1e39 0 L 0 0', 'garbage']);
    if (/URI|Uri|uri$/.test(key)) return this.pick(['file:///nowhere/a.png', 'https://127.0.0.1:9/x.png', 'relative.png', 'file:///r/\u00e9.png']);
    return this.text();
  }

  colorValue() {
    const component = () => this.pick([0, 1, 0.5, 0.25, -0, -1, 2, NaN, Infinity, 1e-30]);
    const space = this.pick([0, 0, 0, 1, 2, 3, -1, 1.5]);
    return { colorSpace: space, components: { x: component(), y: component(), z: component(), w: component() },
      spotColorName: space === 2 ? this.pick(['Gold', '', 'Cut\ud800', 'a\u0000b', 'x'.repeat(130)]) : '',
      tint: this.pick([1, 0, 0.5, NaN, -1, 2]), externalReference: this.chance(0.1) ? this.text(6) : '' };
  }

  valueFor(key, type) {
    switch (type) {
      case 'Bool': return this.chance(0.5);
      case 'Int': return this.pick(INTS);
      case 'Float': case 'Double':
        return this.chance(0.6) ? this.pick(FLOATS) : (this.chance(0.5) ? -1 : 1) * 10 ** (this.random() * 12 - 6);
      case 'String': return this.stringFor(key);
      case 'Enum': {
        const values = this.engine.getEnumValues(key);
        return this.chance(0.9) ? this.pick(values) : this.pick(['', 'none such', values[0].toLowerCase(), '\ud800']);
      }
      case 'Color': return this.colorValue();
      case 'SourceSet': case 'Struct':
        if (key === 'fill/gradient/colors') {
          return Array.from({ length: Math.floor(this.random() * 5) }, () => ({ stop: this.pick([0, 0.5, 1, -1, 2, NaN]),
            color: this.colorValue() }));
        }
        if (key === 'stroke/dashArray') return Array.from({ length: Math.floor(this.random() * 5) }, () => this.pick(FLOATS));
        return Array.from({ length: Math.floor(this.random() * 3) }, () => ({ uri: this.stringFor('uri'),
          width: this.pick([0, 1, 640, -1, 2 ** 32, NaN]), height: this.pick([0, 1, 480, 2 ** 31]) }));
      default: return undefined;
    }
  }

  read(block, key, type) {
    const e = this.engine;
    switch (type) {
      case 'Struct':
        if (key === 'fill/gradient/colors') return e.getGradientColorStops(block, key);
        if (key === 'stroke/dashArray') return e.getStrokeDashArray(block);
        return e.getSourceSet(block, key);
      default: return e[`get${type}`](block, key);
    }
  }

  write(block, key, type, value) {
    if (type === 'Struct') {
      if (key === 'fill/gradient/colors') return this.call('setGradientColorStops', block, key, value);
      if (key === 'stroke/dashArray') return this.call('setStrokeDashArray', block, value);
      return this.call('setSourceSet', block, key, value);
    }
    return this.call(`set${type}`, block, key, value);
  }

  // Whether `key` is the time offset at which the track of `block` places
  // it: a track that manages its members' offsets lays them out one after
  // another, and a read gives the place it lays the member out at.
  placedByTrack(block, key) {
    const e = this.engine;
    if (key !== 'playback/timeOffset' || !e.hasParent(block)) return false;
    const parent = e.getParent(block);
    return e.getType(parent).endsWith('/track') && e.getBool(parent, 'track/automaticallyManageBlockOffsets');
  }

  // Sets a random writable key of `block` to a value at the edges of its
  // type, and checks that a value taken reads back as given.
  setSomeKey(block) {
    const e = this.engine;
    const keys = e.findAllProperties(block).filter((key) => !VOLATILE.test(key) && this.typeOf(key).writable);
    if (keys.length === 0) return;
    const key = this.pick(keys);
    const { type, readable } = this.typeOf(key);
    const value = this.valueFor(key, type);
    if (value === undefined) return;
    const result = this.write(block, key, type, value);
    if (result.error || !readable) return;
    const read = attempt(() => this.read(block, key, type));
    if (read.error) {
      this.fault(`${key} took ${describe(value)} but reading it fails: ${read.error.message}`);
      return;
    }
    const expected = this.placedByTrack(block, key) ? undefined : expectedReading(e.getType(block), key, type, value);
    if (expected !== undefined && !sameReading(read.value, expected)) {
      this.fault(`${e.getType(block)} ${key} took ${describe(value)} and reads ${describe(read.value)}`);
    }
  }
}

// Keys whose reading the engine derives from other state, so that a value
// taken reads otherwise at once: a track's duration from its members, a
// crop's uniform ratio from its two scales.
const DERIVED = /^(crop\/scaleRatio)$/;

// What a key must read after a setter took `value`, where the reading is
// fixed by the value alone: a value, or a test of the reading for what the
// docs say a setter keeps in another form. Undefined where the engine
// derives it (a source set is sorted widest first, a gradient's stops in
// order, a colour converted to its space).
function expectedReading(blockType, key, type, value) {
  if (DERIVED.test(key) || (blockType.endsWith('/track') && key === 'playback/duration')) return undefined;
  // An angle is kept as its remainder of a full turn.
  if (key === 'rotation') return (read) => sameAngle(read, Math.fround(value));
  // A volume is clamped to 0 to 1, a playback time to the block's time
  // (0 to its duration), an animation's duration to its block's.
  if (key === 'playback/volume') return Math.fround(Math.min(1, Math.max(0, value)));
  if (key === 'playback/time') return (read) => read >= 0 && read <= Math.max(0, value);
  if (blockType.includes('/animation/') && key === 'playback/duration') return (read) => read >= 0 && read <= value;
  // A group's size scales its members, whose frames give it back in floats.
  if (blockType.endsWith('/group') && /^(width|height)$/.test(key)) {
    return (read) => Math.abs(read - Math.fround(value)) <= 1e-6 * Math.max(1, Math.abs(value));
  }
  switch (type) {
    case 'Bool': return value;
    case 'Int': return Math.trunc(value);
    case 'Float': return Math.fround(value);
    case 'Double': return value;
    case 'String': return asKept(value);
    case 'Enum': return value;
    default: return undefined;
  }
}

// Whether two angles in radians name the same direction (floats of any
// size: the remainder of a huge one is taken in single precision).
function sameAngle(a, b) {
  if (!Number.isFinite(a) || !Number.isFinite(b)) return Object.is(a, b);
  const turn = 2 * Math.PI;
  // The remainder of a huge angle is that of its float, not its double.
  if (Math.abs(b) > 1e4) return Math.abs(a) <= turn;
  const difference = Math.abs(((a - b) % turn + turn) % turn);
  return Math.min(difference, turn - difference) <= 1e-3 * Math.max(1, Math.abs(b) * 1e-6);
}

function sameReading(actual, expected) {
  if (typeof expected === 'function') return expected(actual);
  if (typeof expected === 'number') return Object.is(actual, expected) || (actual === expected);
  return isDeepStrictEqual(actual, expected);
}

// The containers blocks may go into: pages and groups of the scene.
function containers(engine) {
  return [...engine.findByType('page'), ...engine.findByType('group'), ...engine.findByType('track')]
    .filter((block) => engine.isValid(block) && engine.hasParent(block));
}

function designBlocks(engine) {
  return engine.findAll().filter((block) => engine.isValid(block));
}

// The sub-blocks a key may be set on: fills, shapes, effects, blurs and
// animations of the design blocks. A getter is asked only where the block
// supports what it gets: on others it refuses, and a refusal costs far more
// than the question.
function subBlocks(engine, block) {
  const none = 4294967295;
  const found = [];
  const take = (supported, fn) => {
    if (!supported) return;
    const result = attempt(fn);
    if (!result.error && result.value !== none && engine.isValid(result.value)) found.push(result.value);
  };
  take(engine.supportsFill(block), () => engine.getFill(block));
  take(engine.supportsShape(block), () => engine.getShape(block));
  take(engine.supportsBlur(block), () => engine.getBlur(block));
  const animated = engine.supportsAnimation(block);
  take(animated, () => engine.getInAnimation(block));
  take(animated, () => engine.getOutAnimation(block));
  take(animated, () => engine.getLoopAnimation(block));
  if (engine.supportsEffects(block)) {
    const effects = attempt(() => engine.getEffects(block));
    if (!effects.error) found.push(...effects.value);
  }
  return found;
}

const OPS = [
  ['page', 2], ['graphic', 8], ['text', 5], ['textRanges', 6], ['audio', 1], ['track', 1], ['group', 2],
  ['deepChain', 1], ['key', 30], ['subKey', 14], ['typed', 6], ['duplicate', 1], ['destroy', 1], ['reorder', 2],
  ['ungroup', 1], ['undoStep', 6],
];
const WEIGHTED = OPS.flatMap(([name, weight]) => Array(weight).fill(name));

function configure(engine) {
  engine.setSettingBool('features/videoCaptionsEnabled', true);
  for (const [key, value] of Object.entries(LIMITS)) engine.setSettingInt(key, value);
}

// Builds a scene of `steps` random calls; returns the builder (its calls,
// faults and counts) and the scene.
function buildScene(engine, seed, steps) {
  configure(engine);
  const b = new Builder(engine, seed);
  const layout = b.pick(['Free', 'Free', 'VerticalStack', 'HorizontalStack', 'DepthStack']);
  const scene = b.call('createScene', layout).value;
  const pageParent = () => (layout === 'Free' ? scene : engine.findByType('stack')[0]);
  const addPage = () => {
    const page = b.call('create', 'page').value;
    b.call('setWidth', page, b.pick([100, 400, 1080, 1]));
    b.call('setHeight', page, b.pick([100, 300, 1080, 1]));
    b.call('appendChild', pageParent(), page);
    return page;
  };
  addPage();
  engine.update();
  const parent = () => b.pick(containers(engine));
  const ops = {
    page: addPage,
    graphic() {
      const graphic = b.call('create', 'graphic').value;
      const shape = b.pick(SHAPES);
      b.call('setShape', graphic, b.call('createShape', shape).value);
      if (b.chance(0.9)) b.call('setFill', graphic, b.call('createFill', b.pick(FILLS)).value);
      for (let i = Math.floor(b.random() * 3); i > 0; --i) b.call('appendEffect', graphic, b.call('createEffect', b.pick(EFFECTS)).value);
      if (b.chance(0.3)) b.call('setBlur', graphic, b.call('createBlur', b.pick(BLURS)).value);
      if (b.chance(0.3)) b.call('setDropShadowEnabled', graphic, true);
      if (b.chance(0.4)) b.call('setStrokeEnabled', graphic, true);
      const animation = b.pick(ANIMATIONS.filter((name) => !TEXT_ANIMATIONS.has(name)));
      if (b.chance(0.4)) {
        const setter = animation.endsWith('_loop') ? 'setLoopAnimation' : b.pick(['setInAnimation', 'setOutAnimation']);
        b.call(setter, graphic, b.call('createAnimation', animation).value);
      }
      b.call('setPositionX', graphic, b.pick([0, 10, -50, 1e6, 0.5]));
      b.call('setPositionY', graphic, b.pick([0, 10, -50, 1e6, 0.5]));
      b.call('setWidth', graphic, b.pick([10, 100, 0, 1e-3, 5000]));
      b.call('setHeight', graphic, b.pick([10, 100, 0, 1e-3, 5000]));
      b.call('appendChild', parent(), graphic);
    },
    text() {
      const text = b.call('create', 'text').value;
      b.call('replaceText', text, b.text(40));
      if (b.chance(0.5)) b.call('setHeightMode', text, 'Auto');
      if (b.chance(0.3)) {
        const animation = b.pick([...TEXT_ANIMATIONS]);
        b.call('setInAnimation', text, b.call('createAnimation', animation).value);
      }
      b.call('appendChild', parent(), text);
    },
    textRanges() {
      const texts = engine.findByType('text').filter((t) => engine.isValid(t));
      if (texts.length === 0) return;
      const text = b.pick(texts);
      const length = engine.getString(text, 'text/text').length;
      // Indices inside the text and past it, and now and then no index at
      // all (NaN, an infinity, one below -1 or beyond 32 bits), which must
      // be refused rather than wrapped to another.
      const index = () => (b.chance(0.08) ? b.pick([NaN, Infinity, -2, -7, 2 ** 32 + 1, 2 ** 31, -(2 ** 32)])
        : Math.floor(b.random() * (length + 2)) - (b.chance(0.1) ? 1 : 0));
      const noIndex = (n) => !(Number.isFinite(n) && Math.trunc(n) >= -1 && Math.trunc(n) <= 2 ** 31 - 1);
      for (let i = 0; i < 6; ++i) {
        const from = index();
        const to = b.chance(0.5) ? from + Math.floor(b.random() * 6) : index();
        const which = b.random();
        let result;
        if (which < 0.2) result = b.call('setTextColor', text, b.colorValue(), from, to);
        else if (which < 0.35) result = b.call('setTextFontSize', text, b.pick([8, 12, 0, -1, 1e30, NaN, 400]), from, to);
        else if (which < 0.45) result = b.call('setTextKerning', text, b.pick([0, 0.1, -0.5, 1e30, NaN]), from, to);
        else if (which < 0.55) result = b.call('setTextCase', text, b.pick(['Normal', 'Uppercase', 'Lowercase', 'Titlecase']), from, to);
        else if (which < 0.65) result = b.call('setTextFontWeight', text, b.pick(['bold', 'normal', 'thin', 'heavy']), from, to);
        else if (which < 0.72) result = b.call('setTextFontStyle', text, b.pick(['italic', 'normal']), from, to);
        else if (which < 0.8) {
          result = b.call('setTextDecoration', text, { lines: b.pick([['Underline'], ['Strikethrough', 'Overline'], []]),
            style: b.pick(['Solid', 'Wavy', 'Dashed', 'Dotted', 'Double']) }, from, to);
        } else if (which < 0.88) result = b.call('replaceText', text, b.text(6), from, to);
        else if (which < 0.92) result = b.call('removeText', text, from, to);
        else result = b.call(b.pick(['toggleTextDecorationUnderline', 'toggleTextDecorationStrikethrough']), text, from, to);
        if (!result.error && (noIndex(from) || noIndex(to))) b.fault(`a text range of ${describe(from)} to ${describe(to)} was taken`);
      }
    },
    audio() {
      const audio = b.call('create', 'audio').value;
      b.call('setString', audio, 'audio/fileURI', b.pick(['file:///nowhere/a.m4a', '', 'relative.wav']));
      b.call('setDuration', audio, b.pick([1, 0, 2.5, 1e6, -1, NaN]));
      b.call('appendChild', b.pick(engine.findByType('page').filter((p) => engine.hasParent(p))), audio);
    },
    track() {
      const track = b.call('create', 'track').value;
      b.call('appendChild', b.pick(engine.findByType('page').filter((p) => engine.hasParent(p))), track);
    },
    group() {
      const holder = parent();
      const children = engine.getChildren(holder).filter((child) => /graphic|text|group/.test(engine.getType(child)));
      if (children.length === 0) return;
      const chosen = children.filter(() => b.chance(0.6));
      if (chosen.length > 0) b.call('group', chosen);
    },
    // Groups one graphic again and again, up to the depth limit and one
    // level past it (which must be refused).
    deepChain() {
      const graphic = b.call('create', 'graphic').value;
      b.call('setShape', graphic, b.call('createShape', 'rect').value);
      b.call('appendChild', parent(), graphic);
      let top = graphic;
      for (let level = 0; level < LIMITS['documents/maxHierarchyDepth'] + 2; ++level) {
        const grouped = b.call('group', [top]);
        if (grouped.error) break;
        top = grouped.value;
      }
    },
    key() {
      const blocks = designBlocks(engine);
      if (blocks.length > 0) b.setSomeKey(b.pick(blocks));
    },
    subKey() {
      const subs = designBlocks(engine).flatMap((block) => subBlocks(engine, block));
      if (subs.length > 0) b.setSomeKey(b.pick(subs));
    },
    typed() {
      const graphics = [...engine.findByType('graphic'), ...engine.findByType('text')].filter((x) => engine.isValid(x));
      if (graphics.length === 0) return;
      const block = b.pick(graphics);
      const f = b.pick(FLOATS);
      const rows = [
        ['setPositionX', 'getPositionX'], ['setPositionY', 'getPositionY'], ['setWidth', 'getWidth'],
        ['setHeight', 'getHeight'], ['setRotation', 'getRotation'], ['setOpacity', 'getOpacity'],
        ['setStrokeWidth', 'getStrokeWidth'], ['setDropShadowOffsetX', 'getDropShadowOffsetX'],
        ['setDropShadowBlurRadiusY', 'getDropShadowBlurRadiusY'], ['setStrokeDashOffset', 'getStrokeDashOffset'],
      ];
      const [setter, getter] = b.pick(rows);
      const result = b.call(setter, block, f);
      if (!result.error) {
        const reads = engine[getter](block);
        const expected = setter === 'setRotation' ? (read) => sameAngle(read, Math.fround(f)) : Math.fround(f);
        if (!sameReading(reads, expected)) b.fault(`${setter} took ${describe(f)} and ${getter} reads ${describe(reads)}`);
      }
      if (b.chance(0.3)) {
        const name = b.stringFor('name');
        if (!b.call('setName', block, name).error && engine.getName(block) !== asKept(name)) {
          b.fault(`setName took ${describe(name)} and reads ${describe(engine.getName(block))}`);
        }
      }
      if (b.chance(0.2)) b.call('setMetadata', block, b.text(5), b.stringFor('name'));
    },
    duplicate() {
      const blocks = designBlocks(engine).filter((x) => engine.hasParent(x) && !/scene|stack|camera/.test(engine.getType(x)));
      if (blocks.length > 0) b.call('duplicate', b.pick(blocks));
    },
    destroy() {
      const blocks = designBlocks(engine).filter((x) => engine.hasParent(x) && !/scene|stack|camera|page/.test(engine.getType(x)));
      if (blocks.length > 0) b.call('destroy', b.pick(blocks));
    },
    reorder() {
      const holder = parent();
      const children = engine.getChildren(holder);
      if (children.length < 2) return;
      b.call('insertChild', holder, b.pick(children), b.pick([0, children.length - 1, children.length, -1, 1e10, NaN]));
    },
    ungroup() {
      const groups = engine.findByType('group').filter((x) => engine.isValid(x));
      if (groups.length > 0) b.call('ungroup', b.pick(groups));
    },
    undoStep() {
      b.call('addUndoStep');
      engine.update();
    },
  };
  for (let step = 0; step < steps; ++step) {
    const op = b.pick(WEIGHTED);
    const result = attempt(() => ops[op]());
    if (result.error) b.fault(`op ${op} threw outside a call: ${result.error.stack}`);
    if (b.chance(0.1)) engine.update();
  }
  b.call('addUndoStep');
  engine.update();
  return { builder: b, scene };
}

// A key's type and whether it reads, asked once: they are the same for
// every block and engine.
const keys = new Map();
function keyOf(engine, key) {
  if (!keys.has(key)) keys.set(key, { type: engine.getPropertyType(key), readable: engine.isPropertyReadable(key) });
  return keys.get(key);
}

// What a loaded engine reads: every block by its UUID, with its type, its
// parent's and children's UUIDs and every readable key.
function readingsOf(engine) {
  const byUUID = new Map();
  const uuids = new Map();
  const uuid = (block) => {
    if (!uuids.has(block)) uuids.set(block, attempt(() => engine.getUUID(block)).value ?? `#${block}`);
    return uuids.get(block);
  };
  for (const block of engine.findAll()) {
    if (!engine.isValid(block)) continue;
    const properties = {};
    const blockType = engine.getType(block);
    for (const key of engine.findAllProperties(block)) {
      if (VOLATILE.test(key) || notInDocuments(blockType, key)) continue;
      const { type, readable } = keyOf(engine, key);
      if (!readable) continue;
      const read = attempt(() => {
        if (type === 'Struct') {
          if (key === 'fill/gradient/colors') return engine.getGradientColorStops(block, key);
          if (key === 'stroke/dashArray') return engine.getStrokeDashArray(block);
          return engine.getSourceSet(block, key);
        }
        return engine[`get${type}`](block, key);
      });
      properties[key] = read.error ? `fails: ${String(read.error.message).trim()}` : read.value;
    }
    byUUID.set(uuid(block), {
      type: blockType,
      parent: engine.hasParent(block) ? uuid(engine.getParent(block)) : null,
      children: engine.getChildren(block).map(uuid),
      properties,
    });
  }
  return byUUID;
}

// The first differences between two engines' readings, as texts.
function readingDifferences(expected, actual, what, limit = 6) {
  const found = [];
  for (const [id, block] of expected) {
    if (found.length >= limit) break;
    // Blocks outside the scene (unattached) are no part of its document.
    const other = actual.get(id);
    if (other === undefined) {
      if (block.parent !== null || block.type.endsWith('/scene')) found.push(`${what}: ${block.type} ${id} is missing`);
      continue;
    }
    for (const field of ['type', 'parent', 'children']) {
      if (!isDeepStrictEqual(block[field], other[field])) {
        found.push(`${what}: ${block.type} ${field} ${describe(block[field])}, loaded ${describe(other[field])}`);
      }
    }
    for (const [key, value] of Object.entries(block.properties)) {
      if (!isDeepStrictEqual(value, other.properties[key])) {
        found.push(`${what}: ${block.type} ${key} reads ${describe(value)}, loaded ${describe(other.properties[key])}`);
        if (found.length >= limit) break;
      }
    }
  }
  return found;
}

// A saved document with what is a set, not a list, in one order, and the
// engine's own records (spot colours, variables) that undo leaves alone.
function canonical(text, { forHistory = false } = {}) {
  const document = JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
  // The scene's playback is the player's: a load starts it at the beginning.
  for (const element of document.designElements) {
    if (element.kind === 'scene' && 'block_playback_time' in element) element.block_playback_time = 0;
  }
  if (forHistory) {
    // A step brings back neither the engine's records, nor the camera's view
    // (unless it holds the camera in another design unit), nor the playback
    // times of the blocks that were there before it.
    for (const key of ['spotColors', 'variables']) delete document[key];
    document.designElements = document.designElements.filter((element) => element.kind !== 'camera');
    for (const element of document.designElements) if ('block_playback_time' in element) element.block_playback_time = 0;
  }
  document.designElements.sort((a, b) => a.entity - b.entity);
  document.hierarchy.children.sort((a, b) => a.key - b.key);
  document.selected.sort((a, b) => a - b);
  return JSON.stringify(document);
}

// The first place where two texts differ, with some context.
function firstDifference(a, b) {
  let i = 0;
  while (i < a.length && a[i] === b[i]) ++i;
  return `at ${i}: ${JSON.stringify(a.slice(Math.max(0, i - 120), i + 80))}\n  vs: ${JSON.stringify(b.slice(Math.max(0, i - 120), i + 80))}`;
}

// Frames until the promise settles: 2,000 of them, and for 10 s at least.
// A fetch from an address that refuses it (one of the URIs the calls
// give) fails after its three retries, 700 ms later, however many frames
// pass meanwhile: 2,000 frames alone took less than that in a scene that
// saved to an archive while such a fetch went on.
async function pumped(engine, promise) {
  let settled = false;
  const outcome = promise.then((value) => ({ value }), (error) => ({ error }));
  outcome.then(() => { settled = true; });
  const start = Date.now();
  for (let frame = 0; (frame < 2000 || Date.now() - start < 10000) && !settled; ++frame) {
    engine.update();
    await new Promise((resolve) => setImmediate(resolve));
  }
  if (!settled) return { error: new Error('did not settle in 2,000 frames and 10 s') };
  return outcome;
}

// The checks of a built scene; returns the faults found.
async function checkScene(mod, engine, scene) {
  const faults = [];
  const others = [mod.createEngine('', 'cpu'), mod.createEngine('', 'cpu')];
  try {
    for (const other of others) configure(other);
    // Blocks that play move on with every frame: the checks stop them
    // (whether a block plays is no part of its document).
    for (const block of engine.findAll()) {
      if (engine.findAllProperties(block).includes('playback/playing')) engine.setBool(block, 'playback/playing', false);
    }
    engine.addUndoStep();
    engine.update();
    const before = readingsOf(engine);
    const saved = await pumped(engine, engine.saveSceneToString(scene));
    if (saved.error) return [`the scene does not save: ${saved.error.message}`];
    // A string document: loads, reads alike, saves the same again.
    const loaded = await pumped(others[0], others[0].loadSceneFromString(saved.value, true));
    if (loaded.error) {
      faults.push(`the saved scene does not load: ${loaded.error.message}`);
    } else {
      others[0].update();
      faults.push(...readingDifferences(before, readingsOf(others[0]), 'string load'));
      const again = await pumped(others[0], others[0].saveSceneToString(loaded.value));
      if (again.error) faults.push(`the loaded scene does not save: ${again.error.message}`);
      else if (canonical(again.value) !== canonical(saved.value)) {
        faults.push(`a second save differs from the first ${firstDifference(canonical(saved.value), canonical(again.value))}`);
      }
    }
    // An archive: a sound ZIP that loads and reads alike.
    const archive = await pumped(engine, engine.saveSceneToArchive(scene));
    if (archive.error) {
      faults.push(`the scene does not save to an archive: ${archive.error.message}`);
    } else {
      const file = path.join(os.tmpdir(), `random-scene-${process.pid}-${Date.now()}.zip`);
      fs.writeFileSync(file, archive.value);
      const unzip = spawnSync('unzip', ['-t', file], { encoding: 'utf8' });
      fs.rmSync(file, { force: true });
      if (unzip.status !== 0) faults.push(`unzip -t fails on the archive (${unzip.status}): ${unzip.stdout}${unzip.stderr}`);
      const url = others[1].createBuffer();
      others[1].setBufferData(url, 0, new Uint8Array(archive.value));
      const fromArchive = await pumped(others[1], others[1].loadSceneFromArchiveURL(url, true));
      if (fromArchive.error) {
        faults.push(`the archive does not load: ${fromArchive.error.message}`);
      } else {
        others[1].update();
        faults.push(...readingDifferences(before, readingsOf(others[1]), 'archive load')
          .filter((text) => !/URI|Uri|uri/.test(text)));
      }
    }
    // Undo all the way, redo all the way: the scene saved at the end.
    let undos = 0;
    while (engine.canUndo() && undos < 5000) {
      const undo = attempt(() => engine.undo());
      if (undo.error && undo.error.code !== 'EDITOR.HISTORY_STEP_NOT_RESTORED') {
        faults.push(`undo ${undos} fails: ${undo.error.message}`);
        break;
      }
      if (undo.error) faults.push(`undo ${undos} drops its step: ${undo.error.message}`);
      engine.update();
      undos += 1;
    }
    let redos = 0;
    while (engine.canRedo() && redos < 5000) {
      const redo = attempt(() => engine.redo());
      if (redo.error) {
        faults.push(`redo ${redos} fails: ${redo.error.message}`);
        break;
      }
      engine.update();
      redos += 1;
    }
    const current = engine.findByType('scene')[0];
    const redone = await pumped(engine, engine.saveSceneToString(current));
    if (redone.error) faults.push(`the redone scene does not save: ${redone.error.message}`);
    else {
      const a = canonical(saved.value, { forHistory: true });
      const b = canonical(redone.value, { forHistory: true });
      if (a !== b) faults.push(`after ${undos} undos and ${redos} redos the scene differs ${firstDifference(a, b)}`);
    }
    return faults;
  } finally {
    for (const other of others) other.dispose();
  }
}

// Builds and checks the scene of `seed`; resolves with its counts and
// faults.
async function runSeed(mod, seed, steps) {
  const engine = mod.createEngine('', 'cpu');
  try {
    const { builder, scene } = buildScene(engine, seed, steps);
    const faults = [...builder.faults, ...await checkScene(mod, engine, scene)];
    return { seed, steps, calls: builder.calls.length, taken: builder.taken, refused: builder.refusals,
      blocks: engine.findAll().length, faults };
  } finally {
    engine.dispose();
  }
}

module.exports = { runSeed, buildScene, checkScene, configure, pumped, LIMITS };
