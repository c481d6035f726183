// The README and the documents of docs/ link one another: every relative
// link resolves to a file of the checkout, and a link to a heading names one
// that the target has (as the usual Markdown renderers make anchors).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..', '..', '..');

// The text outside fenced blocks and code spans, where links are links.
function prose(markdown) {
  return markdown.replace(/^```[\s\S]*?^```/gm, '').replace(/`[^`\n]*`/g, '');
}

function anchorsOf(markdown) {
  const anchors = new Set();
  const seen = new Map();
  for (const [, heading] of markdown.replace(/^```[\s\S]*?^```/gm, '').matchAll(/^#{1,6} +(.+?) *#*$/gm)) {
    const slug = heading.toLowerCase().replace(/[^\p{L}\p{N} _-]/gu, '').replace(/ /g, '-');
    const count = seen.get(slug) ?? 0;
    seen.set(slug, count + 1);
    anchors.add(count ? `${slug}-${count}` : slug);
  }
  return anchors;
}

function linksOf(file) {
  const text = prose(fs.readFileSync(file, 'utf8'));
  return [...text.matchAll(/\]\(([^)\s]+)\)/g)].map((m) => m[1]).filter((target) => !/^[a-z]+:/i.test(target));
}

function documents() {
  const docs = fs.readdirSync(path.join(root, 'docs')).filter((name) => name.endsWith('.md')).map((name) => path.join(root, 'docs', name));
  return [path.join(root, 'README.md'), ...docs];
}

// The problems of one document's relative links.
function brokenLinks(file, base = root) {
  const broken = [];
  for (const target of linksOf(file)) {
    const [where, anchor] = target.split('#');
    const resolved = where ? path.resolve(path.dirname(file), where) : file;
    if (!resolved.startsWith(base + path.sep) || !fs.existsSync(resolved)) {
      broken.push(`${target}: no such file`);
    } else if (anchor !== undefined && !anchorsOf(fs.readFileSync(resolved, 'utf8')).has(anchor)) {
      broken.push(`${target}: no heading of that anchor`);
    }
  }
  return broken;
}

test('every relative link of the README and of docs/ resolves, anchors included', () => {
  const files = documents();
  assert.ok(files.length >= 5, 'the README and its four documents');
  let links = 0;
  for (const file of files) {
    links += linksOf(file).length;
    assert.deepEqual(brokenLinks(file), [], path.relative(root, file));
  }
  assert.ok(links >= 10, `the documents link each other (${links} links)`);
});

test('the README links each document of docs/', () => {
  const readme = linksOf(path.join(root, 'README.md'));
  for (const file of documents().slice(1)) {
    assert.ok(readme.some((target) => target.split('#')[0] === `docs/${path.basename(file)}`), path.basename(file));
  }
});

test('the check finds a missing file and a missing heading', (t) => {
  const dir = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'vantor-links-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'a.md');
  fs.writeFileSync(path.join(dir, 'b.md'), '# Title\n\n## C++ hosts\n');
  fs.writeFileSync(file, '[ok](b.md#c-hosts) [gone](c.md) [no heading](b.md#nowhere) `[code](x.md)` [web](https://example.com/x)\n');
  assert.deepEqual(brokenLinks(file, dir), ['c.md: no such file', 'b.md#nowhere: no heading of that anchor']);
});
