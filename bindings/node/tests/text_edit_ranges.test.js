// Text styling calls while a block is in text edit mode: open bounds come
// from the edit's selection (the whole text when there is only a caret),
// one given bound is completed by the selection or the caret, and the
// calls that remove text ignore the selection.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { laidOutText } = require('./text_support.js');

const RED = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 }, spotColorName: '', tint: 1, externalReference: '' };

// Edits the block with the given selection (or caret when from = to).
function editWithSelection(engine, block, [from, to]) {
  engine.select(block);
  engine.setEditMode('Text');
  engine.update();
  engine.setTextCursorRange(from, to);
  engine.update();
  assert.deepEqual(engine.getTextCursorRange(), { from, to });
}

// One character per grapheme: 'R' where the text is red, '.' elsewhere.
function redMask(engine, block, length) {
  let mask = '';
  for (let i = 0; i < length; ++i) {
    const [color] = engine.getTextColors(block, i, i + 1);
    mask += color.components.x === 1 && color.components.y === 0 ? 'R' : '.';
  }
  return mask;
}

test('colour calls while editing act on the selection, the caret or the whole text', async (t) => {
  // [edit selection or null, from, to, graphemes made red]
  const cases = [
    [null, -1, -1, 'RRRRRRR'],
    [null, 2, -1, '..RRRRR'],
    [[2, 5], -1, -1, '..RRR..'],
    [[2, 5], 0, -1, 'RRRRR..'],
    [[2, 5], -1, 6, '..RRRR.'],
    [[2, 5], -1, 1, '.......'],  // the given end lies before the selection: nothing
    [[4, 4], -1, -1, 'RRRRRRR'],  // a caret only: the whole text
    [[1, 1], -1, 3, '.RR....'],  // the caret completes the range
    [[4, 4], 2, -1, '..RR...'],
    [[4, 4], 4, 4, '.......'],  // an empty range changes no run
  ];
  for (const [selection, from, to, expected] of cases) {
    const engine = cpuEngine(t);
    const block = await laidOutText(engine, 'abcdefg');
    if (selection) editWithSelection(engine, block, selection);
    engine.setTextColor(block, RED, from, to);
    assert.equal(redMask(engine, block, 7), expected, `selection ${selection}, from ${from}, to ${to}`);
  }
});

const DEJAVU = 'file:///usr/share/fonts/truetype/dejavu';
const SANS = {
  name: 'DejaVu Sans',
  fonts: [
    { uri: `${DEJAVU}/DejaVuSans.ttf`, subFamily: 'Book', weight: 'normal', style: 'normal' },
    { uri: `${DEJAVU}/DejaVuSans-Bold.ttf`, subFamily: 'Bold', weight: 'bold', style: 'normal' },
    { uri: `${DEJAVU}/DejaVuSans-Oblique.ttf`, subFamily: 'Oblique', weight: 'normal', style: 'italic' },
  ],
};

test('a style set at the caret changes only what typing there would use', async (t) => {
  const engine = cpuEngine(t);
  const block = await laidOutText(engine, 'abcdef');
  engine.setFont(block, SANS.fonts[0].uri, SANS);
  editWithSelection(engine, block, [3, 3]);

  engine.setTextFontWeight(block, 'bold', 3, 3);
  engine.setTextFontStyle(block, 'italic', 3, 3);
  engine.setTextFontSize(block, 40, 3, 3);
  // The caret reads the pending style; the text itself is unchanged.
  assert.deepEqual(engine.getTextFontWeights(block, 3, 3), ['bold']);
  assert.deepEqual(engine.getTextFontStyles(block, 3, 3), ['italic']);
  assert.deepEqual(engine.getTextFontSizes(block, 3, 3), [40]);
  assert.deepEqual(engine.getTypefaces(block, 3, 3).map((f) => f.name), ['DejaVu Sans']);
  assert.deepEqual(engine.getTextFontWeights(block), ['normal']);
  assert.deepEqual(engine.getTextFontStyles(block, 0, 6), ['normal']);
  assert.notDeepEqual(engine.getTextFontSizes(block, 0, 6), [40]);
  // A weight the typeface lacks is no error at a caret: no run needs it.
  engine.setTextFontWeight(block, 'heavy', 3, 3);
  assert.deepEqual(engine.getTextFontWeights(block, 3, 3), ['heavy']);

  // Moving the caret rebuilds the style from the text there.
  engine.setTextCursorRange(1, 1);
  engine.update();
  assert.deepEqual(engine.getTextFontWeights(block, 1, 1), ['normal']);
  assert.deepEqual(engine.getTextFontStyles(block, 1, 1), ['normal']);
});

