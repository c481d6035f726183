// Text styles from JavaScript: weights, slants, sizes and typefaces of
// ranges with their fonts, the bold and italic toggles, decorations,
// paragraphs and lists, the laid-out lines, font metrics and variables.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { mod, cpuEngine, waitFor } = require('./support.js');
const { sceneWithPage, throwsEngineError, refusedNumber, shownNumber } = require('./blocks_support.js');

const DEJAVU = 'file:///usr/share/fonts/truetype/dejavu';
const SANS = {
  name: 'DejaVu Sans',
  fonts: [
    { uri: `${DEJAVU}/DejaVuSans.ttf`, subFamily: 'Book', weight: 'normal', style: 'normal' },
    { uri: `${DEJAVU}/DejaVuSans-Bold.ttf`, subFamily: 'Bold', weight: 'bold', style: 'normal' },
    { uri: `${DEJAVU}/DejaVuSans-Oblique.ttf`, subFamily: 'Oblique', weight: 'normal', style: 'italic' },
    { uri: `${DEJAVU}/DejaVuSans-ExtraLight.ttf`, subFamily: 'ExtraLight', weight: 'extraLight', style: 'normal' },
  ],
};
// Regular and bold only: no italic.
const SERIF = {
  name: 'DejaVu Serif',
  fonts: [
    { uri: `${DEJAVU}/DejaVuSerif.ttf`, subFamily: 'Book', weight: 'normal', style: 'normal' },
    { uri: `${DEJAVU}/DejaVuSerif-Bold.ttf`, subFamily: 'Bold', weight: 'bold', style: 'normal' },
  ],
};

// A text block of the given text on a page, 400 wide, automatic height;
// `page` adds it to that page instead of a new scene's.
function textBlock(engine, text, page = undefined) {
  const scene = page === undefined ? sceneWithPage(engine) : undefined;
  const parent = page ?? scene.page;
  const block = engine.create('text');
  engine.appendChild(parent, block);
  engine.setWidth(block, 400);
  engine.setHeightMode(block, 'Auto');
  engine.replaceText(block, text);
  return { scene: scene?.scene, page: parent, block };
}

const names = (typefaces) => typefaces.map((t) => t.name);

// name, TypeError text and argument lists that must raise it.
const TYPE_ERRORS = [
  ['getTextFontSizes', 'Block ID expected', [[], ['1']]],
  ['setTextFontSize', 'Block ID and font size expected', [[1], [1, '12'], ['1', 12]]],
  ['getTextFontStyles', 'Block ID expected', [[]]],
  ['setTextFontStyle', 'Block ID and font style expected', [[1], [1, 1]]],
  ['getTextFontWeights', 'Block ID expected', [[]]],
  ['setTextFontWeight', 'Block ID and font weight expected', [[1], [1, 700]]],
  ['canToggleBoldFont', 'Block ID expected', [[], ['1']]],
  ['toggleBoldFont', 'Block ID expected', [[]]],
  ['canToggleItalicFont', 'Block ID expected', [[]]],
  ['toggleItalicFont', 'Block ID expected', [[]]],
  ['getTypefaces', 'Block ID expected', [[]]],
  ['setTypeface', 'Block ID and typeface expected', [[1], [1, 'Sans'], [1, null]]],
  ['getTypeface', 'Block ID expected', [[]]],
  ['setFont', 'Block ID, font URI, and typeface expected', [[1, 'a.ttf'], [1, 2, SANS], [1, 'a.ttf', null]]],
  ['getTextHorizontalAlignment', 'Block ID expected', [[]]],
  ['setTextHorizontalAlignment', 'Block ID expected', [[], ['1']]],
  ['getTextEffectiveHorizontalAlignment', 'Block ID expected', [[]]],
  ['getTextDecorations', 'Block ID expected', [[]]],
  ['setTextDecoration', 'Block ID and decoration config expected', [[1], [1, null], [1, 'Underline']]],
  ['toggleTextDecorationUnderline', 'Block ID expected', [[]]],
  ['toggleTextDecorationStrikethrough', 'Block ID expected', [[]]],
  ['toggleTextDecorationOverline', 'Block ID expected', [[]]],
  ['getTextListStyle', 'block, paragraphIndex expected', [[1], [1, '0']]],
  ['setTextListStyle', 'block, listStyleString expected; paragraphIndex and listLevel are optional', [[1], [1, 2]]],
  ['getTextListLevel', 'block, paragraphIndex expected', [[1]]],
  ['setTextListLevel', 'block, listLevel expected; paragraphIndex is optional', [[1], [1, '2']]],
  ['getTextLineHeight', 'block, paragraphIndex expected', [[1]]],
  ['setTextLineHeight', 'block expected; lineHeight may be number or null/undefined; paragraphIndex is optional', [[], ['1']]],
  ['getTextParagraphIndices', 'Block ID expected', [[]]],
  ['getTextVisibleLineCount', 'Block ID expected', [[]]],
  ['getTextVisibleLineContent', 'Block ID and line index expected', [[1], [1, '0']]],
  ['getTextVisibleLineGlobalBoundingBoxXYWH', 'Block ID and line index expected', [[1]]],
  ['getFontMetrics', 'Font file URI expected', [[], [42]]],
  ['getVariableString', 'Variable name expected', [[], [5]]],
  ['setVariableString', 'Variable name and value expected', [['a'], ['a', 1]]],
];

