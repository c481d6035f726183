// The fenced code blocks of a Markdown text, as the README and docs/ write
// them: a fence may stand indented in a list item, its lines with it.
// api_snippets.js checks the JavaScript blocks of the API reference against
// index.d.ts; docs_code_blocks.test.js runs the README's and the guides'
// blocks, and docs_cpp_host.js builds their C++ host.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..', '..');

// Each block with its language, its code (the fence's indent taken off its
// lines), the line its code starts on, and where the block stands in the
// text (`index`, `length`).
function fencedBlocks(markdown) {
  const lineOf = (offset) => markdown.slice(0, offset).split('\n').length;
  return [...markdown.matchAll(/^( *)```(\w*)\n([\s\S]*?)^\1```$/gm)].map((fence) => ({
    language: fence[2],
    code: fence[3].split('\n').map((line) => line.slice(fence[1].length)).join('\n'),
    line: lineOf(fence.index) + 1,
    index: fence.index,
    length: fence[0].length,
  }));
}

// The README and the documents of docs/, by their path in the checkout.
function documents() {
  const docs = fs.readdirSync(path.join(root, 'docs')).filter((name) => name.endsWith('.md')).sort();
  return ['README.md', ...docs.map((name) => `docs/${name}`)];
}

// The blocks of every document, each with its document's path.
function documentBlocks() {
  return documents().flatMap((document) =>
    fencedBlocks(fs.readFileSync(path.join(root, document), 'utf8')).map((block) => ({ ...block, document })));
}

module.exports = { fencedBlocks, documents, documentBlocks, root };
