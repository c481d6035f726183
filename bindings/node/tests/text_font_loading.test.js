// A text block whose font is still on its way: it shows the text in the
// font it had, counts as loading, and exports wait until the font is there;
// where the default fonts come from, and the errors of fonts that fail.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { mod, cpuEngine, nextTurn, track, waitFor } = require('./support.js');
const { sceneWithPage, pageOfSize } = require('./blocks_support.js');
const { textBlockOn } = require('./text_support.js');
const { decodePng } = require('./image_files.js');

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

// An emoji in a text on a white page exported as PNG: the emoji's pixels.
async function exportEmoji(engine) {
  const { page } = pageOfSize(engine, [200, 100]);
  await textBlockOn(engine, page, { x: 10, y: 10, width: 180, text: '🌞', fontSize: 12 });
  const exported = track(engine.exportToBuffer(page, 'image/png'));
  await waitFor(() => {
    engine.update();
    return exported.settled;
  }, 5000);
  if (exported.error) throw exported.error;
  assert.ok(exported.settled, 'the export finished');
  return decodePng(exported.value);
}

test('an emoji exports with a base path that holds no emoji font: the bundle\'s emoji font stands in', async (t) => {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-base-'));
  t.after(() => fs.rmSync(base, { recursive: true, force: true }));
  const engine = mod.createEngine(base, 'cpu');
  t.after(() => engine.dispose());
  assert.equal(engine.getSettingString('defaultEmojiFontFileUri'), '');
  const image = await exportEmoji(engine);
  let coloured = 0;
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      const [r, g, b] = image.at(x, y);
      if (r > 200 && g > 100 && b < 80) coloured++;
    }
  }
  assert.ok(coloured > 50, `the sun is drawn in its colours (${coloured} pixels)`);
});

test('an http base path without the engine\'s bundle: text exports with the bundle\'s fonts', async (t) => {
  // An asset server that has none of the bundle's files.
  const asked = [];
  const server = http.createServer((request, response) => {
    asked.push(request.url);
    response.writeHead(404, { 'content-type': 'text/plain' });
    response.end('not here');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const engine = mod.createEngine(`http://127.0.0.1:${server.address().port}/assets`, 'cpu');
  t.after(() => engine.dispose());
  const { page } = pageOfSize(engine, [200, 100]);
  const block = await textBlockOn(engine, page, { x: 10, y: 10, width: 180, text: 'Hi 🌞 語', fontSize: 12 });
  const exported = track(engine.exportToBuffer(page, 'image/png'));
  await waitFor(() => {
    engine.update();
    return exported.settled;
  }, 10000);
  assert.equal(exported.error, undefined);
  assert.ok(exported.settled, 'the export finished');
  // The base path is asked first, then the engine's bundle is read.
  for (const file of ['/assets/velmar.dravik/fonts/velmar_font_inter_semibold.otf', '/assets/emoji/NotoColorEmoji.ttf']) {
    assert.ok(asked.includes(file), `${file} asked for (${asked.join(', ')})`);
  }
  assert.ok(asked.some((file) => /^\/assets\/fonts\/font-\d+\.ttf$/.test(file)), `a fallback font asked for (${asked.join(', ')})`);
  assert.equal(engine.getState(block).type, 'Ready');
  const image = decodePng(exported.value);
  let coloured = 0;
  let dark = 0;
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      const [r, g, b] = image.at(x, y);
      if (r > 200 && g > 100 && b < 80) coloured++;
      if (r < 80 && g < 80 && b < 80) dark++;
    }
  }
  assert.ok(coloured > 50, `the sun is drawn in its colours (${coloured} pixels)`);
  assert.ok(dark > 50, `the letters are drawn (${dark} pixels)`);
});

test('a font that a setting chose and that fails names the setting in the export error', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingString('defaultEmojiFontFileUri', 'file:///nonexistent/emoji.ttf');
  await assert.rejects(exportEmoji(engine), (error) => {
    assert.ok(error.message.endsWith('having an error: FILE_FETCH_FAILED: No such file or directory ' +
      '(file:///nonexistent/emoji.ttf, the emoji font of the setting "defaultEmojiFontFileUri")\n'), error.message);
    return true;
  });
});