test('text style methods refuse missing and mistyped arguments with their TypeError', (t) => {
  const engine = cpuEngine(t);
  for (const [name, message, lists] of TYPE_ERRORS) {
    for (const args of lists) {
      assert.throws(() => engine[name](...args), (e) => e instanceof TypeError && e.message === message,
        `${name}(${args.map(String).join(', ')})`);
    }
  }
});

test('after dispose the text style methods throw before looking at arguments', () => {
  const engine = mod.createEngine('', 'cpu');
  engine.dispose();
  for (const [name] of [...TYPE_ERRORS, ['unstable_isTextCursorInCompositionRange']]) {
    assert.throws(() => engine[name](), (e) => !(e instanceof TypeError) && e.message === 'Engine has been disposed', name);
  }
});

test('ranges are checked against the text before anything is sliced', (t) => {
  const engine = cpuEngine(t);
  const { page, block } = textBlock(engine, 'abc');
  engine.setFont(block, SANS.fonts[0].uri, SANS);
  const graphic = engine.create('graphic');
  engine.appendChild(page, graphic);
  for (const call of [
    (b, f, to) => engine.getTextFontWeights(b, f, to),
    (b, f, to) => engine.setTextFontSize(b, 12, f, to),
    (b, f, to) => engine.getTypefaces(b, f, to),
    (b, f, to) => engine.setTextDecoration(b, {}, f, to),
    (b, f, to) => engine.getTextParagraphIndices(b, f, to),
  ]) {
    throwsEngineError(() => call(block, 4, -1), 'The `from` index is out of range.');
    throwsEngineError(() => call(block, 0, 4), 'The `to` index is out of range.');
    throwsEngineError(() => call(block, 2, 1), 'The `to` index is out of range.');
    throwsEngineError(() => call(graphic, 9, 9), 'block is not a text block.');
    call(block, 3, 3);
  }
});

test('weights and slants of ranges come from the fonts of the block typeface', (t) => {
  const engine = cpuEngine(t);
  const { block } = textBlock(engine, 'Hello World');
  engine.setFont(block, SANS.fonts[0].uri, SANS);
  assert.deepEqual(engine.getTypeface(block), SANS);
  assert.deepEqual(engine.getTextFontWeights(block), ['normal']);

  engine.setTextFontWeight(block, 'bold', 0, 5);
  engine.setTextFontStyle(block, 'italic', 6, 11);
  const cases = [
    [0, 5, ['bold'], ['normal']],
    [6, 11, ['normal'], ['italic']],
    [-1, -1, ['bold', 'normal'], ['normal', 'italic']],
    [4, 4, ['bold'], ['normal']],
  ];
  for (const [from, to, weights, styles] of cases) {
    assert.deepEqual(engine.getTextFontWeights(block, from, to), weights, `weights ${from}..${to}`);
    assert.deepEqual(engine.getTextFontStyles(block, from, to), styles, `styles ${from}..${to}`);
  }
  // The typeface has no heavy font and no bold italic: both are errors.
  throwsEngineError(() => engine.setTextFontWeight(block, 'heavy', 0, 5),
    'The block does not support the given weight. Failed to find a font with the specified weight.');
  throwsEngineError(() => engine.setTextFontStyle(block, 'italic', 0, 5),
    'The block does not support the given style. Failed to find a font with the specified style.');
  assert.deepEqual(engine.getTextFontWeights(block, 0, 5), ['bold']);
  engine.setTextFontWeight(block, 'extraLight', 0, 2);
  assert.deepEqual(engine.getTextFontWeights(block, 0, 5), ['extraLight', 'bold']);
});

