#!/usr/bin/env node
// Makes the module's type declarations (index.d.ts) and its reference
// (docs/api.md) from what the binding defines:
//   - bindings/node/engine_binding_impl/method_table.inc: which methods are
//     built (a row with a member, not nullptr);
//   - bindings/node/engine_binding_impl/method_signatures.txt: one row per
//     built method with its parameters, return type and a one-line
//     description, in families;
//   - bindings/node/engine_binding_impl/enums.cpp: the enumeration tables,
//     as string unions;
//   - the engine's block-type registration: the type names of the create
//     methods, as string unions (scripts/type_names.js);
//   - bindings/node/api_reference/records.d.ts and guide.md: the records the
//     signatures name, and the reference's prose;
//   - bindings/node/api_reference/property_keys.md: the table of property
//     keys that scripts/property_reference.js makes from the built module.
// A built method without exactly one signature row, or a row for a method
// that is not built, is an error.
//   node scripts/api_reference.js           writes both files when they changed
//   node scripts/api_reference.js --check   fails when either is stale
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { typeNames, families: typeFamilies } = require('./type_names.js');

const root = path.join(__dirname, '..');
const impl = path.join(root, 'bindings', 'node', 'engine_binding_impl');
const sources = {
  table: path.join(impl, 'method_table.inc'),
  signatures: path.join(impl, 'method_signatures.txt'),
  enums: path.join(impl, 'enums.cpp'),
  records: path.join(root, 'bindings', 'node', 'api_reference', 'records.d.ts'),
  guide: path.join(root, 'bindings', 'node', 'api_reference', 'guide.md'),
  properties: path.join(root, 'bindings', 'node', 'api_reference', 'property_keys.md'),
};
const outputs = { declarations: path.join(root, 'index.d.ts'), reference: path.join(root, 'docs', 'api.md') };

// Rows of the method table: { name, built } in table order.
function methodTable(text) {
  const rows = [];
  for (const match of text.matchAll(/^\{"([A-Za-z0-9_]+)", (nullptr|&EngineWrapper::[A-Za-z0-9_]+)\},/gm)) {
    rows.push({ name: match[1], built: match[2] !== 'nullptr' });
  }
  return rows;
}

// Splits `text` at the separators that are not inside brackets of any kind.
function splitTopLevel(text, separator = ',') {
  const parts = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if ('([{<'.includes(c)) depth++;
    else if (')]}>'.includes(c) && text[i - 1] !== '=') depth--;
    else if (c === separator && depth === 0) {
      parts.push(text.slice(start, i));
      start = i + 1;
    }
  }
  if (text.slice(start).trim()) parts.push(text.slice(start));
  return parts.map((part) => part.trim());
}

// One signature row: `name(parameters): return type — description`.
function parseSignature(line, where) {
  const open = line.indexOf('(');
  const name = line.slice(0, open);
  let depth = 0;
  let close = -1;
  for (let i = open; i < line.length; i++) {
    if (line[i] === '(') depth++;
    else if (line[i] === ')' && --depth === 0) {
      close = i;
      break;
    }
  }
  const rest = close < 0 ? '' : line.slice(close + 1);
  const match = /^: (.+?) — (.+)$/.exec(rest);
  if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(name) || !match) {
    throw new Error(`${where}: not "name(parameters): type — description": ${line}`);
  }
  const params = splitTopLevel(line.slice(open + 1, close)).map((text) => {
    const param = /^([A-Za-z_][A-Za-z0-9_]*)(\?)?: (.+)$/.exec(text);
    if (!param) throw new Error(`${where}: parameter "${text}" of ${name} is not "name: type" or "name?: type"`);
    return { name: param[1], optional: param[2] === '?', type: param[3] };
  });
  return { name, params, returns: match[1], description: match[2] };
}

// The signature rows in families: [{ family, methods: [...] }].
function parseSignatures(text) {
  const families = [];
  text.split('\n').forEach((line, index) => {
    if (line.startsWith('#') && !line.startsWith('## ')) return;
    if (line.startsWith('## ')) {
      families.push({ family: line.slice(3).trim(), methods: [] });
      return;
    }
    if (!line.trim()) return;
    if (!families.length) throw new Error(`method_signatures.txt:${index + 1}: a row before the first family`);
    families[families.length - 1].methods.push(parseSignature(line, `method_signatures.txt:${index + 1}`));
  });
  return families;
}

