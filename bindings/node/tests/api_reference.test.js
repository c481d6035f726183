// The type declarations and the reference (scripts/api_reference.js): made
// from current sources, one signature per built method, and every signature
// true to the running module: the parameters it calls required are checked
// by type, the ones it calls optional may be left out, and what a call
// returns has the declared type. Also: the README's first script runs as
// written (typescript_versions.test.js compiles the declarations with a
// sample of the main paths).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { mod } = require('./support.js');
const { toolEnvironment } = require('./tool_environment.js');
const reference = require('../../../scripts/api_reference.js');
const typeNameSources = require('../../../scripts/type_names.js');

const root = path.join(__dirname, '..', '..', '..');
const input = reference.load();

test('index.d.ts and docs/api.md are made from the current sources', () => {
  const run = spawnSync(process.execPath, [path.join(root, 'scripts', 'api_reference.js'), '--check'],
    { encoding: 'utf8', env: toolEnvironment() });
  assert.equal(run.status, 0, run.stderr);
  const declarations = fs.readFileSync(path.join(root, 'index.d.ts'), 'utf8');
  const api = fs.readFileSync(path.join(root, 'docs', 'api.md'), 'utf8');
  for (const name of input.methods.keys()) {
    assert.match(declarations, new RegExp(`\\n  ${name}\\(`), name);
    assert.match(api, new RegExp(`\`${name}\\(`), name);
  }
});

test('a built method without its row, or a row twice or for a missing method, stops the generator', () => {
  const table = reference.methodTable(fs.readFileSync(reference.sources.table, 'utf8'));
  const text = fs.readFileSync(reference.sources.signatures, 'utf8');
  const row = text.split('\n').find((line) => line.startsWith('getWidth('));
  const cases = [
    [text.replace(`${row}\n`, ''), /getWidth is built but has no signature row/],
    [text.replace(row, `${row}\n${row}`), /getWidth has more than one signature row/],
    [text.replace(row, `${row}\nnotAMethodOfTheEngine(block: BlockId): void — Not built.`), /notAMethodOfTheEngine has a signature row but is not a built method/],
    [text.replace(row, 'getWidth(block BlockId): number — No colon.'), /parameter "block BlockId" of getWidth/],
  ];
  for (const [changed, message] of cases) {
    assert.throws(() => reference.checkedMethods(table, reference.parseSignatures(changed)), message);
  }
});

test('the type names follow the registration lines, and one they cannot read stops the generator', () => {
  const file = (name, text) => ({ file: path.join(root, name), text });
  const header = file('engine/designblocks/blocks/shapes/oval_shape_block.h', [
    'inline constexpr const char* kBlurAnimationKey = "//velmar.qor/animation/blur";',
    'class OvalShapeBlock : public ShapeBlock<OvalShapeBlock, OvalShape> {',
    ' public:', '  static constexpr const char* kTypeKey = "//velmar.qor/shape/oval";', '};',
    'class NoKeyBlock : public ShapeBlock<NoKeyBlock, NoKey> {', '};', ''].join('\n'));
  const registration = (lines) => file('engine/designblocks/registration/r.cpp', [
    'template <typename TBlock>', 'void addEffectType(DesignBlocksRegistry& registry, const char* name) {',
    '  registry.add(std::string("//velmar.qor/effect/") + name, std::make_unique<TBlock>());', '}', '',
    'void registerMoreBlockTypes(DesignBlocksRegistry& registry) {', '  add<A>(registry, "//velmar.qor/fill/x");', '}', '',
    'void registerSomeBlockTypes(DesignBlocksRegistry& registry) {', ...lines.map((l) => `  ${l}`), '}', ''].join('\n'));
  const keys = (lines) => typeNameSources.registeredKeys([header, registration(lines)]);
  assert.deepEqual(keys(['add<OvalShapeBlock>(registry, OvalShapeBlock::kTypeKey);', 'registerMoreBlockTypes(registry);',
    'add<B>(registry, kBlurAnimationKey);', 'addEffectType<G>(registry, "glow");',
    'registry.add("//velmar.qor/blur/radial", std::make_unique<R>());']),
  ['//velmar.qor/shape/oval', '//velmar.qor/fill/x', '//velmar.qor/animation/blur', '//velmar.qor/effect/glow',
    '//velmar.qor/blur/radial']);
  const cases = [
    ['add<NoKeyBlock>(registry, NoKeyBlock::kTypeKey);', /no class NoKeyBlock with a kTypeKey/],
    ['add<B>(registry, kMissingKey);', /no constant kMissingKey/],
    ['add<B>(registry, std::string("//velmar.qor/") + "x");', /a key the type names cannot read/],
    ['if (enabled) add<B>(registry, "//velmar.qor/x");', /a registration line the type names cannot read/],
  ];
  for (const [line, message] of cases) assert.throws(() => keys([line]), message, line);
});