test('setTypeface keeps each run weight and getTypefaces lists them in text order', (t) => {
  const engine = cpuEngine(t);
  const { block } = textBlock(engine, 'Hello World');
  engine.setFont(block, SANS.fonts[0].uri, SANS);
  engine.setTextFontWeight(block, 'bold', 6, 11);
  engine.setTypeface(block, SERIF, 6, 11);
  const cases = [[-1, -1, ['DejaVu Sans', 'DejaVu Serif']], [6, 11, ['DejaVu Serif']], [0, 5, ['DejaVu Sans']]];
  for (const [from, to, expected] of cases) {
    assert.deepEqual(names(engine.getTypefaces(block, from, to)), expected, `${from}..${to}`);
  }
  assert.deepEqual(engine.getTextFontWeights(block, 6, 11), ['bold']);
  assert.equal(engine.getTypeface(block).name, 'DejaVu Sans');

  // setFont over everything: the runs lose their fonts, Serif leaves the
  // document typefaces.
  engine.setFont(block, SERIF.fonts[0].uri, SERIF);
  assert.deepEqual(names(engine.getTypefaces(block)), ['DejaVu Serif']);
  assert.deepEqual(engine.getTextFontWeights(block), ['normal']);
  const other = textBlock(engine, 'x', engine.getParent(block)).block;
  throwsEngineError(() => engine.getTypeface(other),
    'block has no typeface set and the default font is not registered as a typeface.');

  // A typeface without a regular font serves the whole text with its
  // first font; one without fonts leaves the block font alone.
  const light = { name: 'Light only', fonts: [SANS.fonts[3]] };
  engine.setTypeface(block, light);
  assert.deepEqual(names(engine.getTypefaces(block)), ['Light only']);
  assert.deepEqual(engine.getTextFontWeights(block), ['extraLight']);
  engine.setTypeface(block, { name: 'Empty', fonts: {} });
  assert.deepEqual(engine.getTypeface(block), light);
});

test('bold and italic toggles switch between the fonts a typeface offers', (t) => {
  const engine = cpuEngine(t);
  const { block } = textBlock(engine, 'Hello');
  engine.setFont(block, SERIF.fonts[0].uri, SERIF);
  assert.equal(engine.canToggleBoldFont(block), true);
  assert.equal(engine.canToggleItalicFont(block), false);
  engine.toggleBoldFont(block);
  assert.deepEqual(engine.getTextFontWeights(block), ['bold']);
  engine.toggleBoldFont(block);
  assert.deepEqual(engine.getTextFontWeights(block), ['normal']);
  throwsEngineError(() => engine.toggleItalicFont(block),
    'The block cannot be toggled between italic and normal font styles.');
  engine.setSettingBool('debug/enforceScopesInAPIs', true);
  engine.setScopeEnabled(block, 'text/character', false);
  engine.setGlobalScope('text/character', 'Defer');
  assert.equal(engine.canToggleBoldFont(block), false);
  assert.throws(() => engine.toggleBoldFont(block), (e) => !(e instanceof TypeError) && /text\/character/.test(e.message));
});

// A toggle that no run of the range could take split the text's runs at
// the range's bounds before it was refused: the refused call changed the
// saved document.
test('a refused bold or italic toggle leaves the text and its document as they were', async (t) => {
  const italic = 'The block cannot be toggled between italic and normal font styles.';
  const serif = (engine, block) => engine.setFont(block, SERIF.fonts[0].uri, SERIF);
  // what, how the text is prepared, the toggle's range.
  const cases = [
    ['a part of a text in the default typeface', () => {}, [1, 3]],
    ['the whole text in the default typeface', () => {}, []],
    ['a part of a text in a typeface with bold but no italic', serif, [2, 4]],
    ['the whole text in a typeface with bold but no italic', serif, []],
  ];
  for (const [what, prepare, range] of cases) {
    const engine = cpuEngine(t);
    const { scene, block } = textBlock(engine, 'Hello');
    prepare(engine, block);
    engine.update();
    const before = await engine.saveSceneToString(scene);
    throwsEngineError(() => engine.toggleItalicFont(block, ...range), italic, what);
    engine.update();
    assert.equal(await engine.saveSceneToString(scene), before, what);
  }
});

