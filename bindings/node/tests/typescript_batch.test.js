'use strict';
// The projects that one process checks together (compileProjects through
// typescript_batch.js) answer what a tsc of their own answers: the same
// messages and whether there are any, for code drawn at random from
// fragments with and without mistakes (a seeded generator), in projects
// that share a declaration file under options that parse it alike but check
// it apart. A batch that cannot run answers every project with its failure.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { typescriptCompilers, compileWith, compileProjects } = require('./typescript_support.js');

function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Lines of a TypeScript file, a few of them mistakes under some options.
const TS_FRAGMENTS = [
  (i) => `export const a${i}: number = ${i};`,
  (i) => `export const b${i}: number = 'text ${i}';`,
  (i) => `shared(${i});`,
  (i) => `shared('${i}');`,
  (i) => `loose(${i});`,
  (i) => `export function f${i}(x) { return x; }`,
  (i) => `export function g${i}(x?: string) { return x.length; }`,
  (i) => `/** @deprecated */ function d${i}() {}\nd${i}();`,
  (i) => `/** @param {number} x */ export function j${i}(x: string) { return x; }`,
];
// Lines of a JavaScript file checked as such: JSDoc gives the types.
const JS_FRAGMENTS = [
  (i) => `/** @type {number} */ const n${i} = ${i};`,
  (i) => `/** @type {number} */ const s${i} = 'text ${i}';`,
  (i) => `/** @param {string} x */ function p${i}(x) { return x.length; }\np${i}(${i});`,
  (i) => `const { shared } = require('./shared');\nshared(${i});`,
];

// Lines of a script (not a module), whose strict mode its options set.
const SCRIPT_FRAGMENTS = [
  (i) => `var interface${i % 2 ? '' : i} = ${i};`,
  (i) => `var plain${i}: string = ${i};`,
  (i) => `declare function ambient${i}(x: number): void;\nambient${i}('${i}');`,
];

function source(random, fragments, lines) {
  const out = [];
  for (let i = 0; i < lines; i++) out.push(fragments[Math.floor(random() * fragments.length)](i));
  return `${out.join('\n')}\n`;
}

// Five projects in one folder: two of one target that differ in a check
// option only (so that they share the parse of shared.d.ts), one of another
// target and strict that shares two files with the first, one of
// JavaScript, and one with a syntax error and a type error.
function writeProjects(folder, random) {
  const write = (name, text) => fs.writeFileSync(path.join(folder, name), text);
  write('shared.d.ts', 'export declare function shared(x: number): void;\nexport declare function loose(x): void;\n');
  write('shared.js', 'exports.shared = (x) => x;\n');
  const imports = "import { shared, loose } from './shared';\n";
  write('one.ts', imports + source(random, TS_FRAGMENTS, 12));
  write('two.ts', imports + source(random, TS_FRAGMENTS, 12));
  write('globals.ts', source(random, SCRIPT_FRAGMENTS, 8));
  write('three.js', `'use strict';\n${source(random, JS_FRAGMENTS, 12)}`);
  write('broken.ts', `${imports + source(random, TS_FRAGMENTS, 6)}const wrong: number = 'text';\nlet unfinished = ;\n`);
  const base = { lib: ['es5'], module: 'commonjs' };
  return [
    { name: 'loose', options: { ...base, target: 'es2015' }, files: ['one.ts', 'globals.ts'] },
    { name: 'implicit', options: { ...base, target: 'es2015', noImplicitAny: true, strictNullChecks: true }, files: ['two.ts'] },
    { name: 'strict', options: { ...base, target: 'es2020', strict: true }, files: ['globals.ts', 'one.ts'] },
    { name: 'script', options: { ...base, target: 'es2020', strict: true, allowJs: true, checkJs: true }, files: ['three.js'] },
    { name: 'broken', options: { ...base, target: 'es2015' }, files: ['broken.ts'] },
  ].map((project) => ({ ...project, folder, withNode: false }));
}

