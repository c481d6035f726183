'use strict';
// index.d.ts under every TypeScript from the oldest the declarations support
// to the newest the registry serves (scripts/typescript_compilers.js installs
// them into build/typescript/), strict and without skipLibCheck, with and
// without @types/node: a file that names every exported type, the sample of
// the main paths with its marked mistakes, and a Node.js Buffer answer that
// has Buffer's methods exactly where @types/node is loaded.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root, typescriptCompilers, compileWith } = require('./typescript_support.js');

function exportedTypes() {
  const declarations = fs.readFileSync(path.join(root, 'index.d.ts'), 'utf8');
  return [...declarations.matchAll(/^export (?:type|interface) (\w+)(<[^>]*>)?/gm)]
    .map(([, name, parameters]) => (parameters ? `${name}<${parameters.slice(1, -1).split(',').map(() => 'unknown').join(', ')}>` : name));
}

function writeSources(folder) {
  const types = exportedTypes();
  const names = [...new Set(types.map((t) => t.replace(/<.*/, '')))];
  const from = JSON.stringify(path.relative(folder, root) || '.');
  fs.writeFileSync(path.join(folder, 'every_type.ts'), [
    `import type { ${names.join(', ')} } from ${from};`,
    `import { createEngine } from ${from};`,
    `export type EveryType = [${types.join(', ')}];`,
    'export async function archive(): Promise<Uint8Array> {',
    "  const engine = createEngine('', 'cpu');",
    '  const bytes: NodeBuffer = await engine.saveBlocksToArchive([]);',
    '  return bytes;',
    '}',
    '',
  ].join('\n'));
  fs.writeFileSync(path.join(folder, 'node_buffer.ts'), [
    `import type { NodeBuffer } from ${from};`,
    'export function firstWord(bytes: NodeBuffer): number {',
    '  return bytes.readUInt32BE(0);',
    '}',
    '',
  ].join('\n'));
  return types;
}

function compile(compiler, folder, withNode) {
  return compileWith(compiler, folder, `${compiler.typescript}-${withNode ? 'node' : 'plain'}`,
    { strict: true, target: 'es2020', module: 'commonjs', lib: ['es2020', 'dom'] },
    ['every_type.ts', 'node_buffer.ts', path.join(__dirname, 'types', 'main_paths.ts')], withNode);
}

test('index.d.ts checks strictly under TypeScript from the oldest to the newest, with and without @types/node', async () => {
  const compilers = typescriptCompilers();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-typescript-'));
  try {
    const types = writeSources(folder);
    assert.ok(types.length >= 80, `every exported type: ${types.length}`);
    const runs = await Promise.all(compilers.flatMap((c) => [compile(c, folder, true), compile(c, folder, false)]));
    const problems = [];
    for (const run of runs) {
      const errors = run.out.split('\n').filter((line) => /error TS\d+/.test(line));
      if (run.name.endsWith('-node')) {
        if (run.status !== 0) problems.push(`${run.name}: ${run.out}`);
        continue;
      }
      // Without @types/node the answer is the Uint8Array it is, which has
      // no Buffer methods: the only error.
      if (errors.length !== 1 || !/node_buffer\.ts.*readUInt32BE/.test(errors[0])) problems.push(`${run.name}: ${run.out}`);
    }
    assert.deepEqual(problems, []);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