// The edge value sweep of seed 27 found it: on a text without characters
// the font sizes are those of the editing style its caret keeps, which a
// later "text/fontSize" did not change, so the text read 40 where its saved
// document, and a load of it, held 20.
test('the font size a key gives a text is the one its sizes read and its document keeps', async (t) => {
  // text, then the calls before the key's size of 20.
  const cases = [
    ['', (engine, block) => engine.setTextFontSize(block, 40)],
    ['', (engine, block) => { engine.setTextFontSize(block, 40); engine.update(); }],
    ['Hello', (engine, block) => engine.setTextFontSize(block, 40, 2, 2)],
    ['', () => {}],
  ];
  for (const [text, before] of cases) {
    const what = `${JSON.stringify(text)}, ${before}`;
    const engine = cpuEngine(t);
    const { scene, block } = textBlock(engine, text);
    before(engine, block);
    engine.setFloat(block, 'text/fontSize', 20);
    engine.update();
    const sizes = engine.getTextFontSizes(block);
    const other = cpuEngine(t);
    await other.loadSceneFromString(await engine.saveSceneToString(scene));
    other.update();
    const loaded = other.findByType('text')[0];
    assert.deepEqual(other.getTextFontSizes(loaded), sizes, what);
    if (text === '') assert.deepEqual(sizes, [20], what);
  }
});

test('font sizes of ranges are exchanged in the scene font size unit', (t) => {
  const engine = cpuEngine(t);
  const { scene, block } = textBlock(engine, 'abcdef');
  engine.setFloat(scene, 'scene/dpi', 300);
  engine.setFontSizeUnit(scene, 'Pixel');
  engine.setTextFontSize(block, 100, 0, 3);
  assert.deepEqual(engine.getTextFontSizes(block, 0, 3), [100]);
  engine.setFontSizeUnit(scene, 'Point');
  assert.deepEqual(engine.getTextFontSizes(block, 0, 3), [24]);
  const base = engine.getFloat(block, 'text/fontSize');
  assert.deepEqual(engine.getTextFontSizes(block), [24, base]);
  engine.setTextFontSize(block, 30);
  assert.deepEqual(engine.getTextFontSizes(block), [30]);
  assert.equal(engine.getFloat(block, 'text/fontSize'), 30);
  for (const bad of [0, -2]) {
    throwsEngineError(() => engine.setTextFontSize(block, bad), 'The font size must be a positive finite number.');
  }
  throwsEngineError(() => engine.setTextFontSize(block, NaN), 'The font size must be a positive finite number.');
  throwsEngineError(() => engine.setTextFontSize(block, 1e40), refusedNumber(1e40, 'text/fontSize'));
});

test('a font size of zero or less is refused by key as well, and the block keeps its size', (t) => {
  const engine = cpuEngine(t);
  const { scene, block } = textBlock(engine, 'abc');
  const caption = engine.create('caption');
  engine.setFloat(block, 'text/fontSize', 20);
  engine.setFloat(caption, 'caption/fontSize', 20);
  for (const unit of ['Point', 'Pixel']) {
    engine.setFontSizeUnit(scene, unit);
    const [size, captionSize] = [engine.getFloat(block, 'text/fontSize'), engine.getFloat(caption, 'caption/fontSize')];
    for (const bad of [-5, 0, -0]) {
      throwsEngineError(() => engine.setFloat(block, 'text/fontSize', bad),
        'The font size must be a positive finite number.', `text/fontSize ${bad} (${unit})`);
      throwsEngineError(() => engine.setFloat(caption, 'caption/fontSize', bad),
        'The font size must be a positive finite number.', `caption/fontSize ${bad} (${unit})`);
    }
    assert.equal(engine.getFloat(block, 'text/fontSize'), size, unit);
    assert.equal(engine.getFloat(caption, 'caption/fontSize'), captionSize, unit);
  }
  // The automatic size bounds take -1 for "no bound".
  engine.setFloat(block, 'text/minAutomaticFontSize', -1);
  assert.equal(engine.getFloat(block, 'text/minAutomaticFontSize'), -1);
});

