// The system libraries that only some work needs are mapped where that work
// first runs, not when the module loads: a thumbnail server that never reads
// an SVG document nor fetches over HTTP holds neither librsvg (with Pango,
// GIO and GdkPixbuf) nor libcurl (with its TLS, Kerberos and LDAP
// libraries).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');

// A fresh process: loads the module, makes an engine and draws a plain
// page, then reads an SVG document, then fetches over HTTP from a port
// nothing listens on; prints after each step which of the libraries it has
// mapped.
const script = `
  const fs = require('node:fs');
  const net = require('node:net');
  const { createEngine, pump } = require(${JSON.stringify(require.resolve('../../../index.js'))});
  const mapped = () => {
    const maps = fs.readFileSync('/proc/self/maps', 'utf8');
    return { rsvg: /\\/librsvg-2\\.so/.test(maps), curl: /\\/libcurl\\.so/.test(maps) };
  };
  const graphicWith = (engine, page, uri) => {
    const graphic = engine.create('graphic');
    engine.setShape(graphic, engine.createShape('rect'));
    const fill = engine.createFill('image');
    engine.setString(fill, 'fill/image/imageFileURI', uri);
    engine.setFill(graphic, fill);
    engine.setWidth(graphic, 16);
    engine.setHeight(graphic, 16);
    engine.appendChild(page, graphic);
    return graphic;
  };
  (async () => {
    const steps = {};
    const engine = createEngine('', 'cpu');
    const page = engine.create('page');
    engine.setWidth(page, 16);
    engine.setHeight(page, 16);
    engine.appendChild(engine.createScene(), page);
    await pump(engine, engine.exportToBuffer(page, 'image/png'));
    steps.plain = mapped();
    const svg = engine.createBuffer();
    engine.setBufferData(svg, 0, Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">' +
      '<rect width="16" height="16" fill="#08f"/></svg>'));
    const drawn = graphicWith(engine, page, svg);
    await pump(engine, engine.exportToBuffer(drawn, 'image/png'));
    steps.svg = mapped();
    const port = await new Promise((resolve) => {
      const probe = net.createServer().listen(0, '127.0.0.1', () => {
        const { port } = probe.address();
        probe.close(() => resolve(port));
      });
    });
    const fetched = graphicWith(engine, page, 'http://127.0.0.1:' + port + '/a.png');
    steps.fetchFailure = await pump(engine, engine.exportToBuffer(fetched, 'image/png')).then(() => '', (e) => e.message);
    steps.http = mapped();
    engine.dispose();
    console.log(JSON.stringify(steps));
  })();
`;

test('librsvg is mapped when the first SVG document is read and libcurl when the first HTTP fetch begins', () => {
  const result = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 60000 });
  assert.equal(result.status, 0, result.stderr);
  const steps = JSON.parse(result.stdout.trim().split('\n').pop());
  assert.deepEqual(steps.plain, { rsvg: false, curl: false });
  assert.deepEqual(steps.svg, { rsvg: true, curl: false });
  assert.match(steps.fetchFailure, /the connection was refused/);
  assert.deepEqual(steps.http, { rsvg: true, curl: true });
});
