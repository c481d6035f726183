'use strict';
// The package from ES modules, as a project that installed it names it:
// every value index.d.ts declares is a named import of an .mjs file (the
// same values require gives). typescript_versions.test.js compiles an .mts
// file that imports them under `module: nodenext`.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { root, declaredValues, projectFolder } = require('./typescript_support.js');

// The names the built module itself exports, read in a process of their own
// (index.js has loaded it in this one).
function nativeExports() {
  const file = process.env.VANTOR_MODULE || path.join(root, 'build', 'release', 'vantor.node');
  const run = spawnSync(process.execPath, ['-e', 'console.log(JSON.stringify(Object.keys(require(process.argv[1]))))', file],
    { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

test('an ES module imports every value that index.d.ts declares by name, the values require gives', (t) => {
  const names = declaredValues();
  assert.ok(names.includes('createEngine') && names.includes('pump'), `the declared values: ${names}`);
  for (const name of nativeExports()) assert.ok(names.includes(name), `the module's ${name} is declared`);
  const folder = projectFolder(t, 'vantor-esm-');
  fs.writeFileSync(path.join(folder, 'every_value.mjs'), [
    `import { ${names.join(', ')} } from 'vantor';`,
    "import * as namespace from 'vantor';",
    "import vantor from 'vantor';",
    "import { createRequire } from 'node:module';",
    "const required = createRequire(import.meta.url)('vantor');",
    `const imported = { ${names.join(', ')} };`,
    "const engine = createEngine('', 'cpu');",
    'const scene = engine.createScene();',
    'console.log(JSON.stringify({',
    "  names: Object.keys(namespace).filter((name) => name !== 'default'),",
    '  same: Object.keys(imported).filter((name) => imported[name] === required[name] && imported[name] !== undefined),',
    '  defaultIsRequired: vantor === required,',
    '  instance: engine instanceof VantorEngine,',
    '  pumped: await pump(engine, Promise.resolve(engine.getType(scene))),',
    '}));',
    'engine.dispose();',
    '',
  ].join('\n'));
  const run = spawnSync(process.execPath, ['every_value.mjs'], { cwd: folder, encoding: 'utf8', timeout: 60000 });
  assert.equal(run.status, 0, run.stderr);
  const answer = JSON.parse(run.stdout);
  assert.deepEqual(answer.names.sort(), [...names].sort());
  assert.deepEqual(answer.same.sort(), [...names].sort());
  assert.equal(answer.defaultIsRequired, true);
  assert.equal(answer.instance, true);
  assert.equal(answer.pumped, '//velmar.qor/scene');
});