// A font size is taken only where it lays out: one line of a taken size
// is as high, for its size, as one of 12 pt, in the engine and after a save
// and a load; a size beyond the range (whose line was laid out 0 high, or
// lost its lines but the first) is refused and the block keeps its size.
test('a font size is taken only within the range that lays out, in either unit and through every setter',
  async (t) => {
    const setters = [
      ['text/fontSize', (e, b, size) => e.setFloat(b, 'text/fontSize', size), (e, b) => e.getFloat(b, 'text/fontSize')],
      ['text/fontSize', (e, b, size) => e.setTextFontSize(b, size), (e, b) => e.getTextFontSizes(b)[0]],
    ];
    // [unit, size, taken]; the range in pixels at 300 DPI is 300 / 72 times
    // that in points.
    const cases = [
      ['Point', 3e38, false], ['Point', 1e30, false], ['Point', 2e5, false], ['Point', 10001, false],
      ['Point', 10000, true], ['Point', 12, true], ['Point', 1e-3, true], ['Point', 1e-7, true],
      ['Point', 1e-8, false], ['Point', 1e-45, false],
      ['Pixel', 41666, true], ['Pixel', 41700, false], ['Pixel', 5e-7, true], ['Pixel', 4e-7, false],
    ];
    const range = { Point: 'from 1e-07 to 10000 points', Pixel: 'from 4.16667e-07 to 41666.7 pixels' };
    for (const [name, set, get] of setters) {
      for (const [unit, size, taken] of cases) {
        const what = `${name} ${size} (${unit})`;
        const engine = cpuEngine(t);
        const { scene, block } = textBlock(engine, 'H');
        engine.setWidthMode(block, 'Auto');
        engine.setFontSizeUnit(scene, unit);
        set(engine, block, 12);
        engine.update();
        const twelve = engine.getHeight(block) / 12;
        const before = await engine.saveSceneToString(scene);
        if (!taken) {
          // The number as it was passed, not the float it was narrowed to.
          const given = shownNumber(size);
          throwsEngineError(() => set(engine, block, size),
            `The value ${given} of ${name} is out of range: it must be ${range[unit]}.`, what);
          assert.equal(await engine.saveSceneToString(scene), before, what);
          continue;
        }
        set(engine, block, size);
        engine.update();
        const height = engine.getHeight(block);
        assert.ok(Math.abs(height / size / twelve - 1) < 1e-4, `${what}: ${height} high, ${twelve} for each unit at 12`);
        assert.equal(engine.getTextVisibleLineCount(block), 1, what);
        const other = cpuEngine(t);
        await other.loadSceneFromString(await engine.saveSceneToString(scene));
        other.update();
        const loaded = other.findByType('text')[0];
        assert.equal(get(other, loaded), get(engine, block), what);
        assert.equal(other.getHeight(loaded), height, what);
      }
    }
  });

// A line height of zero or less, which setTextLineHeight refuses, was taken
// by key and laid a text of two lines out 0 high.
test('a line height of zero or less is refused by key as by setTextLineHeight, and the text keeps its height',
  async (t) => {
    const engine = cpuEngine(t);
    const { scene, block } = textBlock(engine, 'ab\ncd');
    const caption = engine.create('caption');
    engine.update();
    const height = engine.getHeight(block);
    const before = await engine.saveSceneToString(scene);
    const setters = [
      ['setTextLineHeight', (value) => engine.setTextLineHeight(block, value)],
      ['text/lineHeight', (value) => engine.setFloat(block, 'text/lineHeight', value)],
      ['caption/lineHeight', (value) => engine.setFloat(caption, 'caption/lineHeight', value)],
    ];
    for (const [name, set] of setters) {
      for (const bad of [-1, -0, 0, -3e38]) {
        throwsEngineError(() => set(bad), 'lineHeight must be greater than zero.', `${name} ${bad}`);
      }
    }
    engine.update();
    assert.equal(engine.getHeight(block), height);
    assert.equal(await engine.saveSceneToString(scene), before);
    engine.setFloat(block, 'text/lineHeight', 2);
    engine.update();
    assert.ok(engine.getHeight(block) > 1.4 * height, `${engine.getHeight(block)} against ${height}`);
  });

