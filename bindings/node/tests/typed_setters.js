// The typed setters outside the property table that write what a document
// keeps (a block's name, kind and metadata, colours of strokes, shadows and
// text ranges, sizes and times, text ranges' cases and decorations,
// paragraphs' alignments and list styles, a text's path, scopes, movement
// constraints, spot colours, variables), each with the
// kinds of block it is tried on, the values at the edges of what it takes
// and the reading that a saved document must give back: the edge value
// sweep (property_sweep.js) tries them as it tries the keys.
//
// A value is one argument or, for setters of several, the list of them;
// the engine-wide setters (spot colours, cut-out colours, variables) go on
// the scene, each value under a name of its own.
'use strict';

const FLOAT_MAX = 3.4028234663852886e38;
const TEXTS = ['', '\ud800', 'a\u0000b', 'é'.repeat(300)];
const NUMBERS = [0, -1, -0, NaN, Infinity, -Infinity, 1e30, FLOAT_MAX, -FLOAT_MAX, 1e39];
const INTEGERS = [0, -1, 3, 2147483647, 2 ** 31, 2 ** 32 + 5, -(2 ** 31) - 1, NaN, 2.5];

function color(colorSpace, [x, y, z, w], tint = 1, spotColorName = '', externalReference = '') {
  return { colorSpace, components: { x, y, z, w }, spotColorName, tint, externalReference };
}
// Colour objects at the edges: each colour space, those that are none
// (3, 99, 255, -1, 256 and a fraction), NaN and out-of-range components and
// tints, names holding U+0000 or a lone surrogate, and fields a colour's
// space does not use (a name on an sRGB or CMYK colour, components on a spot
// colour, the tint of an sRGB colour).
const COLORS = [
  color(0, [0, 0, 0, 0]), color(0, [1, 1, 1, 1]), color(1, [1, 0, 0.5, 1]), color(2, [0, 0, 0, 0], 0.5, 'Gold'),
  color(3, [0, 0, 0, 1]), color(99, [0, 0, 0, 1]), color(255, [0, 0, 0, 1]), color(-1, [0, 0, 0, 1]),
  color(256, [0, 0, 0, 1]), color(1.5, [0, 0, 0, 1]), color(NaN, [0, 0, 0, 1]), color(0, [NaN, 0, 0, 1]),
  color(0, [2, 0, 0, 1]), color(2, [0, 0, 0, 0], NaN, 'x'), color(2, [0, 0, 0, 0], 1, 'a\u0000b'),
  color(2, [0, 0, 0, 0], 1, '\ud800'), color(0, [0.5, 0.5, 0.5, 1], 1, '', 'a\u0000b'),
  color(0, [1, 0, 0, 1], 1, 'Gold'), color(1, [1, 0, 0, 1], 0.5, 'Gold'), color(2, [0.5, 0.5, 0.5, 0.5], 1, 'Gold'),
  color(0, [0.5, 0.5, 0.5, 1], NaN),
];
const RGBA = [[0, 0, 0, 0], [1, 1, 1, 1], [NaN, 0, 0, 1], [2, 0, 0, 1], [0, 0, 0, -1], [0, Infinity, 0, 1]];

const DRAWN = ['graphic', 'text'];
const ALL = (values) => () => values;