test('the registration lines are read as C++: comments, #if, wrapped calls and two calls on a line', () => {
  const file = (name, text) => ({ file: path.join(root, name), text });
  const header = file('engine/designblocks/blocks/shapes/oval_shape_block.h', [
    'class OvalShapeBlock : public ShapeBlock<OvalShapeBlock, OvalShape> {', ' public:',
    '  // static constexpr const char* kTypeKey = "//velmar.qor/shape/commented";',
    '  static constexpr const char* kTypeKey =', '      "//velmar.qor/shape/oval";', '};', ''].join('\n'));
  const registration = file('engine/designblocks/registration/r.cpp', [
    'void registerSomeBlockTypes(DesignBlocksRegistry& registry) {',
    '  // An oval: add<Commented>(registry, "//velmar.qor/shape/commented");',
    '  add<OvalShapeBlock>(registry,', '                   OvalShapeBlock::kTypeKey);',
    '  /* a block comment; with a semicolon */ add<A>(registry, "//velmar.qor/fill/a"); add<B>(registry, "//velmar.qor/fill/b");',
    '#if defined(QOR_EXTRA_FILLS) && \\', '    QOR_EXTRA_FILLS', '  add<C>(registry, "//velmar.qor/fill/c");', '#endif',
    '  registry.add("//velmar.qor/fill/semi;colon",', '               std::make_unique<D>());',
    '  if (enabled) {', '    add<E>(registry, "//velmar.qor/fill/e");', '  }', '}', ''].join('\n'));
  assert.throws(() => typeNameSources.registeredKeys([header, registration]),
    /^Error: engine\/designblocks\/registration\/r\.cpp:12: a registration line the type names cannot read: if \(enabled\)$/m);
  const readable = file(registration.file, registration.text.replace(/ {2}if \(enabled\) \{\n.*\n {2}\}\n/, ''));
  assert.deepEqual(typeNameSources.registeredKeys([header, readable]), ['//velmar.qor/shape/oval',
    '//velmar.qor/fill/a', '//velmar.qor/fill/b', '//velmar.qor/fill/c', '//velmar.qor/fill/semi;colon']);
});

// ---- Types as the signatures write them, checked on values ----