test('decorations of ranges are set, toggled and listed in text order', (t) => {
  const engine = cpuEngine(t);
  const { block } = textBlock(engine, 'abcdef');
  const plain = { lines: ['None'], style: 'Solid', underlineThickness: 1, underlineOffset: 0, skipInk: true };
  assert.deepEqual(engine.getTextDecorations(block), [plain]);
  engine.toggleTextDecorationUnderline(block, 2, 6);
  const underlined = { ...plain, lines: ['Underline'] };
  assert.deepEqual(engine.getTextDecorations(block), [plain, underlined]);
  assert.deepEqual(engine.getTextDecorations(block, 2, 6), [underlined]);
  engine.toggleTextDecorationUnderline(block);
  assert.deepEqual(engine.getTextDecorations(block), [underlined]);
  engine.toggleTextDecorationStrikethrough(block, 0, 3);
  engine.toggleTextDecorationUnderline(block);
  assert.deepEqual(engine.getTextDecorations(block), [{ ...plain, lines: ['Strikethrough'] }, plain]);

  const red = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 }, spotColorName: '', tint: 1, externalReference: '' };
  engine.setTextDecoration(block, { lines: ['Overline', 'Underline'], style: 'Wavy', underlineColor: red,
    underlineThickness: 2, underlineOffset: '3', skipInk: false });
  const [set] = engine.getTextDecorations(block);
  assert.deepEqual(set.lines, ['Underline', 'Overline']);
  assert.equal(set.style, 'Wavy');
  assert.deepEqual([set.underlineThickness, set.underlineOffset, set.skipInk], [2, 0, false]);
  assert.deepEqual(set.underlineColor, red);
  // A style name it does not know is refused, changing nothing; "None"
  // ends the lines.
  assert.throws(() => engine.setTextDecoration(block, { lines: ['Underline', 'None', 'Overline'], style: 'wavy' }),
    { message: "Invalid enum value, expected one of: ['Solid', 'Double', 'Dotted', 'Dashed', 'Wavy']\n" });
  assert.deepEqual(engine.getTextDecorations(block), [set]);
  engine.setTextDecoration(block, { lines: ['Underline', 'None', 'Overline'] });
  assert.deepEqual(engine.getTextDecorations(block), [plain]);
});

test('paragraphs carry list styles, levels, alignments and line heights', (t) => {
  const engine = cpuEngine(t);
  const { block } = textBlock(engine, 'ab\ncd\n');
  throwsEngineError(() => engine.getTextListStyle(block, 3), 'paragraphIndex is out of range.');
  throwsEngineError(() => engine.getTextListStyle(block, -1), 'paragraphIndex must be non-negative.');
  throwsEngineError(() => engine.setTextListLevel(block, 5), 'The list level must be less than 5.');
  throwsEngineError(() => engine.setTextListStyle(123456, 'Ordered', 0, -1), 'The list level must be non-negative.');
  throwsEngineError(() => engine.setTextLineHeight(block, 0), 'lineHeight must be greater than zero.');

  engine.setTextListStyle(block, 'Ordered', -1, 2);
  engine.setTextListStyle(block, 'Unordered', 1);
  engine.setTextListLevel(block, 4, 2);
  const lists = [[0, 'Ordered', 2], [1, 'Unordered', 2], [2, 'Ordered', 4]];
  for (const [index, style, level] of lists) {
    assert.equal(engine.getTextListStyle(block, index), style, `style of ${index}`);
    assert.equal(engine.getTextListLevel(block, index), level, `level of ${index}`);
  }
  throwsEngineError(() => engine.setTextListStyle(block, 'ordered', 0),
    "Invalid enum value, expected one of: ['None', 'Unordered', 'Ordered']");
  assert.equal(engine.getTextListStyle(block, 0), 'Ordered');

  engine.setTextLineHeight(block, 2.5, 1);
  engine.setTextHorizontalAlignment(block, 'Center', 1);
  assert.equal(engine.getTextLineHeight(block, 1), 2.5);
  assert.equal(engine.getTextLineHeight(block, 0), engine.getFloat(block, 'text/lineHeight'));
  assert.equal(engine.getTextHorizontalAlignment(block, 1), 'Center');
  assert.equal(engine.getTextHorizontalAlignment(block, 0), undefined);
  engine.setTextHorizontalAlignment(block, 'Right');
  assert.equal(engine.getTextHorizontalAlignment(block), 'Right');
  assert.equal(engine.getTextHorizontalAlignment(block, 1), undefined);
  assert.equal(engine.getTextLineHeight(block, 1), 2.5, 'an alignment change keeps line heights');
  assert.equal(engine.getTextEffectiveHorizontalAlignment(block), 'Right');
  engine.setTextLineHeight(block, null, 1);
  assert.equal(engine.getTextLineHeight(block, 1), engine.getFloat(block, 'text/lineHeight'));
});

