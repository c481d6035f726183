'use strict';
// A page of `pageSize` with one graphic at `frame` ([x, y, width, height])
// whose image fill is `bytes`, read from a file below the engine's base
// path; `configure` sees the engine first.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { mod } = require('./support.js');
const { pageWithGraphic } = require('./blocks_support.js');

function pageWithImageFile(t, bytes, { pageSize, frame, configure = () => {} }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'image-page-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'picture');
  fs.writeFileSync(file, bytes);
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  configure(engine);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', `file://${file}`);
  return { engine, ...pageWithGraphic(engine, pageSize, 'rect', frame, fill) };
}

module.exports = { pageWithImageFile };
