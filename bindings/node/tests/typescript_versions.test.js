// Test seconds: 18
'use strict';
// Code against index.d.ts under every TypeScript from the oldest the
// declarations support to the newest the registry serves
// (scripts/typescript_compilers.js installs them into build/typescript/),
// strictly and without skipLibCheck: a file that names every exported type,
// the sample of the main paths with its marked mistakes, and a Node.js Buffer
// answer that has Buffer's methods exactly where @types/node is loaded, with
// and without @types/node; the snippets of docs/api.md, as JavaScript
// (checkJs); and an .mts file that imports every declared value under
// `module: nodenext`. Each compiler checks all of these projects at once
// (compileProjects, which parses what they share once), and each test reads
// the answers of its own.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root, typescriptCompilers, compileProjects, declaredValues, projectFolder } = require('./typescript_support.js');
const { snippetsOf, writeSnippets, SNIPPET_OPTIONS } = require('./api_snippets.js');

const MAIN_PATHS = path.join(__dirname, 'types', 'main_paths.ts');

function exportedTypes() {
  const declarations = fs.readFileSync(path.join(root, 'index.d.ts'), 'utf8');
  return [...declarations.matchAll(/^export (?:type|interface) (\w+)(<[^>]*>)?/gm)]
    .map(([, name, parameters]) => (parameters ? `${name}<${parameters.slice(1, -1).split(',').map(() => 'unknown').join(', ')}>` : name));
}

function writeTypeSources(folder) {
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

function writeModuleSource(folder) {
  const names = declaredValues();
  fs.writeFileSync(path.join(folder, 'every_value.mts'), [
    `import { ${names.join(', ')} } from 'vantor';`,
    "import type { BlockId } from 'vantor';",
    `export const values = [${names.join(', ')}] as const;`,
    'export async function firstScene(): Promise<BlockId> {',
    "  const engine: VantorEngine = createEngine('', 'cpu');",
    '  return pump(engine, Promise.resolve(engine.createScene()));',
    '}',
    '// @ts-expect-error: the render device is one of three names',
    "createEngine('', 'vga');",
    '',
  ].join('\n'));
}

// The folders of the projects, removed after the last test.
function projectFolders() {
  const hooks = { after: test.after };
  const types = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-typescript-'));
  test.after(() => fs.rmSync(types, { recursive: true, force: true }));
  return { types, snippets: projectFolder(hooks, 'vantor-api-snippets-'), module: projectFolder(hooks, 'vantor-mts-') };
}

// Writes every project and compiles them all with every compiler; answers
// what the tests read: the exported types, the docs/api.md line of each line
// of snippets.js, and for each kind of project the { compiler, status, out }
// of every compiler.
async function compileAll() {
  const folders = projectFolders();
  const types = writeTypeSources(folders.types);
  const snippetLines = writeSnippets(folders.snippets, fs.readFileSync(path.join(root, 'docs', 'api.md'), 'utf8'));
  writeModuleSource(folders.module);
  const typeOptions = { strict: true, target: 'es2020', module: 'commonjs', lib: ['es2020', 'dom'] };
  const typeFiles = ['every_type.ts', 'node_buffer.ts', MAIN_PATHS];
  const kinds = {
    node: { folder: folders.types, options: typeOptions, files: typeFiles, withNode: true },
    plain: { folder: folders.types, options: typeOptions, files: typeFiles, withNode: false },
    snippets: { folder: folders.snippets, options: SNIPPET_OPTIONS, files: ['snippets.js'] },
    module: {
      folder: folders.module, files: ['every_value.mts'],
      options: { strict: true, target: 'es2022', module: 'nodenext', moduleResolution: 'nodenext', lib: ['es2022'] },
    },
  };
  const compilers = typescriptCompilers();
  // The compilers one after another: side by side, their processes took the
  // test file 24.5 s of processor time on one core, one after another 21.8 s
  // (user and system of the file and its processes, the mean of three runs
  // each).
  const runs = [];
  for (const compiler of compilers) {
    runs.push(await compileProjects(compiler,
      Object.entries(kinds).map(([kind, project]) => ({ ...project, name: `${compiler.typescript}-${kind}` }))));
  }
  const byKind = Object.fromEntries(Object.keys(kinds).map((kind, k) => [kind,
    compilers.map((compiler, c) => ({ ...runs[c][k], compiler: compiler.typescript }))]));
  return { types, snippetLines, runs: byKind };
}

let compiled;
const compiledOnce = () => (compiled ??= compileAll());

const errorLines = (run) => run.out.split('\n').filter((line) => /error TS\d+/.test(line));

test('index.d.ts checks strictly under TypeScript from the oldest to the newest, with and without @types/node', async () => {
  const { types, runs } = await compiledOnce();
  assert.ok(types.length >= 80, `every exported type: ${types.length}`);
  const used = new Set([...fs.readFileSync(MAIN_PATHS, 'utf8').matchAll(/engine\.(\w+)\(/g)].map((m) => m[1]));
  assert.ok(used.size >= 20, `the sample uses ${used.size} methods`);
  const problems = runs.node.filter((run) => run.status !== 0).map((run) => `${run.name}: ${run.out}`);
  for (const run of runs.plain) {
    // Without @types/node the answer is the Uint8Array it is, which has
    // no Buffer methods: the only error.
    const errors = errorLines(run);
    if (run.status === 0 || errors.length !== 1 || !/node_buffer\.ts.*readUInt32BE/.test(errors[0])) problems.push(`${run.name}: ${run.out}`);
  }
  assert.deepEqual(problems, []);
});

test('the snippets of docs/api.md type-check strictly against index.d.ts', async () => {
  const snippets = snippetsOf(fs.readFileSync(path.join(root, 'docs', 'api.md'), 'utf8'));
  assert.ok(snippets.filter((s) => !s.inline).length >= 2, 'the fenced examples are found');
  assert.ok(snippets.some((s) => /findAssetSourceAssets/.test(s.code)), 'the code spans are found');
  const { snippetLines, runs } = await compiledOnce();
  const problems = [];
  for (const run of runs.snippets) {
    if (run.status === 0) continue;
    // "snippets.js(12,5): error TS2345: ..." or "snippets.js:12:5 - error TS2345: ..."
    const errors = errorLines(run).map((line) => {
      const at = /snippets\.js[(:](\d+)/.exec(line);
      return at ? `docs/api.md:${snippetLines[Number(at[1]) - 1]}: ${line.replace(/^.*?error /, 'error ')}` : line;
    });
    problems.push(`TypeScript ${run.compiler}:\n${errors.length > 0 ? errors.join('\n') : run.out}`);
  }
  assert.deepEqual(problems, []);
});

test('an .mts file that imports every declared value compiles under nodenext with every TypeScript', async () => {
  const { runs } = await compiledOnce();
  assert.deepEqual(runs.module.filter((run) => run.status !== 0).map((run) => `${run.name}: ${run.out}`), []);
});