test('paragraph indices of a range follow the line feeds', (t) => {
  const engine = cpuEngine(t);
  const { block } = textBlock(engine, 'ab\ncd');
  const cases = [[2, 2, [0]], [3, 3, [1]], [1, 4, [0, 1]], [0, 3, [0]], [-1, -1, [0, 1]], [-1, 2, [0, 1]]];
  for (const [from, to, expected] of cases) {
    assert.deepEqual(engine.getTextParagraphIndices(block, from, to), expected, `${from}..${to}`);
  }
});

test('line count, boxes and contents name the same drawn lines after a width change', async (t) => {
  const engine = cpuEngine(t);
  const words = 'one two three four five six seven eight';
  const { page, block } = textBlock(engine, words);
  engine.setSettingString('web/localFileDirectories', '/usr/share/fonts/truetype');
  engine.setFont(block, SANS.fonts[0].uri, SANS);
  const fresh = engine.create('text');
  engine.appendChild(page, fresh);
  throwsEngineError(() => engine.getTextVisibleLineCount(fresh), `Entity ${fresh} has not been laid out yet.`);
  throwsEngineError(() => engine.getTextVisibleLineContent(fresh, 0), `Entity ${fresh} has not been laid out yet.`);
  engine.setWidth(block, 2000);
  // Laid out in the loaded font: its line has ink.
  await waitFor(() => engine.update() || engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, 0).width > 0);
  assert.equal(engine.getTextVisibleLineCount(block), 1);
  assert.equal(engine.getTextVisibleLineContent(block, 0), words);

  engine.setWidth(block, 160);
  engine.update();
  const count = engine.getTextVisibleLineCount(block);
  assert.ok(count > 2, `${count} lines`);
  const lines = [];
  let previousY = -Infinity;
  for (let i = 0; i < count; ++i) {
    lines.push(engine.getTextVisibleLineContent(block, i));
    const box = engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, i);
    assert.ok(box.width > 0 && box.height > 0 && box.width <= 161, `box ${i}: ${JSON.stringify(box)}`);
    assert.ok(box.y > previousY, `line ${i} lies below the one before`);
    previousY = box.y;
  }
  assert.equal(lines.join(' '), words);
  for (const bad of [count, -1]) {
    throwsEngineError(() => engine.getTextVisibleLineContent(block, bad), `Invalid line index: ${bad}.`);
    throwsEngineError(() => engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, bad), `Invalid line index: ${bad}.`);
  }

  // A frame that holds two lines: only those are drawn and counted.
  engine.setHeightMode(block, 'Absolute');
  engine.setHeight(block, (previousY - engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, 0).y) / (count - 1) * 2.2);
  engine.update();
  assert.equal(engine.getTextVisibleLineCount(block), 2);
  assert.equal(engine.getBool(block, 'text/clipLinesOutsideOfFrame'), true);
  throwsEngineError(() => engine.getTextVisibleLineGlobalBoundingBoxXYWH(block, 2), 'Invalid line index: 2.');
  const graphic = engine.create('graphic');
  throwsEngineError(() => engine.getTextVisibleLineCount(graphic), `Entity ${graphic} is not a text block.`);
});

test('getFontMetrics reads a font file and reports files that are no fonts', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingString('web/localFileDirectories', `/usr/share/fonts/truetype;${__dirname}`);
  const pending = engine.getFontMetrics(`${DEJAVU}/DejaVuSans.ttf`);
  const run = setInterval(() => engine.update(), 5);
  t.after(() => clearInterval(run));
  const metrics = await pending;
  assert.deepEqual(Object.keys(metrics), ['ascender', 'descender', 'unitsPerEm', 'lineGap', 'capHeight', 'xHeight',
    'underlineOffset', 'underlineSize', 'strikeoutOffset', 'strikeoutSize']);
  assert.equal(metrics.unitsPerEm, 2048);
  assert.ok(metrics.descender < 0 && metrics.ascender > 0 && metrics.underlineSize > 0);
  assert.deepEqual(await engine.getFontMetrics(`${DEJAVU}/DejaVuSans.ttf`), metrics);

  await assert.rejects(engine.getFontMetrics(''), { message: 'Font file URI cannot be empty.\n' });
  const notAFont = `file://${__filename}`;
  await assert.rejects(engine.getFontMetrics(notAFont),
    { message: `[the file is no TrueType or OpenType font] Font resource ready but failed to load font data: ${notAFont}.\n` });
  await assert.rejects(engine.getFontMetrics('file:///no/such/font.ttf'),
    { message: "Failed to load font 'file:///no/such/font.ttf': Fetch failed: No such file or directory.\n" });
});

