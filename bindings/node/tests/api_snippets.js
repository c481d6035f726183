// The code of a Markdown reference as a JavaScript file that TypeScript
// checks against index.d.ts (api_snippets.test.js, typescript_versions.test.js):
// every JavaScript or TypeScript block, and every code span that is a call or
// a statement, with the package named as a project names it. A span that
// starts with a method of VantorEngine (`update()`, `create('text')`) is a
// call of the engine's. Spans of the reference's notation are not code: a
// signature (`getFill(id: BlockId): BlockId`), optional arguments
// (`createEngine(basePath?, renderDevice?)`) and "..." for arguments left
// out.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { root } = require('./typescript_support.js');
const { fencedBlocks } = require('./markdown_blocks.js');

// The names the snippets take as given: an engine, blocks, the progress and
// result callbacks of an export, a definition document, and the modules of
// Node.js they name.
const GIVEN = [
  "const fs = require('node:fs');",
  "const child_process = require('node:child_process');",
  "const { createEngine, pump } = require('vantor');",
  "const engine = createEngine('', 'cpu');",
  "/** @type {import('vantor').BlockId} */ const page = 0, block = 0, scene = 0, camera = 0, t = 0;",
  "const json = '{}';",
  "/** @type {Parameters<import('vantor').VantorEngine['exportAudioToBuffer']>[4]} */ const progress = () => {};",
  "/** @type {Parameters<import('vantor').VantorEngine['exportAudioToBuffer']>[5]} */ const done = () => {};",
];

function engineMethods() {
  const declarations = fs.readFileSync(path.join(root, 'index.d.ts'), 'utf8');
  const body = /^export declare class VantorEngine \{\n([\s\S]*?)^\}/m.exec(declarations);
  assert.ok(body, 'index.d.ts declares the class VantorEngine');
  return new Set([...body[1].matchAll(/^ {2}(\w+)(?:<[^>]*>)?\(/gm)].map((m) => m[1]));
}

// The snippets of a Markdown text, each with the line it starts on: the
// fenced blocks of js, javascript, ts or typescript, and the code spans
// outside fenced blocks that are code.
function snippetsOf(markdown) {
  const snippets = [];
  const lineOf = (offset) => markdown.slice(0, offset).split('\n').length;
  let prose = '';
  let from = 0;
  for (const block of fencedBlocks(markdown)) {
    if (/^(js|javascript|ts|typescript)$/.test(block.language)) snippets.push({ line: block.line, code: block.code });
    prose += markdown.slice(from, block.index) + markdown.slice(block.index, block.index + block.length).replace(/[^\n]/g, ' ');
    from = block.index + block.length;
  }
  prose += markdown.slice(from);
  for (const span of prose.matchAll(/`([^`]+)`/g)) {
    const code = span[1].replace(/\s*\n\s*/g, ' ');
    const isCode = /[\w\])]\(|=>|^(await|const|let) /.test(code);
    const isNotation = /^\w+(<[^>]*>)?\(.*\): /.test(code) || /\w\?[,)]/.test(code) || /\.\.\.\s*[,)]/.test(code);
    if (isCode && !isNotation) snippets.push({ line: lineOf(span.index), code, inline: true });
  }
  return snippets;
}

// One JavaScript file: what is given, then each snippet in an async
// function of its own; `lines` maps each line of the file to the line of
// docs/api.md it came from.
function checkedSource(snippets, methods) {
  const lines = [];
  const out = [];
  const put = (text, docLine = 0) => { for (const line of text.split('\n')) { out.push(line); lines.push(docLine); } };
  put("'use strict';");
  put(GIVEN.join('\n'));
  snippets.forEach((snippet, i) => {
    put(`async function snippet${i}() {`, snippet.line);
    let code = snippet.code.replace(/\n$/, '');
    const callee = /^(\w+)\(/.exec(code);
    if (snippet.inline && callee && methods.has(callee[1])) code = `engine.${code}`;
    code.split('\n').forEach((line, k) => put(line, snippet.line + k));
    put('}', snippet.line);
  });
  return { text: out.join('\n') + '\n', lines };
}

// How TypeScript checks the file: strictly, as JavaScript (checkJs).
const SNIPPET_OPTIONS = { strict: true, allowJs: true, checkJs: true, target: 'es2022', module: 'commonjs', lib: ['es2022'] };

// Writes folder/snippets.js with the snippets of `markdown`; answers the line
// of the Markdown each line of the file came from.
function writeSnippets(folder, markdown) {
  const { text, lines } = checkedSource(snippetsOf(markdown), engineMethods());
  fs.writeFileSync(path.join(folder, 'snippets.js'), text);
  return lines;
}

module.exports = { snippetsOf, writeSnippets, SNIPPET_OPTIONS };