// name: the setter; kinds: where it is tried; values; set(engine, block,
// value); get(engine, block, value): what a document must give back;
// integral: the setter takes 32-bit integers.
const TYPED_SETTERS = [
  { name: 'setName', kinds: ['graphic', 'page'], values: ALL(TEXTS),
    set: (e, b, v) => e.setName(b, v), get: (e, b) => e.getName(b) },
  { name: 'setKind', kinds: ['graphic', 'text', 'page'], values: ALL(TEXTS),
    set: (e, b, v) => e.setKind(b, v), get: (e, b) => e.getKind(b) },
  { name: 'setMetadata', kinds: ['graphic'],
    values: ALL([['k', ''], ['', 'v'], ['a\u0000b', 'v'], ['k', 'a\u0000b'], ['\ud800', 'v'], ['k', 'é'.repeat(300)]]),
    set: (e, b, [key, value]) => e.setMetadata(b, key, value), get: (e, b, [key]) => e.getMetadata(b, key) },
  { name: 'replaceText', kinds: ['text'], values: ALL(TEXTS),
    set: (e, b, v) => e.replaceText(b, v), get: (e, b) => e.getString(b, 'text/text') },
  { name: 'setTextColor', kinds: ['text'], values: ALL(COLORS),
    set: (e, b, v) => e.setTextColor(b, v), get: (e, b) => e.getTextColors(b) },
  { name: 'setStrokeColor', kinds: DRAWN, values: ALL(COLORS),
    set: (e, b, v) => e.setStrokeColor(b, v), get: (e, b) => e.getStrokeColor(b) },
  { name: 'setDropShadowColor', kinds: DRAWN, values: ALL(COLORS),
    set: (e, b, v) => e.setDropShadowColor(b, v), get: (e, b) => e.getDropShadowColor(b) },
  { name: 'setColorSpot', kinds: ['graphic'], values: ALL([['Gold', 0.5], ['a\u0000b', 1], ['x', NaN], ['x', -1],
    ['\ud800', 1]]),
  set: (e, b, [name, tint]) => e.setColorSpot(b, 'stroke/color', name, tint),
  get: (e, b) => [e.getColorSpotName(b, 'stroke/color'), e.getColorSpotTint(b, 'stroke/color')] },
  { name: 'setStrokeColorRGBA', kinds: DRAWN, values: ALL(RGBA),
    set: (e, b, v) => e.setStrokeColorRGBA(b, ...v), get: (e, b) => e.getStrokeColorRGBA(b) },
  { name: 'setDropShadowColorRGBA', kinds: DRAWN, values: ALL(RGBA),
    set: (e, b, v) => e.setDropShadowColorRGBA(b, ...v), get: (e, b) => e.getDropShadowColorRGBA(b) },
  { name: 'setBackgroundColorRGBA', kinds: ['text'], values: ALL(RGBA),
    set: (e, b, v) => e.setBackgroundColorRGBA(b, ...v), get: (e, b) => e.getBackgroundColorRGBA(b) },
  { name: 'setFillSolidColor', kinds: ['text'], values: ALL(RGBA),
    set: (e, b, [r, g, bl, a]) => e.setFillSolidColor(b, { r, g, b: bl, a }), get: (e, b) => e.getFillSolidColor(b) },
  ...[['PositionX', 'graphic'], ['PositionY', 'graphic'], ['Width', 'graphic'], ['Height', 'graphic'],
    ['Rotation', 'graphic'], ['Opacity', 'graphic'], ['StrokeWidth', 'graphic'], ['StrokeDashOffset', 'graphic'],
    ['DropShadowOffsetX', 'graphic'], ['DropShadowOffsetY', 'graphic'], ['DropShadowBlurRadiusX', 'graphic'],
    ['DropShadowBlurRadiusY', 'graphic'], ['Duration', 'audio'], ['TimeOffset', 'audio'], ['TrimOffset', 'audio'],
    ['TrimLength', 'audio'], ['PlaybackSpeed', 'audio'], ['Volume', 'audio']].map(([what, kind]) => ({
    name: `set${what}`, kinds: [kind], values: ALL(NUMBERS),
    set: (e, b, v) => e[`set${what}`](b, v), get: (e, b) => e[`get${what}`](b),
  })),
  { name: 'setTextFontSize', kinds: ['text'], values: ALL(NUMBERS),
    set: (e, b, v) => e.setTextFontSize(b, v), get: (e, b) => e.getTextFontSizes(b) },
  { name: 'setTextKerning', kinds: ['text'], values: ALL(NUMBERS),
    set: (e, b, v) => e.setTextKerning(b, v), get: (e, b) => e.getTextKernings(b) },
  { name: 'setTextLineHeight', kinds: ['text'], values: ALL(NUMBERS),
    set: (e, b, v) => e.setTextLineHeight(b, v, 0), get: (e, b) => e.getTextLineHeight(b, 0) },
  { name: 'setTextListLevel', kinds: ['text'], values: ALL(INTEGERS), integral: true,
    set: (e, b, v) => e.setTextListLevel(b, v, 0), get: (e, b) => e.getTextListLevel(b, 0) },
  // Text ranges and paragraphs: a range's case and decoration, a
  // paragraph's alignment and list style, the text's path and its offset.
  { name: 'setTextCase', kinds: ['text'], values: ALL(['Normal', 'Uppercase', 'Lowercase', 'Titlecase']),
    set: (e, b, v) => e.setTextCase(b, v), get: (e, b) => e.getTextCases(b) },
  { name: 'setTextDecoration', kinds: ['text'],
    values: ALL([{ lines: ['Underline', 'Overline'], style: 'Wavy' }, { lines: [] }, { lines: ['Blink'] },
      { style: 'Zigzag' }, ...NUMBERS.flatMap((n) => [{ lines: ['Underline'], underlineThickness: n },
        { lines: ['Strikethrough'], underlineOffset: n }]),
      ...COLORS.map((underlineColor) => ({ lines: ['Underline'], underlineColor }))]),
    set: (e, b, v) => e.setTextDecoration(b, v), get: (e, b) => e.getTextDecorations(b) },
  { name: 'setTextHorizontalAlignment', kinds: ['text'], values: ALL(['Left', 'Right', 'Center', 'Auto']),
    set: (e, b, v) => e.setTextHorizontalAlignment(b, v, 0), get: (e, b) => e.getTextHorizontalAlignment(b, 0) },
  { name: 'setTextListStyle', kinds: ['text'], values: ALL(['None', 'Unordered', 'Ordered', 'Roman']),
    set: (e, b, v) => e.setTextListStyle(b, v, 0), get: (e, b) => e.getTextListStyle(b, 0) },
  { name: 'setTextOnPath', kinds: ['text'],
    values: ALL(['M 0 0 L 100 0', 'M 0 0 C 10 10 20 -10 30 0 Z', '', 'M 0 0 L', 'a\u0000b', 'M 0 0 L 1e39 0',
      'M NaN 0 L 1 1', '\ud800', null]),
    set: (e, b, v) => e.setTextOnPath(b, v), get: (e, b) => e.getTextOnPath(b) },
  { name: 'setTextOnPathOffset', kinds: ['text'], values: ALL(NUMBERS),
    set: (e, b, v) => { e.setTextOnPath(b, 'M 0 0 L 100 0'); e.setTextOnPathOffset(b, v); },
    get: (e, b) => e.getTextOnPathOffset(b) },
  // A block's scopes and how far it may reach past its page.
  { name: 'setScopeEnabled', kinds: ['graphic', 'page'],
    values: ALL([['layer/move', false], ['editor/select', false], ['a\u0000b', false], ['', true], ['none/such', true]]),
    set: (e, b, [scope, enabled]) => e.setScopeEnabled(b, scope, enabled),
    get: (e, b) => e.findAllScopes().map((scope) => e.isScopeEnabled(b, scope)) },
  { name: 'setMovementConstraint', kinds: ['graphic'], values: ALL(NUMBERS),
    set: (e, b, v) => e.setMovementConstraint([b], v), get: (e, b) => e.getMovementConstraint(b) },
  // The engine's own records, saved with the scene.
  { name: 'setSpotColorRGB', kinds: ['scene'],
    values: ALL([[0, 0, 0], [1, 1, 1], [NaN, 0.2, 0.3], [0, Infinity, 0], [2, -1, 0.5]].map((rgb, i) =>
      [`sweep rgb ${i}`, ...rgb]).concat([['a\u0000b', 0, 0, 0], ['\ud800', 0, 0, 0]])),
    set: (e, b, [name, ...rgb]) => e.setSpotColorRGB(name, ...rgb), get: (e, b, [name]) => e.getSpotColorRGB(name) },
  { name: 'setSpotColorCMYK', kinds: ['scene'],
    values: ALL([[0, 0, 0, 0], [1, 1, 1, 1], [NaN, 0, 0, 0], [0, 0, -Infinity, 0], [2, 0, 0, -1]].map((cmyk, i) =>
      [`sweep cmyk ${i}`, ...cmyk]).concat([['a\u0000b', 0, 0, 0, 0]])),
    set: (e, b, [name, ...cmyk]) => e.setSpotColorCMYK(name, ...cmyk),
    get: (e, b, [name]) => e.getSpotColorCMYK(name) },
  { name: 'setSpotColorForCutoutType', kinds: ['scene'],
    values: ALL([['Solid', 'Cut'], ['Dashed', 'a\u0000b'], ['Solid', '\ud800'], ['Dashed', '']]),
    set: (e, b, [type, name]) => e.setSpotColorForCutoutType(type, name),
    get: (e, b, [type]) => e.getSpotColorForCutoutType(type) },
  { name: 'setVariableString', kinds: ['scene'],
    values: ALL([['sweep', ''], ['sweep', 'a\u0000b'], ['a\u0000b', 'v'], ['sweep', '\ud800']].map(([name, value], i) =>
      [`${name} ${i}`, value])),
    set: (e, b, [name, value]) => e.setVariableString(name, value), get: (e, b, [name]) => e.getVariableString(name) },
];

const BY_NAME = new Map(TYPED_SETTERS.map((setter) => [setter.name, setter]));

// The key under which the sweep lists a typed setter; no property key ends
// in "()".
const typedKey = (name) => `${name}()`;
const typedSetterOf = (key) => BY_NAME.get(key.slice(0, -2));

module.exports = { TYPED_SETTERS, typedKey, typedSetterOf };
