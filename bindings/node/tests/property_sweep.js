'use strict';
// The edge value sweep: every writable key of every kind of block gets the
// values at the edges of its type (0, -1, -0, NaN, the infinities, 1e30,
// the largest float, the empty string, a lone surrogate, U+0000 inside a
// text, the longest text a block may hold, every enumerator, colours and
// lists at their bounds) and a few more drawn from a seed. Each value is
// either refused by its setter with an error, or taken: then a scene
// document and a block document saved after it load, and read under the
// key what the block read before the save.
//
// The values of one kind's keys share blocks: the n-th block of a kind
// takes the n-th value of each of its keys (the seed orders them), so that
// a few hundred blocks carry them all. A value that a later write on its
// block changed again is tried once more on a block of its own, and a
// disagreement that its value alone does not show names the values it met.
// The scene, its camera and its stack, and captions (which share their
// properties), take theirs in scenes of their own.
//
// Used by property_sweep.test.js (a fixed seed) and by
// bench/property_sweep.js (any seed, printing the counts).
const { isDeepStrictEqual } = require('node:util');
const { NOT_IN_DOCUMENTS: LEFT_OUT, read, write, readableType, kinds } = require('./property_kinds.js');
const { generator } = require('./history_walk.js');
const { TYPED_SETTERS, typedKey, typedSetterOf } = require('./typed_setters.js');

