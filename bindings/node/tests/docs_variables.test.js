// The variables the README and docs/ name (VANTOR_...): each is one the
// package's code reads from the environment, or a variable that the CMake
// package sets for a host's build, which every paragraph naming it calls a
// CMake variable (a host could not set it at run time).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..', '..', '..');

function documents() {
  const docs = fs.readdirSync(path.join(root, 'docs')).filter((name) => name.endsWith('.md')).map((name) => path.join('docs', name));
  return ['README.md', ...docs].map((name) => ({ name, text: fs.readFileSync(path.join(root, name), 'utf8') }));
}

// The code that reads the environment: the module's loader, the scripts,
// the benchmarks, and the sources of the engine and the binding.
function codeTexts() {
  const texts = [];
  const walk = (folder) => {
    for (const entry of fs.readdirSync(path.join(root, folder), { withFileTypes: true })) {
      const name = path.join(folder, entry.name);
      if (entry.isDirectory()) {
        if (entry.name !== 'tests' && entry.name !== 'fixtures') walk(name);
      } else if (/\.(js|sh|cpp|h)$/.test(entry.name)) {
        texts.push(fs.readFileSync(path.join(root, name), 'utf8'));
      }
    }
  };
  texts.push(fs.readFileSync(path.join(root, 'index.js'), 'utf8'));
  for (const folder of ['scripts', 'bench', 'engine', 'api', path.join('bindings', 'node')]) walk(folder);
  return texts.join('\n');
}

function readsFromEnvironment(code, name) {
  return [`process.env.${name}`, `process.env['${name}']`, `getenv("${name}")`, `\${${name}`, `$${name}`]
    .some((use) => code.includes(use));
}

// Where the documents name a variable that no code reads from the
// environment without calling it a CMake variable: "<document>: <name>".
function unexplainedVariables(docs, code, packageConfig) {
  const found = [];
  for (const { name: document, text } of docs) {
    for (const paragraph of text.split(/\n\s*\n|\n(?=\s*[-*] )/)) {
      for (const [variable] of paragraph.matchAll(/\bVANTOR_[A-Z0-9_]+\b/g)) {
        if (readsFromEnvironment(code, variable)) continue;
        const cmake = packageConfig.includes(`set(${variable} `) && /\bCMake variable\b/.test(paragraph);
        if (!cmake) found.push(`${document}: ${variable}`);
      }
    }
  }
  return [...new Set(found)];
}

test('every variable the documents name is read from the environment or called a CMake variable of the package', () => {
  const packageConfig = fs.readFileSync(path.join(root, 'cmake', 'vantorConfig.cmake.in'), 'utf8');
  const docs = documents();
  assert.ok(docs.some(({ text }) => text.includes('VANTOR_BUNDLE_DIR')), 'the documents name the bundle variable');
  assert.deepEqual(unexplainedVariables(docs, codeTexts(), packageConfig), []);
});

test('the check finds a variable offered as if read at run time', () => {
  const code = 'const a = process.env.VANTOR_READ;';
  const config = 'set(VANTOR_CONFIGURED "${prefix}")';
  const docs = [{
    name: 'a.md',
    text: 'Set `VANTOR_READ`.\n\nOr name it in `VANTOR_CONFIGURED`.\n\n- `VANTOR_CONFIGURED`, a CMake variable of the package.\n- `VANTOR_NONE`.\n',
  }];
  assert.deepEqual(unexplainedVariables(docs, code, config), ['a.md: VANTOR_CONFIGURED', 'a.md: VANTOR_NONE']);
});
