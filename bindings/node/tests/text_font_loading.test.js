// A text block whose font is still on its way: it shows the text in the
// font it had, counts as loading, and exports wait until the font is there.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const { cpuEngine, nextTurn, track, waitFor } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

const BOLD = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf';

// A server that holds every font request until `release()`.
async function heldFontServer(t) {
  const bytes = fs.readFileSync(BOLD);
  let release;
  const released = new Promise((resolve) => (release = resolve));
  const server = http.createServer(async (request, response) => {
    await released;
    response.writeHead(200, { 'content-type': 'font/ttf' });
    response.end(bytes);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  return { url: `http://127.0.0.1:${server.address().port}/bold.ttf`, release };
}

test('a text block waits for its font, and its export with it', async (t) => {
  const { url, release } = await heldFontServer(t);
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setString(block, 'text/text', 'Loading fonts');
  engine.setFont(block, url, { name: 'DejaVu Sans', fonts: [{ uri: url, subFamily: 'Bold', weight: 'bold', style: 'normal' }] });
  for (let i = 0; i < 5; i++) {
    engine.update();
    await nextTurn();
  }
  assert.deepEqual(engine.getState(block).type, 'Pending');
  assert.ok(engine.getWidth(block) > 20, 'the text is laid out in the font it had meanwhile');

  const exported = track(engine.exportToBuffer(page, 'application/pdf'));
  for (let i = 0; i < 5; i++) {
    engine.update();
    await nextTurn();
  }
  assert.equal(exported.settled, false, 'the export waits while the font loads');

  release();
  await waitFor(() => {
    engine.update();
    return exported.settled;
  }, 5000);
  assert.equal(exported.error, undefined);
  assert.ok(exported.settled, 'the export finished once the font was there');
  const pdf = Buffer.from(exported.value).toString('latin1');
  assert.match(pdf, /\/FontName \/[A-Z]{6}\+DejaVuSans-Bold/, 'the text is exported in its own font');
  assert.equal(engine.getState(block).type, 'Ready');
});
