'use strict';
// The code in docs/api.md type-checks against index.d.ts: every JavaScript
// or TypeScript block, and every code span that is a call or a statement,
// under every TypeScript the tests use, strictly (JavaScript checked as
// such, checkJs), with the package named as a project names it. A span that
// starts with a method of VantorEngine (`update()`, `create('text')`) is a
// call of the engine's. Spans of the reference's notation are not code: a
// signature (`getFill(id: BlockId): BlockId`), optional arguments
// (`createEngine(basePath?, renderDevice?)`) and "..." for arguments left
// out.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { root, typescriptCompilers, compileWith, projectFolder } = require('./typescript_support.js');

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
  // A fence may stand indented in a list item, its lines with it.
  const fences = /^( *)```(\w*)\n([\s\S]*?)^\1```$/gm;
  let prose = '';
  let from = 0;
  for (const fence of markdown.matchAll(fences)) {
    if (/^(js|javascript|ts|typescript)$/.test(fence[2])) {
      const code = fence[3].split('\n').map((line) => line.slice(fence[1].length)).join('\n');
      snippets.push({ line: lineOf(fence.index) + 1, code });
    }
    prose += markdown.slice(from, fence.index) + fence[0].replace(/[^\n]/g, ' ');
    from = fence.index + fence[0].length;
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

test('the snippets of docs/api.md type-check strictly against index.d.ts', async (t) => {
  const markdown = fs.readFileSync(path.join(root, 'docs', 'api.md'), 'utf8');
  const snippets = snippetsOf(markdown);
  assert.ok(snippets.filter((s) => !s.inline).length >= 2, 'the fenced examples are found');
  assert.ok(snippets.some((s) => /findAssetSourceAssets/.test(s.code)), 'the code spans are found');
  const folder = projectFolder(t, 'vantor-api-snippets-');
  const { text, lines } = checkedSource(snippets, engineMethods());
  fs.writeFileSync(path.join(folder, 'snippets.js'), text);
  const options = {
    strict: true, allowJs: true, checkJs: true, target: 'es2022', module: 'commonjs', lib: ['es2022'],
  };
  const compilers = typescriptCompilers();
  const runs = await Promise.all(compilers.map((c) => compileWith(c, folder, c.typescript, options, ['snippets.js'])));
  const problems = [];
  for (const run of runs) {
    if (run.status === 0) continue;
    // "snippets.js(12,5): error TS2345: ..." or "snippets.js:12:5 - error TS2345: ..."
    const errors = run.out.split('\n').filter((line) => /error TS\d+/.test(line)).map((line) => {
      const at = /snippets\.js[(:](\d+)/.exec(line);
      return at ? `docs/api.md:${lines[Number(at[1]) - 1]}: ${line.replace(/^.*?error /, 'error ')}` : line;
    });
    problems.push(`TypeScript ${run.name}:\n${errors.length > 0 ? errors.join('\n') : run.out}`);
  }
  assert.deepEqual(problems, []);
});

test('a snippet with a mistake is found and named by its line', async (t) => {
  const markdown = [
    '# A guide', '', 'Call `engine.getFill(block, 2)` here, `update()` there;', 'the signature `getFill(id: BlockId): BlockId`',
    'and `createEngine(basePath?)` are notation.', '', '```js', "engine.setString(block, 'text/text', 3);", '```', '',
    '- In a list:', '', '  ```js', '  const { assets } = await engine.findAssetSourceAssets(\'velmar.animations\', {});',
    "  await engine.applyAssetSourceAsset('velmar.animations', assets.find((a) => a.meta.type === 'fade'));", '  ```', '',
  ].join('\n');
  const snippets = snippetsOf(markdown);
  assert.deepEqual(snippets.map((s) => [s.line, s.code.split('\n')[0]]), [
    [8, "engine.setString(block, 'text/text', 3);"],
    [14, "const { assets } = await engine.findAssetSourceAssets('velmar.animations', {});"],
    [3, 'engine.getFill(block, 2)'], [3, 'update()'],
  ]);
  const folder = projectFolder(t, 'vantor-api-snippets-');
  const { text, lines } = checkedSource(snippets, engineMethods());
  fs.writeFileSync(path.join(folder, 'snippets.js'), text);
  const [newest] = typescriptCompilers().slice(-1);
  const run = await compileWith(newest, folder, 'mistakes',
    { strict: true, allowJs: true, checkJs: true, target: 'es2022', module: 'commonjs', lib: ['es2022'] }, ['snippets.js']);
  const errorLines = [...run.out.matchAll(/snippets\.js[(:](\d+)/g)].map((m) => lines[Number(m[1]) - 1]);
  assert.deepEqual([...new Set(errorLines)].sort((a, b) => a - b), [3, 8, 15], run.out);
});