// The ten metrics as the font file's own tables state them (head, hhea,
// OS/2 and post; big-endian sfnt).
function fontTableMetrics(file) {
  const bytes = fs.readFileSync(file);
  const tables = {};
  for (let i = 0; i < bytes.readUInt16BE(4); ++i) {
    const at = 12 + 16 * i;
    tables[bytes.toString('latin1', at, at + 4)] = bytes.readUInt32BE(at + 8);
  }
  const os2 = tables['OS/2'];
  return {
    ascender: bytes.readInt16BE(tables.hhea + 4),
    descender: bytes.readInt16BE(tables.hhea + 6),
    unitsPerEm: bytes.readUInt16BE(tables.head + 18),
    lineGap: bytes.readInt16BE(tables.hhea + 8),
    capHeight: bytes.readInt16BE(os2 + 88),
    xHeight: bytes.readInt16BE(os2 + 86),
    underlineOffset: bytes.readInt16BE(tables.post + 8),
    underlineSize: bytes.readInt16BE(tables.post + 10),
    strikeoutOffset: bytes.readInt16BE(os2 + 28),
    strikeoutSize: bytes.readInt16BE(os2 + 26),
  };
}

test('getFontMetrics of the default font reports the bundled font\'s own tables', async (t) => {
  const engine = cpuEngine(t);
  const uri = engine.getSettingString('defaultFontFileUri');
  assert.equal(uri, 'bundle://velmar.dravik/fonts/velmar_font_inter_semibold.otf');
  // bundle:// names the bundle folder next to the loaded module.
  const moduleFile = process.env.VANTOR_MODULE || path.join(__dirname, '..', '..', '..', 'build', 'release', 'vantor.node');
  const file = path.join(path.dirname(path.resolve(moduleFile)), 'bundle', uri.slice('bundle://'.length));
  const pending = engine.getFontMetrics(uri);
  const run = setInterval(() => engine.update(), 5);
  t.after(() => clearInterval(run));
  const metrics = await pending;
  const expected = fontTableMetrics(file);
  assert.deepEqual(metrics, expected);
  assert.ok(metrics.unitsPerEm > 0);
  assert.ok(metrics.descender < 0 && metrics.xHeight < metrics.capHeight && metrics.capHeight < metrics.ascender);
});

test('text variables are stored and the composition query answers false without editing', (t) => {
  const engine = cpuEngine(t);
  engine.setVariableString('name', 'Ada');
  assert.equal(engine.getVariableString('name'), 'Ada');
  engine.setVariableString('name', '');
  assert.equal(engine.getVariableString('name'), '');
  throwsEngineError(() => engine.getVariableString('other'), 'Variable with name "other" not found.');
  const { block } = textBlock(engine, 'Hi {{name}}!');
  assert.equal(engine.referencesAnyVariables(block), true);
  // A placeholder is one grapheme: "Hi " (3), the placeholder, "!".
  assert.deepEqual(engine.getTextParagraphIndices(block, 5, 5), [0]);
  throwsEngineError(() => engine.getTextFontSizes(block, 6, 6), 'The `from` index is out of range.');
  assert.equal(engine.unstable_isTextCursorInCompositionRange(), false);
});

test('Auto alignment resolves from the direction of the laid-out text', (t) => {
  const engine = cpuEngine(t);
  const { block } = textBlock(engine, '');
  const cases = [['مرحبا بالعالم', 'Auto', 'Right'], ['Hello', 'Auto', 'Left'], ['مرحبا', 'Center', 'Center']];
  for (const [text, alignment, effective] of cases) {
    engine.replaceText(block, text);
    engine.setTextHorizontalAlignment(block, alignment);
    engine.update();
    assert.equal(engine.getTextEffectiveHorizontalAlignment(block), effective, `${text} ${alignment}`);
  }
  const graphic = engine.create('graphic');
  throwsEngineError(() => engine.getTextEffectiveHorizontalAlignment(graphic), `Entity ${graphic} is not a text block.`);
});