// Interfaces ({ field: type }) and aliases of records.d.ts and the unions.
function typeTables() {
  const interfaces = {};
  const aliases = {};
  const text = input.records;
  for (const match of text.matchAll(/export interface (\w+) \{/g)) {
    let depth = 1;
    let i = match.index + match[0].length;
    const start = i;
    while (depth > 0) depth += text[i] === '{' ? 1 : text[i] === '}' ? -1 : 0, i++;
    const fields = {};
    for (const field of reference.splitTopLevel(text.slice(start, i - 1), ';')) {
      const parsed = /^(\w+)(\?)?: ([\s\S]+)$/.exec(field);
      if (parsed) fields[parsed[1]] = { optional: parsed[2] === '?', type: parsed[3].trim() };
    }
    interfaces[match[1]] = fields;
  }
  for (const match of text.matchAll(/export type (\w+) =([^;]*);/g)) aliases[match[1]] = match[2].trim().replace(/^\|/, '').trim();
  for (const [name, names] of Object.entries({ ...input.unions, ...input.typeNames })) {
    aliases[name] = names.map((n) => `'${n}'`).join(' | ');
  }
  return { interfaces, aliases };
}
const types = typeTables();

const splitUnion = (type) => reference.splitTopLevel(type, '|').filter(Boolean);

// Whether `value` has `type`; types this checker does not read (mapped and
// intersection types) pass any object.
function hasType(value, type) {
  type = type.trim();
  const union = splitUnion(type);
  if (union.length > 1) return union.some((part) => hasType(value, part));
  if (/^'.*'$/.test(type)) return value === type.slice(1, -1);
  if (type.endsWith('[]')) return Array.isArray(value) && value.every((v) => hasType(v, type.slice(0, -2)));
  if (type.startsWith('[')) {
    const items = reference.splitTopLevel(type.slice(1, -1));
    return Array.isArray(value) && value.length === items.length && items.every((t, i) => hasType(value[i], t));
  }
  switch (type) {
    case 'number': case 'BlockId': return typeof value === 'number';
    case 'string': return typeof value === 'string';
    case 'boolean': return typeof value === 'boolean';
    case 'void': case 'undefined': return value === undefined;
    case 'null': return value === null;
    case 'never': return false;
    case 'Uint8Array': return value instanceof Uint8Array;
    case 'NodeBuffer': return Buffer.isBuffer(value);
  }
  if (types.aliases[type]) return hasType(value, types.aliases[type]);
  const fields = types.interfaces[type];
  if (fields) {
    if (typeof value !== 'object' || value === null) return false;
    const known = Object.keys(fields);
    return Object.keys(value).every((key) => known.includes(key)) &&
      known.every((key) => (fields[key].optional && !(key in value)) || hasType(value[key], fields[key].type));
  }
  if (type.startsWith('{')) return typeof value === 'object' && value !== null;
  if (type.startsWith('Partial<') || type.startsWith('Omit<')) return typeof value === 'object' && value !== null;
  throw new Error(`the checker does not read the type "${type}"`);
}

// The JavaScript type the binding tests an argument of `type` for.
function argumentKind(type) {
  const parts = splitUnion(type).filter((p) => p !== 'null' && p !== 'undefined');
  type = parts[0];
  if (/^\(.*\) =>/.test(type)) return 'function';
  if (type.endsWith('[]') || type.startsWith('[')) return 'array';
  if (/^\w+$/.test(types.aliases[type] ?? '')) return argumentKind(types.aliases[type]);
  if (type === 'number' || type === 'BlockId') return 'number';
  if (type === 'boolean') return 'boolean';
  if (type === 'string' || /^'/.test(type)) return 'string';
  if (types.aliases[type] && /^'/.test(types.aliases[type])) return 'string';
  return 'object';
}

// A value of `type` for the parameter `name` of a method of `family`.
function sampleValue(type, name, blocks, family) {
  switch (argumentKind(type)) {
    case 'function': return () => {};
    case 'array': return [];
    case 'boolean': return false;
    case 'number':
      if (type !== 'BlockId') return /index|line|paragraph|from|level/i.test(name) ? 0 : 1;
      if (blocks[name] !== undefined) return blocks[name];
      return /Text|Paragraph/.test(family) ? blocks.text : blocks.block;
    case 'string': {
      let union = types.aliases[splitUnion(type)[0]];
      while (/^\w+$/.test(union ?? '')) union = types.aliases[union];
      if (union && /^'/.test(union)) return splitUnion(union)[0].slice(1, -1);
      const literal = splitUnion(type).find((p) => /^'/.test(p));
      return literal ? literal.slice(1, -1) : '';
    }
    default: {
      const samples = {
        ColorInput: { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 }, tint: 1, spotColorName: '', externalReference: '' },
        RGBAInput: { r: 1, g: 0, b: 0 },
        BlockState: { type: 'Ready' },
        Typeface: { name: 'Sample', fonts: [] },
        AssetSourceConfig: { id: 'sample', findAssets: () => {} },
        Uint8Array: new Uint8Array(1),
      };
      return samples[splitUnion(type)[0]] ?? {};
    }
  }
}

const wrongValue = { number: 'x', string: 7, boolean: 7, array: 7, object: 7, function: 7 };

function fixture(engine) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const block = engine.create('graphic');
  engine.setShape(block, engine.createShape('rect'));
  const fill = engine.createFill('color');
  engine.setFill(block, fill);
  engine.appendChild(page, block);
  const text = engine.create('text');
  engine.setString(text, 'text/text', 'abc');
  engine.appendChild(page, text);
  return { scene, page, block, parent: page, child: block, fill, text, shape: engine.getShape(block), source: block };
}

// Calls fn; { threw } or { value }.
function attempt(fn) {
  try {
    return { value: fn() };
  } catch (error) {
    return { threw: error };
  }
}

// The errors of a conversion that node-addon-api makes itself, for the few
// methods that convert their arguments without testing them first.
const conversionError = (error) => /^An? (number|string|object|array) was expected$/.test(error.message);

test('every signature is true to the module: argument types, optional arguments and return types', async () => {
  const problems = [];
  for (const { family, methods } of input.families) {
    const engine = mod.createEngine('', 'cpu');
    const pending = [];
    for (const method of methods) {
      const blocks = fixture(engine);
      const required = method.params.filter((p) => !p.optional);
      const all = method.params.map((p) => sampleValue(p.type, p.name, blocks, family));
      const label = `${method.name} (${family})`;
      for (const args of [all, all.slice(0, required.length)]) {
        const outcome = attempt(() => engine[method.name](...args));
        if (method.returns === 'never') {
          if (!outcome.threw) problems.push(`${label} returned instead of throwing`);
        } else if (outcome.threw instanceof TypeError) {
          problems.push(`${label}(${args.map((a) => JSON.stringify(a)).join(', ')}) threw TypeError "${outcome.threw.message}"`);
        } else if (!outcome.threw) {
          const promise = /^Promise<(.*)>$/.exec(method.returns);
          if (promise) {
            if (!(outcome.value instanceof Promise)) problems.push(`${label} returned no promise`);
            else pending.push({ label, type: promise[1], state: trackPromise(outcome.value) });
          } else if (!hasType(outcome.value, method.returns)) {
            problems.push(`${label} returned ${JSON.stringify(outcome.value)}, not ${method.returns}`);
          }
        }
        if (method.name === 'dispose') break;
      }
      if (method.name === 'dispose') continue;
      required.forEach((param, index) => {
        const args = [...all];
        args[index] = wrongValue[argumentKind(param.type)];
        const outcome = attempt(() => engine[method.name](...args));
        const refused = outcome.threw instanceof TypeError || (outcome.threw && conversionError(outcome.threw));
        if (!refused && method.returns !== 'never') problems.push(`${label} took ${JSON.stringify(args[index])} as ${param.name}: ${param.type}`);
      });
    }
    for (let i = 0; i < 50 && pending.some((p) => !p.state.settled); i++) {
      engine.update();
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    for (const { label, type, state } of pending) {
      if (state.settled && !state.error && !hasType(state.value, type)) {
        problems.push(`${label} resolved with ${JSON.stringify(state.value)?.slice(0, 80)}, not ${type}`);
      }
    }
    engine.dispose();
  }
  assert.deepEqual(problems, []);
});

function trackPromise(promise) {
  const state = { settled: false };
  promise.then((value) => Object.assign(state, { settled: true, value }), (error) => Object.assign(state, { settled: true, error }));
  return state;
}

test('every type name the reference lists creates a block of that type', (t) => {
  const engine = mod.createEngine('', 'cpu');
  t.after(() => engine.dispose());
  const families = [['BlockType', 'create', ''], ['ShapeType', 'createShape', 'shape/'], ['FillType', 'createFill', 'fill/'],
    ['EffectType', 'createEffect', 'effect/'], ['BlurType', 'createBlur', 'blur/'], ['AnimationType', 'createAnimation', 'animation/']];
  for (const [alias, create, prefix] of families) {
    const names = splitUnion(types.aliases[alias]).map((n) => n.slice(1, -1));
    assert.ok(names.length > 0, alias);
    for (const name of names) assert.equal(engine.getType(engine[create](name)), `//velmar.qor/${prefix}${name}`, `${create}('${name}')`);
  }
});

test('text ranges count graphemes: on "🌞abc" the range 1..2 is "a"', (t) => {
  const engine = mod.createEngine('', 'cpu');
  t.after(() => engine.dispose());
  const text = engine.create('text');
  engine.setString(text, 'text/text', '🌞abc');
  engine.replaceText(text, 'X', 1, 2);
  assert.equal(engine.getString(text, 'text/text'), '🌞Xbc');
});

test('the README\'s first script runs as written, writes a PNG and prints what the README shows', () => {
  const readme = fs.readFileSync(path.join(root, 'README.md'), 'utf8');
  const script = /<!-- first-script -->\n```js\n([\s\S]*?)```/.exec(readme);
  assert.ok(script, 'README.md has the first script after <!-- first-script -->');
  assert.ok(script[1].trim().split('\n').length <= 32, 'a short script');
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-readme-')), 'first.png');
  const run = spawnSync(process.execPath, ['-', out], { cwd: root, input: script[1], encoding: 'utf8', timeout: 120000 });
  assert.equal(run.status, 0, run.stderr);
  const png = fs.readFileSync(out);
  assert.deepEqual([...png.subarray(1, 4)], [...Buffer.from('PNG')]);
  assert.equal(png.readUInt32BE(16), 1080);
  // It prints what the README says it prints; the README leaves the
  // number of bytes out, which changes with the fonts and the drawing.
  assert.equal(run.stdout, `${out}: ${png.length} bytes\n`);
  assert.match(readme.slice(script.index + script[0].length).slice(0, 600), /\n```text\nfirst\.png: N bytes\n```\n/,
    'the README shows what the script prints after it');
});