// The tables `constexpr EnumName kNames[] = {{"A", 0}, ...};` of enums.cpp
// as { Name: ['A', ...] }: kBlendModes is BlendMode, kStrokeCornerGeometries
// StrokeCornerGeometry, kZoomAutoFitAxes ZoomAutoFitAxis. Names repeat in a
// table where two spell one value.
function enumerations(text) {
  const unions = {};
  for (const match of text.matchAll(/constexpr EnumName k([A-Za-z]+)\[\] = \{([\s\S]*?)\};/g)) {
    const plural = match[1];
    const name = plural.endsWith('ies') ? `${plural.slice(0, -3)}y`
      : plural.endsWith('Axes') ? `${plural.slice(0, -2)}is` : plural.replace(/s$/, '');
    unions[name] = [...new Set([...match[2].matchAll(/\{"([^"]*)", \d+\}/g)].map((m) => m[1]))];
  }
  return unions;
}

// Checks the signature rows against the built methods.
function checkedMethods(table, families) {
  const problems = [];
  const built = new Set(table.filter((row) => row.built).map((row) => row.name));
  const seen = new Map();
  for (const { methods } of families) {
    for (const method of methods) {
      if (seen.has(method.name)) problems.push(`${method.name} has more than one signature row`);
      seen.set(method.name, method);
      if (!built.has(method.name)) problems.push(`${method.name} has a signature row but is not a built method`);
    }
  }
  for (const name of built) if (!seen.has(name)) problems.push(`${name} is built but has no signature row`);
  if (problems.length) throw new Error(`method_signatures.txt does not match method_table.inc:\n  ${problems.join('\n  ')}`);
  return seen;
}

function signatureText(method) {
  const params = method.params.map((p) => `${p.name}${p.optional ? '?' : ''}: ${p.type}`).join(', ');
  return `${method.name}(${params}): ${method.returns}`;
}

function unionText(names) {
  return names.map((n) => `'${n}'`).join(' | ');
}

function declarations(input) {
  const lines = [
    '// The type declarations of the Vantor engine\'s Node.js module. Made by',
    '// scripts/api_reference.js from the method table and the signatures beside',
    '// it (bindings/node/engine_binding_impl/); do not edit: edit those and build.',
    '',
    '// The enumerations of the binding (bindings/node/engine_binding_impl/enums.cpp).',
  ];
  for (const [name, names] of Object.entries(input.unions)) lines.push(`export type ${name} = ${unionText(names)};`);
  lines.push('', '// The type names the engine registers, by the short name that create,',
    '// createShape, createFill, createEffect, createBlur and createAnimation complete',
    '// to "//velmar.qor/<family>/<name>" (scenes come from createScene, groups from',
    '// group; stacks and cameras are the engine\'s own).');
  for (const [name, names] of Object.entries(input.typeNames)) lines.push(`export type ${name} = ${unionText(names)};`);
  lines.push('', input.records.trimEnd(), '', '/** An engine: every method the module builds. See docs/api.md. */');
  lines.push('export declare class VantorEngine {', '  private constructor();');
  for (const { family, methods } of input.families) {
    lines.push('', `  // ---- ${family} ----`);
    for (const method of methods) lines.push(`  /** ${method.description} */`, `  ${signatureText(method)};`);
  }
  lines.push('}', '');
  return lines.join('\n');
}

// The type names of each create method, as the reference lists them.
function typeNameLists(names) {
  const titles = { BlockType: 'Block types', ShapeType: 'Shape types', FillType: 'Fill types',
    EffectType: 'Effect types', BlurType: 'Blur types', AnimationType: 'Animation types' };
  return typeFamilies.map(({ alias, create }) =>
    `- ${titles[alias]} (\`${create}\`): ${names[alias].map((n) => `\`${n}\``).join(', ')}.`).join('\n');
}

function reference(input) {
  const types = [
    '## Type names',
    '',
    'The short names the create methods take; the engine completes them to',
    '"//velmar.qor/<family>/<name>" (the full key works too, and is what',
    '`getType` answers).',
    '',
    typeNameLists(input.typeNames),
    '',
    '## Enumerations',
    '',
    'Enumerations travel as names, compared exactly. A method given a name',
    'outside its enumeration refuses it, listing the names it takes, as',
    '`setEnum` does ("BLOCK.PROPERTY_INVALID_ENUM_VALUE_CHOICES"), and changes nothing.',
    '',
    ...Object.entries(input.unions).map(([name, names]) => `- \`${name}\`: ${names.map((n) => `"${n}"`).join(', ')}.`),
  ].join('\n');
  const methods = ['## Methods', ''];
  for (const { family, methods: rows } of input.families) {
    methods.push(`### ${family}`, '');
    for (const method of rows) methods.push(`- \`${signatureText(method)}\`: ${method.description}`);
    methods.push('');
  }
  return `${input.guide.replace('{{types}}', types).replace('{{methods}}', methods.join('\n').trimEnd())
    .replace('{{properties}}', input.properties.trimEnd())}\n`;
}

function read(file) {
  return fs.readFileSync(file, 'utf8');
}

// Everything the outputs are made from, checked.
function load() {
  const table = methodTable(read(sources.table));
  const families = parseSignatures(read(sources.signatures));
  const methods = checkedMethods(table, families);
  return { table, families, methods, unions: enumerations(read(sources.enums)),
    typeNames: typeNames(), records: read(sources.records),
    guide: read(sources.guide), properties: read(sources.properties) };
}

function main() {
  const input = load();
  const wanted = { declarations: declarations(input), reference: reference(input) };
  const check = process.argv.includes('--check');
  let stale = 0;
  for (const [key, file] of Object.entries(outputs)) {
    const current = fs.existsSync(file) ? read(file) : null;
    if (current === wanted[key]) continue;
    if (check) {
      console.error(`${path.relative(root, file)} is stale: run node scripts/api_reference.js`);
      stale++;
    } else {
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, wanted[key]);
    }
  }
  if (stale) process.exitCode = 1;
}

module.exports = { load, methodTable, parseSignatures, checkedMethods, splitTopLevel, enumerations, sources };
if (require.main === module) {
  try {
    main();
  } catch (error) {
    console.error(error.message);
    process.exitCode = 1;
  }
}