test('styling without bounds while editing a selection styles the selection only', async (t) => {
  const engine = cpuEngine(t);
  const block = await laidOutText(engine, 'abcdef');
  engine.setFont(block, SANS.fonts[0].uri, SANS);
  editWithSelection(engine, block, [1, 4]);
  assert.equal(engine.canToggleBoldFont(block), true);
  engine.toggleBoldFont(block);
  engine.setTextCase(block, 'Uppercase');
  engine.toggleTextDecorationUnderline(block);
  // [from, to, weights, cases, lines]
  const cases = [
    [0, 1, ['normal'], ['Normal'], ['None']],
    [1, 4, ['bold'], ['Uppercase'], ['Underline']],
    [4, 6, ['normal'], ['Normal'], ['None']],
  ];
  for (const [from, to, weights, textCases, lines] of cases) {
    assert.deepEqual(engine.getTextFontWeights(block, from, to), weights, `weights ${from}..${to}`);
    assert.deepEqual(engine.getTextCases(block, from, to), textCases, `cases ${from}..${to}`);
    assert.deepEqual(engine.getTextDecorations(block, from, to).map((d) => d.lines), [lines], `lines ${from}..${to}`);
  }
  // Without bounds the getters read the selection too.
  assert.deepEqual(engine.getTextFontWeights(block), ['bold']);
  engine.toggleBoldFont(block);
  assert.deepEqual(engine.getTextFontWeights(block, 0, 6), ['normal']);
});

test('removing and replacing text while editing ignore the selection', async (t) => {
  const engine = cpuEngine(t);
  for (const [edit, expected] of [
    [(engine, block) => engine.removeText(block), ''],
    [(engine, block) => engine.replaceText(block, 'xy'), 'xy'],
    [(engine, block) => engine.replaceText(block, 'xy', 1), 'axybcdef'],
  ]) {
    const block = await laidOutText(engine, 'abcdef');
    editWithSelection(engine, block, [2, 4]);
    edit(engine, block);
    assert.equal(engine.getString(block, 'text/text'), expected);
  }
});

test('an empty text reads the colour that typing would use', async (t) => {
  const engine = cpuEngine(t);
  const block = await laidOutText(engine, 'abc');
  editWithSelection(engine, block, [3, 3]);
  engine.removeText(block);
  engine.update();
  engine.setTextColor(block, RED);
  assert.deepEqual(engine.getTextColors(block), [RED]);
});

test('a selection the text no longer holds is clamped to the text', async (t) => {
  const engine = cpuEngine(t);
  const block = await laidOutText(engine, 'abcdef');
  editWithSelection(engine, block, [2, 5]);
  engine.removeText(block, 0, 4);
  engine.update();
  assert.equal(engine.getString(block, 'text/text'), 'ef');
  // The stale selection [2, 5] shrinks to the caret at the end: the calls
  // then act on the whole text.
  assert.equal(engine.getTextCharacterInkBoxes(block).length, 2);
  engine.setTextColor(block, RED);
  assert.equal(redMask(engine, block, 2), 'RR');
});

test('text put at the caret through replaceText takes the style chosen there', async (t) => {
  const engine = cpuEngine(t);
  // [where the text goes, weights of "XY", weights of the whole text]
  const cases = [
    [2, ['bold'], ['normal', 'bold']],  // at the caret: typed with the pending bold
    [0, ['normal'], ['normal']],  // elsewhere: joins the run on its left
  ];
  for (const [at, typed, all] of cases) {
    const block = await laidOutText(engine, 'abcd');
    engine.setFont(block, SANS.fonts[0].uri, SANS);
    editWithSelection(engine, block, [2, 2]);
    const size = engine.getTextFontSizes(block, 0, 4)[0];
    engine.setTextFontWeight(block, 'bold', 2, 2);
    engine.setTextFontSize(block, size * 2, 2, 2);
    engine.replaceText(block, 'XY', at);
    assert.deepEqual(engine.getTextFontWeights(block, at, at + 2), typed, `at ${at}`);
    assert.deepEqual(engine.getTextFontSizes(block, at, at + 2), [at === 2 ? size * 2 : size], `at ${at}`);
    assert.deepEqual(engine.getTextFontWeights(block, 0, 6), all, `at ${at}`);
  }
});