// The longest text the engines of the sweep take ("text/maxLength", in
// UTF-8 bytes): low, so that the longest text is cheap to set everywhere.
const TEXT_LIMIT = 600;
// Keys whose values are ids: they differ between engines by nature.
const VOLATILE = new Set(['uuid']);
// The kinds whose one block is the scene's own, and those whose blocks share
// their properties with every block of their kind in the scene (captions):
// one block of each per scene.
const SINGLE = new Set(['scene', 'camera', 'stack']);
const SCENE_WIDE = new Set([...SINGLE, 'caption']);
// Blocks a block document does not carry (it holds design blocks under a
// page), and keys of where a copy is placed: a loaded copy is placed anew.
const NOT_IN_BLOCK_DOCUMENTS = new Set(['page', 'captionTrack', 'caption', ...SINGLE]);
const PLACEMENT = /^(position\/[xy]\/mode|selected)$/;
// Keys that make or remove the scene's own blocks (a layout switch makes the
// stack or takes it away): their values go into scenes of their own.
const RESHAPING = /^scene\/layout$/;
// What a document leaves out or derives on purpose: a load gives the
// default, or the derived value, back.
const NOT_IN_DOCUMENTS = [
  ...LEFT_OUT,
  // Whether a page plays is the player's too.
  ['page', /^playback\/playing$/],
  // The scene's playback is the player's: a load starts it at the beginning.
  ['scene', /^playback\/(playing|time)$/],
  // How far the view may pan is the editor's, not the scene entry's.
  ['scene', /^scene\/extendedPanningArea$/],
  // A scene without a page format takes its page dimensions from its last
  // page as it loads.
  ['scene', /^scene\/pageDimensions\//],
  // The clear colour is the engine's setting, which a load leaves alone.
  ['camera', /^camera\/clearColor$/],
];
const notInDocuments = (kind, key) => NOT_IN_DOCUMENTS.some(([k, pattern]) => k === kind && pattern.test(key));

const FLOAT_MAX = 3.4028234663852886e38;
const NUMBERS = [0, -1, -0, NaN, Infinity, -Infinity, 1e30];

function color(colorSpace, [x, y, z, w], tint = 1, spotColorName = '', externalReference = '') {
  return { colorSpace, components: { x, y, z, w }, spotColorName, tint, externalReference };
}
const COLORS = [
  color(0, [0, 0, 0, 0]), color(0, [1, 1, 1, 1]), color(0, [-0, -0, -0, -0]), color(1, [1, 1, 1, 1]),
  color(2, [0, 0, 0, 0], 0, ''), color(2, [0, 0, 0, 0], 1, '\ud800'), color(2, [0, 0, 0, 0], 1, 'a\u0000b'),
  color(0, [0.5, 0.5, 0.5, 1], 1, '', '\ud800'), color(0, [0.5, 0.5, 0.5, 1], 1, '', 'a\u0000b'),
  color(0, [NaN, 0, 0, 1]), color(0, [Infinity, 0, 0, 1]), color(0, [0, 0, 0, 1e30]), color(2, [0, 0, 0, 0], NaN, 'x'),
  color(2, [0, 0, 0, 0], -1, 'x'), color(2, [0, 0, 0, 0], 1e30, 'x'), color(3, [0, 0, 0, 1]), color(255, [0, 0, 0, 1]),
  color(-1, [0, 0, 0, 1]), color(256, [0, 0, 0, 1]),
  // Fields that a colour's space does not use: a spot colour name on an
  // sRGB or CMYK colour, components on a spot colour, and the tint of an
  // sRGB colour.
  color(0, [1, 0, 0, 1], 1, 'Gold'), color(1, [1, 0, 0, 1], 0.5, 'Gold'), color(2, [0.5, 0.5, 0.5, 0.5], 1, 'Gold'),
  color(2, [NaN, 0, 0, 0], 1, 'Gold'), color(0, [0.5, 0.5, 0.5, 1], NaN), color(0, [0.5, 0.5, 0.5, 1], -Infinity),
  color(0, [0.5, 0.5, 0.5, 1], -1),
];

function structValues(key) {
  if (key === 'fill/gradient/colors') {
    const stop = (at, rgba = [1, 0, 0, 1]) => ({ stop: at, color: color(0, rgba) });
    return [[], [stop(0)], [stop(1)], [stop(0), stop(1, [0, 0, 1, 1])], [stop(-0), stop(1)], [stop(NaN)],
      [stop(0.5), stop(0.5)], [stop(1), stop(0)], [stop(-1)], [stop(1e30)], [stop(0, [NaN, 0, 0, 1])],
      [{ stop: 0, color: color(2, [0, 0, 0, 0], 1, 'a\u0000b') }],
      [stop(0), { stop: 1, color: color(0, [0, 0, 1, 1], 1, 'Gold') }]];
  }
  if (key === 'stroke/dashArray') return [[], [0], [-1], [-0], [NaN], [Infinity], [1e30], [0, 0], [FLOAT_MAX]];
  const source = (uri, width, height) => ({ uri, width, height });
  return [[], [source('', 0, 0)], [source('file:///sweep/a.png', -1, 1)], [source('file:///sweep/a.png', 1e30, 1)],
    [source('\ud800', 1, 1)], [source('file:///sweep/a.png', NaN, 1)], [source('file:///sweep/a.png', 2 ** 31, 1)],
    [source('file:///sweep/a.png', 2 ** 32 + 3, 1)], [source('file:///sweep/a.png', 1, -(2 ** 32))]];
}

// A value drawn from the seed for a key of `type`: a number of any
// magnitude and sign, or a text of any code points.
function drawn(type, random) {
  switch (type) {
    case 'Float': case 'Double': {
      const magnitude = 10 ** (random() * 80 - 40);
      return (random() < 0.5 ? -1 : 1) * (random() < 0.2 ? Math.round(magnitude) : magnitude);
    }
    case 'Int': return Math.floor(random() * 2 ** 32) - 2 ** 31;
    case 'String': {
      const units = [];
      const length = Math.floor(random() * 12);
      for (let i = 0; i < length; ++i) {
        const pick = random();
        // Mostly ASCII, then the rest of the BMP (lone surrogates too),
        // then the supplementary planes.
        const code = pick < 0.5 ? Math.floor(random() * 128) : pick < 0.9 ? Math.floor(random() * 0x10000)
          : 0x10000 + Math.floor(random() * 0x100000);
        units.push(String.fromCodePoint(code));
      }
      return units.join('');
    }
    default: return undefined;
  }
}

// The values tried under a key: the edges of its type, then `extra` drawn
// from the seed; `enumValues` gives the values of an enumeration.
function valuesFor(engine, key, type, random, extra, enumValues = () => engine.getEnumValues(key)) {
  let values;
  switch (type) {
    case 'Bool': values = [true, false]; break;
    case 'Enum': values = enumValues(); break;
    case 'Float': values = [...NUMBERS, FLOAT_MAX, -FLOAT_MAX]; break;
    case 'Double': values = [...NUMBERS, Number.MAX_VALUE]; break;
    case 'Int': values = [0, -1, 2147483647, -2147483648, 2 ** 31, 2 ** 32 + 5, -(2 ** 31) - 1, NaN]; break;
    // Two-byte characters up to the limit for the longest.
    case 'String': values = ['', '\ud800', 'a\u0000b', 'é'.repeat(TEXT_LIMIT / 2)]; break;
    case 'Color': values = COLORS; break;
    case 'Struct': case 'SourceSet': values = structValues(key); break;
    default: values = [];
  }
  values = [...values];
  for (let i = 0; i < extra; ++i) {
    const value = drawn(type, random);
    if (value !== undefined) values.push(value);
  }
  return values;
}

function configure(engine) {
  engine.setSettingBool('features/videoCaptionsEnabled', true);
  engine.setSettingInt('text/maxLength', TEXT_LIMIT);
}

function attempt(fn) {
  try {
    return { value: fn() };
  } catch (error) {
    return { error };
  }
}

function reading(result) {
  return result.error ? `fails: ${String(result.error.message).trim()}` : result.value;
}

function describe(value) {
  if (typeof value === 'string' && value.length > 40 && !value.startsWith('fails: ')) {
    return `a text of ${value.length} characters`;
  }
  if (Object.is(value, -0)) return '-0';
  return JSON.stringify(value, (_, v) => (typeof v === 'number' && !Number.isFinite(v) ? String(v) : v));
}
const named = (edit) => `${edit.kind} ${edit.key} = ${describe(edit.value)}`;

// The kinds of the scene's own blocks.
function sceneKinds(engine) {
  const only = (type) => () => engine.findByType(type)[0];
  return ['scene', 'camera', 'stack'].map((name) => ({ name, make: only(name), target: (b) => b }));
}

function kindsByName(engine) {
  return new Map([...sceneKinds(engine), ...kinds(engine)].map((kind) => [kind.name, kind]));
}

// Every (kind, key, value) to try, each with the block of its kind it goes
// on (`slot`): the seed orders each key's values over the kind's blocks, and
// all the writes. With `sample`, each value of a key goes to one of the
// kinds that have the key (the seed picks it), and each kind's key keeps at
// least one value.
function plan(engine, random, extra, sample) {
  configure(engine);
  engine.createScene('VerticalStack');
  const page = engine.create('page');
  engine.appendChild(engine.findByType('stack')[0], page);
  const listed = [];
  for (const kind of [...sceneKinds(engine), ...kinds(engine)]) {
    const probe = kind.make(page);
    for (const key of engine.findAllProperties(kind.target(probe))) {
      if (VOLATILE.has(key) || !engine.isPropertyWritable(key) || readableType(engine, key) === null) continue;
      const type = engine.getPropertyType(key);
      listed.push({ kind: kind.name, key, type, values: valuesFor(engine, key, type, random, extra) });
    }
    for (const setter of TYPED_SETTERS) {
      if (setter.kinds.includes(kind.name)) {
        listed.push({ kind: kind.name, key: typedKey(setter.name), type: 'Typed', values: setter.values() });
      }
    }
    if (!SINGLE.has(kind.name)) engine.destroy(probe);
  }
  if (sample) {
    const byKey = new Map();
    for (const entry of listed) byKey.set(entry.key, [...(byKey.get(entry.key) ?? []), entry]);
    for (const entries of byKey.values()) {
      const kept = entries.map(() => []);
      for (const [i, value] of entries[0].values.entries()) {
        const at = Math.floor(random() * entries.length);
        kept[at].push(entries[at].values[i] ?? value);
      }
      for (const [at, entry] of entries.entries()) {
        entry.values = kept[at].length > 0 ? kept[at] : [entry.values[Math.floor(random() * entry.values.length)]];
      }
    }
  }
  const edits = [];
  for (const { kind, key, type, values } of listed) {
    const ordered = values.map((value) => ({ value, at: random() })).sort((a, b) => a.at - b.at);
    // Where a copy is placed is not in its block document: those keys go on
    // blocks of their own, away from the position they place.
    const ownBlock = (PLACEMENT.test(key) && !SCENE_WIDE.has(kind)) || RESHAPING.test(key);
    for (const [slot, { value }] of ordered.entries()) {
      edits.push({ kind, key, type, value, slot, ...(ownBlock ? { alone: true } : {}) });
    }
  }
  // The seed orders the writes too: a value may depend on what its block
  // took before (a dash pattern on the stroke's width).
  for (let i = edits.length - 1; i > 0; --i) {
    const j = Math.floor(random() * (i + 1));
    [edits[i], edits[j]] = [edits[j], edits[i]];
  }
  return { edits, keys: listed.length };
}

// A scene (a vertical stack with a page per kind) holding `edits`, each on
// the block of its kind and slot (the scene's own blocks for theirs; an
// edit marked `alone` on a block of its own). Returns the edits the setters
// took, with their block and what they read after every edit was made, and
// the refused ones. A taken edit whose key read otherwise right after it
// was set than after all of them is `masked`; one whose block an update
// took away is `gone`.
function build(engine, edits) {
  configure(engine);
  const scene = engine.createScene('VerticalStack');
  const stack = engine.findByType('stack')[0];
  const byName = kindsByName(engine);
  const pages = new Map();
  const owners = new Map();
  let taken = [];
  const refused = [];
  for (const [i, edit] of edits.entries()) {
    const kind = byName.get(edit.kind);
    if (!pages.has(kind.name)) {
      const page = engine.create('page');
      engine.appendChild(stack, page);
      pages.set(kind.name, page);
    }
    const slot = edit.alone ? `alone ${i}` : `${edit.kind} ${edit.slot}`;
    if (!owners.has(slot)) owners.set(slot, kind.make(pages.get(kind.name)));
    const owner = owners.get(slot);
    const set = attempt(() => write(engine, kind.target(owner), edit.key, edit.type, edit.value));
    if (set.error) {
      refused.push({ ...edit, error: set.error });
      continue;
    }
    const immediate = reading(attempt(() => read(engine, kind.target(owner), edit.key, edit.type, edit.value)));
    taken.push({ ...edit, owner, immediate });
  }
  engine.update();
  const gone = taken.filter((edit) => !engine.isValid(edit.owner));
  taken = taken.filter((edit) => engine.isValid(edit.owner));
  for (const edit of taken) {
    const kind = byName.get(edit.kind);
    edit.uuid = engine.getUUID(edit.owner);
    edit.before = reading(attempt(() => read(engine, kind.target(edit.owner), edit.key, edit.type, edit.value)));
    edit.masked = !edit.alone && !isDeepStrictEqual(edit.before, edit.immediate);
  }
  return { scene, taken, refused, gone };
}

// The edits whose key reads otherwise in the loaded blocks (`copyOf` finds
// each edit's copy), each with what differs.
function differences(engine, taken, copyOf, form) {
  const byName = kindsByName(engine);
  const found = [];
  for (const [i, edit] of taken.entries()) {
    if (edit.masked || notInDocuments(edit.kind, edit.key)) continue;
    const copy = copyOf(edit, i);
    if (copy === undefined) {
      found.push({ edit, text: `the ${form} loads without the block` });
      continue;
    }
    const after =
      reading(attempt(() => read(engine, byName.get(edit.kind).target(copy), edit.key, edit.type, edit.value)));
    if (!isDeepStrictEqual(after, edit.before)) {
      found.push({ edit, text: `read ${describe(edit.before)}, the ${form} loads ${describe(after)}` });
    }
  }
  return found;
}

// Why a value cannot be kept as it was passed, so that a setter must refuse
// it: an integer beyond 32 bits (or no number) would be wrapped or made 0,
// a source's size beyond what it holds likewise.
const storableInteger = (value, low, high) =>
  Number.isFinite(value) && Math.trunc(value) >= low && Math.trunc(value) <= high;
function unstorable({ type, key, value }) {
  const integral = type === 'Int' || (type === 'Typed' && typedSetterOf(key).integral);
  if (integral && !storableInteger(value, -(2 ** 31), 2 ** 31 - 1)) return `${describe(value)} is no 32-bit integer`;
  if (!Array.isArray(value) || !value.every((source) => source !== null && typeof source === 'object' && 'uri' in source)) {
    return null;
  }
  const size = value.flatMap((source) => [source.width, source.height]).find((n) => !storableInteger(n, 0, 2 ** 32 - 1));
  return size === undefined ? null : `a source size of ${describe(size)} is no 32-bit size`;
}

async function settle(promise) {
  return promise.then((value) => ({ value }), (error) => ({ error }));
}

async function sceneForm(source, loaded, { scene, taken }) {
  const saved = await settle(source.saveSceneToString(scene));
  if (saved.error) return { failed: `the scene does not save: ${saved.error.message.trim()}` };
  // With the document's own state: the variables and cut-out colours that
  // typed setters write are the scene's.
  const load = await settle(loaded.loadSceneFromString(saved.value, true));
  if (load.error) return { failed: `the saved scene does not load: ${load.error.message.trim()}` };
  loaded.update();
  const byUUID = new Map(loaded.findAll().map((block) => [loaded.getUUID(block), block]));
  return { found: differences(loaded, taken, (edit) => byUUID.get(edit.uuid), 'scene document') };
}

async function blockForm(source, loaded, { taken }) {
  const edits = taken.filter((edit) => !NOT_IN_BLOCK_DOCUMENTS.has(edit.kind) && !PLACEMENT.test(edit.key));
  const owners = [...new Set(edits.map((edit) => edit.owner))];
  if (owners.length === 0) return { found: [] };
  const saved = await settle(source.saveBlocksToString(owners));
  if (saved.error) return { failed: `the blocks do not save: ${saved.error.message.trim()}` };
  const scene = loaded.createScene();
  const page = loaded.create('page');
  loaded.appendChild(scene, page);
  const load = await settle(loaded.loadBlocksFromString(saved.value));
  if (load.error) return { failed: `the saved blocks do not load: ${load.error.message.trim()}` };
  if (load.value.length !== owners.length) {
    return { failed: `the saved blocks load as ${load.value.length} blocks, not ${owners.length}` };
  }
  for (const block of load.value) loaded.appendChild(page, block);
  loaded.update();
  const copies = new Map(owners.map((owner, i) => [owner, load.value[i]]));
  return { found: differences(loaded, edits, (edit) => copies.get(edit.owner), 'block document') };
}

// The engines of a sweep: the one the edits are made in, and one for each
// form to load into (each load replaces the scene it held).
function enginesOf(mod) {
  const engines = { source: mod.createEngine('', 'cpu'), scene: mod.createEngine('', 'cpu'),
    blocks: mod.createEngine('', 'cpu') };
  for (const engine of Object.values(engines)) configure(engine);
  return engines;
}

// Builds `edits` in a new scene and checks both forms. Returns the refused
// edits, the taken ones and the disagreements ({ edit, text }); where a
// form fails as a whole, the edits are halved until the one that makes it
// fail is found.
async function check(engines, edits) {
  const built = build(engines.source, edits);
  const forms = [await sceneForm(engines.source, engines.scene, built),
    await blockForm(engines.source, engines.blocks, built)];
  const failed = forms.find((form) => form.failed);
  if (failed && edits.length > 1) {
    const half = Math.ceil(edits.length / 2);
    const parts = [await check(engines, edits.slice(0, half)), await check(engines, edits.slice(half))];
    return { refused: parts.flatMap((part) => part.refused), taken: parts.flatMap((part) => part.taken),
      found: parts.flatMap((part) => part.found) };
  }
  const found = failed ? built.taken.map((edit) => ({ edit, text: `taken, but ${failed.failed}` }))
    : forms.flatMap((form) => form.found);
  for (const edit of built.gone) found.push({ edit, text: 'taken, but its block is gone after an update' });
  for (const edit of built.taken) {
    const reason = unstorable(edit);
    if (reason) found.push({ edit, text: `taken, though ${reason}` });
  }
  for (const edit of built.refused) {
    if (!(edit.error instanceof Error) || String(edit.error.message).trim() === '') {
      found.push({ edit, text: 'refused without a message' });
    }
  }
  return { refused: built.refused, taken: [...built.taken, ...built.gone], found };
}

// The scenes to build: the edits of blocks of their own kind in a few
// scenes, a kind's edits all in one (a setter that brings the scene up to
// date costs what the scene holds), and the edits of the scene's own blocks
// and of captions in one scene per slot.
const OWN_SCENES = 8;
function scenesOf(edits) {
  const kindsSeen = [...new Set(edits.filter((edit) => !SCENE_WIDE.has(edit.kind)).map((edit) => edit.kind))];
  const own = Array.from({ length: Math.min(OWN_SCENES, kindsSeen.length) }, () => []);
  const sceneOfKind = new Map(kindsSeen.map((kind, i) => [kind, own[i % own.length]]));
  const slots = [];
  const alone = [];
  for (const edit of edits) {
    if (!SCENE_WIDE.has(edit.kind)) {
      sceneOfKind.get(edit.kind).push(edit);
      continue;
    }
    if (edit.alone) {
      alone.push([edit]);
      continue;
    }
    while (slots.length <= edit.slot) slots.push([]);
    slots[edit.slot].push(edit);
  }
  return [...own, ...slots, ...alone];
}

// Runs the sweep of `seed`: `extra` values drawn from the seed per key
// besides the edges, every value on every kind that has its key or, with
// `sample`, on one of them (see plan). Returns the counts (keys of every kind, values tried,
// refused, and taken and given back by both forms) and every disagreement.
async function sweep(mod, seed, { extra = 1, sample = false } = {}) {
  const random = generator(seed);
  const engines = enginesOf(mod);
  try {
    return await sweepWith(engines, random, extra, sample);
  } finally {
    for (const engine of Object.values(engines)) engine.dispose();
  }
}

async function sweepWith(engines, random, extra, sample) {
  const planned = plan(engines.source, random, extra, sample);
  let refused = 0;
  const roundTripped = new Set();
  const failures = [];
  const run = async (edits) => {
    const result = await check(engines, edits);
    refused += result.refused.length;
    const failing = new Set(result.found.map(({ edit }) => edit));
    for (const edit of result.taken) if (!edit.masked && !failing.has(edit)) roundTripped.add(edit);
    return result;
  };
  // An edit as planned, to be tried on a block of its own.
  const alone = ({ owner, immediate, before, uuid, masked: _, ...edit }) => ({ ...edit, alone: true });
  const masked = [];
  for (const edits of scenesOf(planned.edits)) {
    const result = await run(edits);
    masked.push(...result.taken.filter((edit) => edit.masked));
    const found = new Map();
    for (const { edit, text } of result.found) found.set(edit, [...(found.get(edit) ?? []), text]);
    for (const [edit, texts] of found) {
      // What the value shows alone, or that it shows only beside others.
      const single = edit.alone ? { found: texts.map((text) => ({ text })) } : await check(engines, [alone(edit)]);
      if (single.found.length > 0) {
        for (const { text } of single.found) failures.push(`${named(edit)}: ${text}`);
        continue;
      }
      const beside = edits.filter((other) => other.kind === edit.kind && other.slot === edit.slot && !other.alone &&
        other.key !== edit.key);
      for (const text of texts) failures.push(`${named(edit)}: ${text} (beside ${beside.map(named).join(', ')})`);
    }
  }
  // Values a later write on their block changed: each once more alone.
  const again = masked.map(alone);
  const singles = again.filter((edit) => SCENE_WIDE.has(edit.kind)).map((edit) => [edit]);
  for (const edits of [...scenesOf(again.filter((edit) => !SCENE_WIDE.has(edit.kind))), ...singles]) {
    if (edits.length === 0) continue;
    const result = await run(edits);
    for (const { edit, text } of result.found) failures.push(`${named(edit)}: ${text}`);
  }
  return { keys: planned.keys, values: planned.edits.length, refused, roundTripped: roundTripped.size, failures };
}

// The disagreements of `edits` ({ kind, key, type, value }, each on a block
// of its own in one scene): values a sweep found, tried again.
async function checkEdits(mod, edits) {
  const engines = enginesOf(mod);
  try {
    const { found } = await check(engines, edits.map((edit) => ({ ...edit, slot: 0, alone: true })));
    return found.map(({ edit, text }) => `${named(edit)}: ${text}`);
  } finally {
    for (const engine of Object.values(engines)) engine.dispose();
  }
}

module.exports = { sweep, checkEdits, valuesFor, unstorable, describe, attempt, reading, settle };