test('projects checked in one process answer what a tsc of each answers', async (t) => {
  const compiler = typescriptCompilers().filter((c) => fs.existsSync(path.join(c.dir, 'node_modules', 'typescript', 'lib', 'typescript.js'))).pop();
  assert.ok(compiler, 'a compiler with a script API');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-typescript-batch-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const projects = writeProjects(folder, generator(20240611));
  const batch = await compileProjects(compiler, projects);
  const alone = await Promise.all(projects.map((p) => compileWith(compiler, p.folder, p.name, p.options, p.files, p.withNode)));
  const answer = (runs) => runs.map((run) => ({ name: run.name, failed: run.status !== 0, out: run.out }));
  assert.deepEqual(answer(batch), answer(alone));
  const errors = batch.map((run) => (run.out.match(/error TS\d+/g) ?? []).length);
  assert.ok(errors.every((n) => n > 0), `mistakes in every project: ${errors}`);
  const out = Object.fromEntries(batch.map((run) => [run.name, run.out]));
  assert.match(out.implicit, /shared\.d\.ts\(2,.*TS7006/, 'the shared declarations checked where the options ask');
  assert.doesNotMatch(out.loose, /shared\.d\.ts/);
  assert.match(out.strict, /globals\.ts.*reserved word in strict mode/, 'the shared script bound in strict mode where the options ask');
  assert.doesNotMatch(out.loose, /strict mode/);
  // As tsc: a syntax error, and no semantic errors after it.
  assert.match(out.broken, /TS1109/);
  assert.doesNotMatch(out.broken, /TS2322/);
});

test('a batch that cannot run answers every project with its failure', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-typescript-broken-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const lib = path.join(folder, 'node_modules', 'typescript', 'lib');
  fs.mkdirSync(lib, { recursive: true });
  fs.writeFileSync(path.join(lib, 'typescript.js'), "throw new Error('a broken compiler');\n");
  fs.writeFileSync(path.join(folder, 'node_modules', 'typescript', 'package.json'), JSON.stringify({ main: 'lib/typescript.js' }));
  const compiler = { typescript: '0.0.0', dir: folder };
  const runs = await compileProjects(compiler, ['one', 'two'].map((name) => ({ name, folder, options: {}, files: [] })));
  assert.deepEqual(runs.map((run) => [run.name, run.status]), [['one', -1], ['two', -1]]);
  for (const run of runs) assert.match(run.out, /the batch of TypeScript 0\.0\.0 failed .*a broken compiler/s);
});

test('the compiler\'s own files are checked wherever the project reaches the global scope, as tsc checks them', async (t) => {
  // The batch leaves them (@types/node, here TypeScript's lib file, checked
  // as a project asks) unchecked only where nothing of the project can
  // change what they report; a script's global, or a module's augmentation
  // of the global scope, makes errors there.
  const compiler = typescriptCompilers().filter((c) => fs.existsSync(path.join(c.dir, 'node_modules', 'typescript', 'lib', 'typescript.js'))).pop();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-typescript-globals-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const write = (name, text) => fs.writeFileSync(path.join(folder, name), text);
  write('script.ts', 'interface Array<T, U> { extra: U }\n');
  write('augments.ts', 'export {};\ndeclare global {\n  interface Array<T, U> { extra: U }\n}\n');
  write('apart.ts', "export const n: number = 'text';\n");
  const options = { strict: true, target: 'es5', module: 'commonjs', lib: ['es5'], skipDefaultLibCheck: false };
  const projects = ['script', 'augments', 'apart'].map((name) => ({ name, folder, options, files: [`${name}.ts`], withNode: false }));
  const batch = await compileProjects(compiler, projects);
  const alone = await Promise.all(projects.map((p) => compileWith(compiler, p.folder, p.name, p.options, p.files, p.withNode)));
  const answer = (runs) => runs.map((run) => ({ name: run.name, failed: run.status !== 0, out: run.out }));
  assert.deepEqual(answer(batch), answer(alone));
  const out = Object.fromEntries(batch.map((run) => [run.name, run.out]));
  for (const name of ['script', 'augments']) {
    assert.match(out[name], /lib\.es5\.d\.ts\(\d+,\d+\): error TS2428/, `${name}: the error it makes in the lib file`);
  }
  assert.match(out.apart, /apart\.ts\(1,\d+\): error TS2322/);
  assert.doesNotMatch(out.apart, /lib\.es5/);
});
