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

// The text with its comments and preprocessor lines blanked: every
// character of them but the line breaks becomes a space, so that offsets and
// line numbers stay those of the source. The registrations of every branch
// of an #if count. Each text is blanked once (keyOf looks through every file
// for each key it resolves: blanking them again took half of a run of
// scripts/api_reference.js).
const blankedTexts = new Map();
function blanked(text) {
  let known = blankedTexts.get(text);
  if (known === undefined) {
    known = blankText(text);
    blankedTexts.set(text, known);
  }
  return known;
}

function blankText(text) {
  let out = '';
  let i = 0;
  const blank = (end) => {
    out += text.slice(i, end).replace(/[^\n]/g, ' ');
    i = end;
  };
  while (i < text.length) {
    const c = text[i];
    const next = text[i + 1];
    if (c === '"' || c === "'") {
      let j = i + 1;
      while (j < text.length && text[j] !== c && text[j] !== '\n') j += text[j] === '\\' ? 2 : 1;
      out += text.slice(i, j + 1);
      i = j + 1;
    } else if (c === '/' && next === '/') {
      const end = text.indexOf('\n', i);
      blank(end < 0 ? text.length : end);
    } else if (c === '/' && next === '*') {
      const end = text.indexOf('*/', i + 2);
      blank(end < 0 ? text.length : end + 2);
    } else if (c === '#' && /(^|\n)[ \t]*$/.test(out.slice(-200))) {
      let end = i;
      do {
        end = text.indexOf('\n', end + 1);
      } while (end > 0 && text[end - 1] === '\\');
      blank(end < 0 ? text.length : end);
    } else {
      out += c;
      i += 1;
    }
  }
  return out;
}

// The 1-based line of `offset` in `text`.
function lineAt(text, offset) {
  let line = 1;
  for (let i = 0; i < offset; i++) if (text[i] === '\n') line++;
  return line;
}

// The offset just past the brace that closes the one at `open`.
function closingBrace(text, open) {
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    if (text[i] === '"' || text[i] === "'") {
      const quote = text[i];
      for (i++; i < text.length && text[i] !== quote; i++) if (text[i] === '\\') i++;
    } else if (text[i] === '{') {
      depth++;
    } else if (text[i] === '}' && --depth === 0) {
      return i + 1;
    }
  }
  return text.length;
}

// The body of the function or class whose header starts at `index`: what
// stands between its first brace and the brace that closes it.
function bodyAt(text, index) {
  const open = text.indexOf('{', index);
  return text.slice(open + 1, closingBrace(text, open) - 1);
}

// The statements of a function body (ended by ";" outside brackets and
// quotes), each with its whitespace folded and the offset of its first
// character; braces of blocks are left out.
function statements(body) {
  const found = [];
  let depth = 0;
  let start = -1;
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (start < 0 && /\S/.test(c) && c !== '{' && c !== '}' && c !== ';') start = i;
    if (c === '"' || c === "'") {
      for (i++; i < body.length && body[i] !== c; i++) if (body[i] === '\\') i++;
    } else if (c === '(' || c === '[') {
      depth++;
    } else if (c === ')' || c === ']') {
      depth--;
    } else if ((c === ';' || c === '{' || c === '}') && depth <= 0) {
      if (start >= 0) {
        const text = body.slice(start, c === ';' ? i + 1 : i).replace(/\s+/g, ' ').trim();
        found.push({ text, offset: start });
      }
      start = -1;
      depth = 0;
    }
  }
  if (start >= 0) found.push({ text: body.slice(start).replace(/\s+/g, ' ').trim(), offset: start });
  return found;
}

