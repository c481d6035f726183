// Spot colour approximations and the retired text methods from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { cpuEngine, mod, track, waitFor } = require('./support.js');

test('spot colours keep each approximation apart and read magenta when unknown', (t) => {
  const engine = cpuEngine(t);
  // The cut-out colours are there from the start.
  const initial = engine.findAllSpotColors().sort();
  assert.ok(!initial.includes('Ink'));
  assert.deepEqual(engine.getSpotColorRGB('Ink'), [1, 0, 1, 1]);
  assert.deepEqual(engine.getSpotColorCMYK('Ink'), [0, 1, 0, 0]);
  assert.deepEqual(engine.findAllSpotColors().sort(), initial, 'a read creates nothing');

  engine.setSpotColorRGB('Ink', 0.1, 0.5, 2);
  assert.deepEqual(engine.getSpotColorRGB('Ink'), [Math.fround(0.1), 0.5, 2, 1]);
  assert.deepEqual(engine.getSpotColorCMYK('Ink'), [0, 1, 0, 0], 'the other approximation stays unknown');
  engine.setSpotColorCMYK('', 0, 0.25, 0.5, 1);
  assert.deepEqual(engine.getSpotColorCMYK(''), [0, 0.25, 0.5, 1]);
  assert.deepEqual(engine.findAllSpotColors().sort(), [...initial, '', 'Ink'].sort());
  assert.deepEqual(engine.getSpotColorRGB('ink'), [1, 0, 1, 1], 'names are case-sensitive');

  engine.removeSpotColor('Ink');
  engine.removeSpotColor('never there');
  assert.deepEqual(engine.findAllSpotColors().sort(), [...initial, ''].sort());
  assert.deepEqual(engine.getSpotColorRGB('Ink'), [1, 0, 1, 1]);
});

test('spot colour and retired text methods refuse or explain', (t) => {
  const engine = cpuEngine(t);
  const refused = [
    [() => engine.getSpotColorRGB(), 'Spot color name expected'],
    [() => engine.getSpotColorCMYK(1), 'Spot color name expected'],
    [() => engine.removeSpotColor({}), 'Spot color name expected'],
    [() => engine.setSpotColorRGB('Ink', 1, '1', 1), 'Spot color name and R, G, B values expected'],
    [() => engine.setSpotColorRGB('Ink', 1, 1), 'Spot color name and R, G, B values expected'],
    [() => engine.setSpotColorCMYK('Ink', 1, 1, 1), 'Spot color name and C, M, Y, K values expected'],
  ];
  for (const [call, message] of refused) {
    assert.throws(call, (error) => error instanceof TypeError && error.message === message, message);
  }
  assert.ok(!engine.findAllSpotColors().includes('Ink'));
  const retired = [
    ['getTextCharacters', "getTextCharacters API has been removed, use getString with 'text/string' property"],
    ['setTextCharacters', "setTextCharacters API has been removed, use setString with 'text/string' property"],
  ];
  for (const [method, message] of retired) {
    assert.throws(() => engine[method](1, 'x'),
      (error) => error instanceof Error && !(error instanceof TypeError) && error.message === message, method);
  }
  engine.dispose();
  for (const [method] of retired) assert.throws(() => engine[method](), /Engine has been disposed/);
});

// A document file whose spot colour names hold `bytes` where the marker is:
// the registry's name, a fill's colour and a cut-out line's colour.
const marker = 'MARKER';
async function documentFileWith(dir, engine, bytes) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setFill(graphic, engine.createFill('color'));
  engine.appendChild(page, graphic);
  engine.setSpotColorRGB(`Ink${marker}`, 0.25, 0.5, 0.75);
  engine.setColor(engine.getFill(graphic), 'fill/color/value', { colorSpace: 2, spotColorName: `Ink${marker}` });
  engine.setSpotColorForCutoutType('Solid', `Cut${marker}`);
  const saved = await engine.saveSceneToString(scene);
  const text = Buffer.from(saved.slice(4), 'base64');
  const parts = [];
  let from = 0;
  for (let at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, from)) {
    parts.push(text.subarray(from, at), Buffer.from(bytes));
    from = at + marker.length;
  }
  parts.push(text.subarray(from));
  const file = `${dir}/names.scene`;
  fs.writeFileSync(file, Buffer.concat(parts));
  return `file://${file}`;
}

// Names of invalid UTF-8 were listed with U+FFFD where the engine kept the
// bytes, so that the listed name answered magenta and could be neither read,
// changed nor removed: the reader keeps the name the host reads.
test('spot colour names of invalid UTF-8 in a document file are kept as they are listed', async (t) => {
  const dir = fs.mkdtempSync('/tmp/vantor-spot-names-');
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const cases = [
    ['a lone 0xFF', [0xff], '\uFFFD'],
    ['an overlong slash', [0xc0, 0xaf], '\uFFFD\uFFFD'],
    ['a sequence cut short', [0xe2, 0x82], '\uFFFD'],
    ['an encoded surrogate', [0xed, 0xa0, 0x80], '\uFFFD\uFFFD\uFFFD'],
    ['a code point above U+10FFFF', [0xf4, 0x90, 0x80, 0x80], '\uFFFD\uFFFD\uFFFD\uFFFD'],
    ['valid UTF-8', [0xc3, 0xa9, 0xe2, 0x9c, 0x93], '\u00e9\u2713'],
  ];
  for (const [what, bytes, shown] of cases) {
    assert.equal(Buffer.from(bytes).toString('utf8'), shown, `${what}: as JavaScript decodes it`);
    const engine = mod.createEngine(`file://${dir}/`, 'cpu');
    try {
      const uri = await documentFileWith(dir, engine, bytes);
      // With the document's settings, which bring its cut-out line colours.
      const loaded = track(engine.loadSceneFromURL(uri, true));
      await waitFor(() => (engine.update(), loaded.settled), 10000);
      assert.equal(loaded.error, undefined, what);
      const ink = `Ink${shown}`;
      assert.ok(engine.findAllSpotColors().includes(ink), `${what}: ${JSON.stringify(engine.findAllSpotColors())}`);
      assert.deepEqual(engine.getSpotColorRGB(ink), [0.25, 0.5, 0.75, 1], what);
      const [graphic] = engine.findByType('graphic');
      assert.equal(engine.getColor(engine.getFill(graphic), 'fill/color/value').spotColorName, ink, what);
      assert.equal(engine.getSpotColorForCutoutType('Solid'), `Cut${shown}`, what);
      engine.removeSpotColor(ink);
      assert.ok(!engine.findAllSpotColors().includes(ink), `${what}: removed`);
    } finally {
      engine.dispose();
    }
  }
});

// A "\u0000" ended the name where the archive read it, without a word.
test('a spot colour name holding U+0000 refuses the document, naming the name', async (t) => {
  const engine = cpuEngine(t);
  const scene = engine.createScene();
  engine.setSpotColorRGB('InkMARKER', 0.25, 0.5, 0.75);
  const saved = await engine.saveSceneToString(scene);
  const text = Buffer.from(saved.slice(4), 'base64').toString('utf8');
  for (const [name, place] of [['Ink\\u0000tone', 'key'], ['\\u0000', 'key']]) {
    await assert.rejects(engine.loadSceneFromString(text.replaceAll('InkMARKER', name)), {
      message: `[the spot colour name "${name}" (member "${place}") holds U+0000, which no name may hold] ` +
        'Received scene input is not a valid serialization.\n',
    });
  }
  assert.ok(engine.findAllSpotColors().includes('InkMARKER'), 'the scene stayed');
});
