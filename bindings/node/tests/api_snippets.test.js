'use strict';
// The snippets of a Markdown reference are found and a mistake in one is
// named by its line in the reference (typescript_versions.test.js checks
// those of docs/api.md under every TypeScript the tests use).
const test = require('node:test');
const assert = require('node:assert/strict');
const { typescriptCompilers, compileWith, projectFolder } = require('./typescript_support.js');
const { snippetsOf, writeSnippets, SNIPPET_OPTIONS } = require('./api_snippets.js');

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
  const lines = writeSnippets(folder, markdown);
  const [newest] = typescriptCompilers().slice(-1);
  const run = await compileWith(newest, folder, 'mistakes', SNIPPET_OPTIONS, ['snippets.js']);
  const errorLines = [...run.out.matchAll(/snippets\.js[(:](\d+)/g)].map((m) => lines[Number(m[1]) - 1]);
  assert.deepEqual([...new Set(errorLines)].sort((a, b) => a - b), [3, 8, 15], run.out);
});