// Resolves a key expression of a registration line.
function keyOf(expression, files, where) {
  const literal = /^"([^"]*)"$/.exec(expression);
  if (literal) return literal[1];
  const own = /^(\w+)\s*::\s*kTypeKey$/.exec(expression);
  if (own) {
    for (const { text } of files) {
      const code = blanked(text);
      const found = new RegExp(`(?:^|\\n)\\s*(?:class|struct)\\s+${own[1]}\\b[^;{]*\\{`).exec(code);
      if (!found) continue;
      const key = /static\s+constexpr\s+const\s+char\s*\*\s*kTypeKey\s*=\s*"([^"]*)"\s*;/.exec(bodyAt(code, found.index));
      if (key) return key[1];
    }
    throw new Error(`${where}: no class ${own[1]} with a kTypeKey`);
  }
  if (/^k\w+$/.test(expression)) {
    for (const { text } of files) {
      const found = new RegExp(`constexpr\\s+const\\s+char\\s*\\*\\s*${expression}\\s*=\\s*"([^"]*)"\\s*;`).exec(blanked(text));
      if (found) return found[1];
    }
    throw new Error(`${where}: no constant ${expression}`);
  }
  throw new Error(`${where}: a key the type names cannot read: ${expression}`);
}

// The forms of a registration statement.
const registrationForms = {
  call: /^(\w+)\s*\(\s*registry\s*\)\s*;$/,
  add: /^add\s*<\s*[\w:]+\s*>\s*\(\s*registry\s*,\s*(.+?)\s*\)\s*;$/,
  direct: /^registry\s*\.\s*add\s*\(\s*(.+?)\s*,\s*std::make_unique\s*<\s*[\w:]+\s*>\s*\(\s*\)\s*\)\s*;$/,
  helper: /^(\w+)\s*<\s*[\w:]+\s*>\s*\(\s*registry\s*,\s*"([^"]*)"\s*\)\s*;$/,
};

// The prefix a helper `name<T>(registry, "x")` puts before "x": its body
// adds std::string("prefix") + name.
function helperPrefix(code, helper, where) {
  const definition = new RegExp(`\\bvoid\\s+${helper}\\s*\\(\\s*DesignBlocksRegistry\\s*&\\s*registry\\s*,` +
    '\\s*const\\s+char\\s*\\*\\s*name\\s*\\)\\s*\\{').exec(code);
  const added = definition &&
    /registry\s*\.\s*add\s*\(\s*std::string\s*\(\s*"([^"]*)"\s*\)\s*\+\s*name\s*,/.exec(bodyAt(code, definition.index));
  if (!added) throw new Error(`${where}: ${helper} does not add std::string("prefix") + name`);
  return added[1];
}

// The keys the registration functions add, in order; a function called from
// another adds its keys where it is called. The registration files are
// ordinary C++: comments, preprocessor lines, calls wrapped over lines and
// several calls on one line read as the compiler reads them. A statement of
// another form stops with its file and line.
function registeredKeys(files) {
  const functions = new Map();
  for (const source of files) {
    const code = blanked(source.text);
    const header = /\bvoid\s+(register\w*BlockTypes)\s*\(\s*DesignBlocksRegistry\s*&\s*registry\s*\)\s*\{/g;
    for (const match of code.matchAll(header)) {
      const open = match.index + match[0].length - 1;
      functions.set(match[1], { source, code, open, body: bodyAt(code, open) });
    }
  }
  const called = new Set();
  const keysOf = (name) => {
    const { source, code, open, body } = functions.get(name);
    const file = path.relative(root, source.file);
    const keys = [];
    for (const statement of statements(body)) {
      const where = `${file}:${lineAt(code, open + 1 + statement.offset)}`;
      const line = statement.text;
      const call = registrationForms.call.exec(line);
      const add = registrationForms.add.exec(line);
      const direct = registrationForms.direct.exec(line);
      const helper = registrationForms.helper.exec(line);
      if (call && functions.has(call[1])) {
        called.add(call[1]);
        keys.push(...keysOf(call[1]));
      } else if (add || direct) {
        keys.push(keyOf((add ?? direct)[1], files, where));
      } else if (helper) {
        keys.push(helperPrefix(code, helper[1], where) + helper[2]);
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
