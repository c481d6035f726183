#!/usr/bin/env node
// Makes the table of property keys of the reference
// (bindings/node/api_reference/property_keys.md, which scripts/api_reference.js
// puts into docs/api.md) from the engine itself: a new block of every type
// the module creates is asked for its keys (findAllProperties), and every key
// for its type, its access and its enumerator names, and read on each block
// that carries it for its default. The keys are those of the engine's
// property table and of the block types' reflected props, so a change of
// either shows here once the module is built again.
//   node scripts/property_reference.js           writes the table when it changed
//   node scripts/property_reference.js --check   fails when it is stale
// The module is the one index.js loads (build/release, or VANTOR_MODULE; a
// sanitised module needs its runtimes preloaded, as scripts/test.sh does).
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const output = path.join(root, 'bindings', 'node', 'api_reference', 'property_keys.md');
// The families of block types (the union that names them and the method
// that creates one) and their type names, as the declarations have them.
const { families, typeNames } = require('./type_names.js');

const shortType = (engine, block) => engine.getType(block).replace(/^\/\/velmar\.qor\//, '');

// A new block of every type, by short type name ("graphic", "fill/image",
// ...), with the family it belongs to; the scene's own blocks (scene,
// camera, stack) belong to the design blocks.
function newBlocks(engine) {
  const blocks = [];
  const add = (block, family) => blocks.push({ type: shortType(engine, block), block, family });
  const scene = engine.createScene('VerticalStack');
  add(scene, 'BlockType');
  for (const child of engine.getChildren(scene)) add(child, 'BlockType');
  const names = typeNames();
  for (const { alias, create } of families) {
    for (const name of names[alias]) add(engine[create](name), alias);
  }
  const seen = new Set();
  return blocks.filter(({ type }) => !seen.has(type) && seen.add(type));
}

// The numbers as float32 keeps them: 0.1 reads 0.10000000149011612.
function number(value) {
  return Number.isInteger(value) ? String(value) : String(Number(value.toPrecision(7)));
}

function valueText(value, kind) {
  switch (kind) {
    case 'Bool': return String(value);
    case 'Float': return number(value);
    case 'Double': case 'Int': return String(value);
    case 'String': return JSON.stringify(value);
    case 'Enum': return `"${value}"`;
    case 'Color': {
      const { x, y, z, w } = value.components;
      const parts = [x, y, z, w].map(number).join(', ');
      if (value.colorSpace === 2) return `spot "${value.spotColorName}"`;
      return value.colorSpace === 1 ? `cmyk(${parts})` : `rgba(${parts})`;
    }
    default: return '';
  }
}

const readers = { Bool: 'getBool', Int: 'getInt', Float: 'getFloat', Double: 'getDouble', String: 'getString',
  Color: 'getColor', Enum: 'getEnum' };

// What a new block holds under the key: { value } as text, { failure } with
// the engine's message when the read fails (a new block may not be in a
// scene or have a fill), or null for a key of no plain kind (a record) or
// one that is not readable.
function defaultOf(engine, block, key, kind, readable) {
  const reader = readers[kind];
  if (!reader || !readable) return null;
  try {
    return { value: valueText(engine[reader](block, key), kind) };
  } catch (error) {
    return { failure: error.message.trim() };
  }
}

// The block types of a key: a whole family as "<family>/*" ("every design
// block" for the design blocks, "every block" for all), a family but one or
// two as "every ... but ...", and the others by name.
function carriersText(carriers, all) {
  const byFamily = new Map();
  for (const entry of all) byFamily.set(entry.family, [...(byFamily.get(entry.family) ?? []), entry.type]);
  const carried = new Set(carriers.map((c) => c.type));
  if (all.every((e) => carried.has(e.type))) return 'every block';
  const names = [];
  for (const [family, types] of byFamily) {
    const missing = types.filter((t) => !carried.has(t));
    if (types.length < 5 || missing.length > 2 || missing.length === types.length) continue;
    const whole = family === 'BlockType' ? 'every design block' : `${types[0].split('/')[0]}/*`;
    names.push(missing.length ? `${whole} but ${missing.join(', ')}` : whole);
    for (const t of types) carried.delete(t);
  }
  return [...names, ...all.filter((e) => carried.has(e.type)).map((e) => e.type)].join(', ');
}

// The defaults of a key over the blocks that carry it: the value most of
// them hold, then the others with their types; a key whose value differs
// from block to block (an id) has none to show, and one that no new block
// reads shows why.
function defaultsText(defaults) {
  const byValue = new Map();
  for (const { type, value } of defaults) {
    if (value === null || value.failure !== undefined) continue;
    byValue.set(value.value, [...(byValue.get(value.value) ?? []), type]);
  }
  const failure = defaults.find(({ value }) => value?.failure !== undefined);
  if (byValue.size === 0 && failure) return `reading fails: "${failure.value.failure}"`;
  const held = [...byValue.values()].reduce((sum, types) => sum + types.length, 0);
  if (byValue.size > 4 && byValue.size === held) return 'differs from block to block';
  const groups = [...byValue].sort((a, b) => b[1].length - a[1].length);
  return groups.map(([value, types], i) => (i === 0 ? value : `${types.join(', ')}: ${value}`)).join('; ');
}

// One row per key, in byte order of the keys.
function catalogue(mod) {
  const engine = mod.createEngine('', 'cpu');
  try {
    const blocks = newBlocks(engine);
    const keys = new Map();
    for (const entry of blocks) {
      for (const key of engine.findAllProperties(entry.block)) keys.set(key, [...(keys.get(key) ?? []), entry]);
    }
    return [...keys.keys()].sort().map((key) => {
      const kind = engine.getPropertyType(key);
      const carriers = keys.get(key);
      const readable = engine.isPropertyReadable(key);
      const access = [readable && 'read', engine.isPropertyWritable(key) && 'write'].filter(Boolean);
      return {
        key,
        kind,
        access: access.join('/'),
        types: carriersText(carriers, blocks),
        defaults: defaultsText(carriers.map(({ type, block }) => ({ type, value: defaultOf(engine, block, key, kind, readable) }))),
        values: kind === 'Enum' ? engine.getEnumValues(key).map((v) => `"${v}"`).join(', ') : '',
      };
    });
  } finally {
    engine.dispose();
  }
}

const cell = (text) => text.replace(/\|/g, '\\|');

function markdown(rows) {
  const lines = [
    '| Key | Type | Access | Block types | Default | Values |',
    '|---|---|---|---|---|---|',
    ...rows.map((r) => `| \`${r.key}\` | ${r.kind} | ${r.access} | ${cell(r.types)} | ${cell(r.defaults)} | ${cell(r.values)} |`),
  ];
  return `${lines.join('\n')}\n`;
}

function main() {
  const wanted = markdown(catalogue(require(path.join(root, 'index.js'))));
  const current = fs.existsSync(output) ? fs.readFileSync(output, 'utf8') : null;
  if (current === wanted) return;
  if (process.argv.includes('--check')) {
    console.error(`${path.relative(root, output)} is stale: run node scripts/property_reference.js, then node scripts/api_reference.js`);
    process.exitCode = 1;
    return;
  }
  fs.writeFileSync(output, wanted);
}

module.exports = { catalogue, markdown, output };
if (require.main === module) {
  try {
    main();
  } catch (error) {
    console.error(error.message);
    process.exitCode = 1;
  }
}
