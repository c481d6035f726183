// The short type names each create method of the module takes, read from the
// engine's own sources, so that a block type registered there is in the
// declarations and the reference without another edit:
//   - the registration of the block types (the functions
//     register...BlockTypes(DesignBlocksRegistry& registry) of
//     engine/designblocks/): each `add<T>(registry, key)`,
//     `registry.add(key, ...)` or helper `name<T>(registry, "x")` whose body
//     adds std::string("prefix") + x, in registration order, where a key is
//     a string, a constant (`kFooKey`) or a class's own key (`T::kTypeKey`);
//   - the block types create makes (kCreatableBlockTypes of
//     engine/operations/block_lifecycle.cpp): the others have creation
//     methods of their own or are the engine's.
// api/tests/type_names_test.cpp checks the unions against the registry of a
// running engine, type by type.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const prefix = '//velmar.qor/';

// The union of each family: its alias, the create method and the family
// part of the key ("shape/" for "//velmar.qor/shape/rect").
const families = [
  { alias: 'BlockType', create: 'create', family: '' },
  { alias: 'ShapeType', create: 'createShape', family: 'shape/' },
  { alias: 'FillType', create: 'createFill', family: 'fill/' },
  { alias: 'EffectType', create: 'createEffect', family: 'effect/' },
  { alias: 'BlurType', create: 'createBlur', family: 'blur/' },
  { alias: 'AnimationType', create: 'createAnimation', family: 'animation/' },
];

// The C++ sources below `dir` that are not tests, benchmarks or fuzzers.
function sourceFiles(dir) {
  const files = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      if (!['tests', 'bench', 'fuzz'].includes(entry.name)) files.push(...sourceFiles(file));
    } else if (/\.(h|cpp)$/.test(entry.name)) {
      files.push(file);
    }
  }
  return files;
}

function sources() {
  const files = [...sourceFiles(path.join(root, 'engine', 'designblocks')),
    ...sourceFiles(path.join(root, 'engine', 'model', 'designblocks'))];
  return files.map((file) => ({ file, text: fs.readFileSync(file, 'utf8') }));
}

// The body of the function whose header matches `header` (at `index`), up
// to its closing brace at the start of a line.
function bodyAt(text, index) {
  const open = text.indexOf('{', index);
  const close = text.indexOf('\n}', open);
  return text.slice(open + 1, close);
}

// Resolves a key expression of a registration line.
function keyOf(expression, files, where) {
  const literal = /^"([^"]*)"$/.exec(expression);
  if (literal) return literal[1];
  const own = /^(\w+)::kTypeKey$/.exec(expression);
  if (own) {
    for (const { text } of files) {
      const found = new RegExp(`\\n(?:class|struct) ${own[1]}\\b[^;{]*\\{`).exec(text);
      if (!found) continue;
      const key = /static constexpr const char\* kTypeKey = "([^"]*)";/.exec(bodyAt(text, found.index).split('\n};')[0]);
      if (key) return key[1];
    }
    throw new Error(`${where}: no class ${own[1]} with a kTypeKey`);
  }
  if (/^k\w+$/.test(expression)) {
    for (const { text } of files) {
      const found = new RegExp(`constexpr const char\\* ${expression} = "([^"]*)";`).exec(text);
      if (found) return found[1];
    }
    throw new Error(`${where}: no constant ${expression}`);
  }
  throw new Error(`${where}: a key the type names cannot read: ${expression}`);
}

// The keys the registration functions add, in order; a function called from
// another adds its keys where it is called.
function registeredKeys(files) {
  const functions = new Map();
  for (const source of files) {
    for (const match of source.text.matchAll(/\nvoid (register\w*BlockTypes)\(DesignBlocksRegistry& registry\) \{/g)) {
      functions.set(match[1], { source, body: bodyAt(source.text, match.index) });
    }
  }
  const called = new Set();
  const keysOf = (name) => {
    const { source, body } = functions.get(name);
    const where = path.relative(root, source.file);
    const keys = [];
    for (const line of body.split('\n').map((l) => l.trim()).filter(Boolean)) {
      const call = /^(\w+)\(registry\);$/.exec(line);
      const add = /^add<[\w:]+>\(registry, (.+)\);$/.exec(line);
      const direct = /^registry\.add\((.+?), std::make_unique<[\w:]+>\(\)\);$/.exec(line);
      const helper = /^(\w+)<[\w:]+>\(registry, "([^"]*)"\);$/.exec(line);
      if (call && functions.has(call[1])) {
        called.add(call[1]);
        keys.push(...keysOf(call[1]));
      } else if (add || direct) {
        keys.push(keyOf((add ?? direct)[1], files, where));
      } else if (helper) {
        const definition = new RegExp(`\\nvoid ${helper[1]}\\(DesignBlocksRegistry& registry, const char\\* name\\) \\{`)
          .exec(source.text);
        const added = definition && /registry\.add\(std::string\("([^"]*)"\) \+ name,/.exec(bodyAt(source.text, definition.index));
        if (!added) throw new Error(`${where}: ${helper[1]} does not add std::string("prefix") + name`);
        keys.push(added[1] + helper[2]);
      } else {
        throw new Error(`${where}: a registration line the type names cannot read: ${line}`);
      }
    }
    return keys;
  };
  const all = [...functions.keys()].map((name) => [name, keysOf(name)]);
  return all.filter(([name]) => !called.has(name)).flatMap(([, keys]) => keys);
}

// The keys of kCreatableBlockTypes.
function creatableBlockKeys() {
  const text = fs.readFileSync(path.join(root, 'engine', 'operations', 'block_lifecycle.cpp'), 'utf8');
  const list = /kCreatableBlockTypes = \{([^}]*)\};/.exec(text);
  if (!list) throw new Error('engine/operations/block_lifecycle.cpp has no kCreatableBlockTypes');
  return [...list[1].matchAll(/"([^"]*)"/g)].map((m) => m[1]);
}

// { BlockType: ['page', ...], ShapeType: ['vector_path', 'rect', ...], ... }.
function typeNames() {
  const registered = registeredKeys(sources());
  const names = {};
  for (const { alias, family } of families) {
    const keys = family ? registered : creatableBlockKeys();
    const start = prefix + family;
    names[alias] = keys.filter((key) => key.startsWith(start) && (family || !key.slice(start.length).includes('/')))
      .map((key) => key.slice(start.length));
    if (!names[alias].length) throw new Error(`no ${alias} is registered`);
  }
  return names;
}

module.exports = { typeNames, families, registeredKeys, keyOf };
