// Seeded hard strings for the module's text tests: long words, many
// paragraphs, emoji sequences, stacked combining marks, mixed directions,
// CJK, Thai, lone surrogates, noncharacters, controls and every line and
// paragraph separator. Each is cut to about `graphemes` graphemes so that a
// page of small type holds it whole.
'use strict';
const { generator } = require('./history_walk.js');

const pick = (random, list) => list[Math.floor(random() * list.length)];
const fill = (length, next) => {
  let text = '';
  while (text.length < length) text += next();
  return text.slice(0, length);
};
const marks = (random, count) => Array.from({ length: count }, () => String.fromCodePoint(0x300 + Math.floor(random() * 0x70))).join('');

const EMOJI = ['👨‍👩‍👧‍👦', '👩🏽‍💻', '🧑🏿‍🤝‍🧑🏻', '👍🏼', '🏳️‍🌈', '🏴‍☠️', '❤️', '🇩🇪', '🇯🇵', '🏴󠁧󠁢󠁳󠁣󠁴󠁿', '1️⃣', '😀'];
const BIDI = ['שלום עולם ', 'مرحبا بالعالم ', 'English words ', '(123.45) ', '\u200F', '\u200E', '\u202Eabc\u202C ', '\u2067x\u2069 '];
const CJK = [...'漢字かなカナ한글中文日本語'];
const THAI = ['ภาษาไทยไม่มีการเว้นวรรคระหว่างคำ', 'ภาษา', 'ไทย'];
// Noncharacters (the last two code points of a plane, U+FDD0 to U+FDEF)
// and lone surrogates, which a JavaScript string may hold.
const ODD_CODE_POINTS = ['\uD800', '\uDC00', 'a', '\uDBFF\uDFFF', '\uDFFFx', 'é', '\uFFFE', '\uFFFF', '\uFDD0', '\uD83F\uDFFE'];
const CONTROLS = ['\t', '\r\n', '\r', '\n', '\u2028', '\u2029', '\u0085', '\v', '\f', '\u0001', '\u001F', '\u007F', '\u200B',
  '\uFEFF', 'word', ' ', '\u00AD'];

// name → the string of `seed` (history_walk's generator).
function hardStrings(seed, length = 1200) {
  const random = generator(seed);
  return {
    'one word': fill(length, () => pick(random, [...'abcdefghijklmnopqrstuvwxyz'])),
    paragraphs: Array.from({ length: 200 }, (_, i) => `Paragraph ${i}`).join('\n'),
    'empty paragraphs': '\n'.repeat(300),
    emoji: fill(length * 4, () => pick(random, EMOJI) + (random() < 0.2 ? ' ' : '')),
    'deep marks': `a${Array.from({ length: 600 }, (_, i) => String.fromCodePoint(0x300 + (i % 0x70))).join('')} b`,
    'many marks': fill(length * 6, () => pick(random, [...'aeiou']) + marks(random, 1 + Math.floor(random() * 12)) +
      (random() < 0.2 ? ' ' : '')),
    bidi: fill(length, () => (random() < 0.2 ? `${Math.floor(random() * 1e6)} ` : pick(random, BIDI))),
    cjk: fill(length, () => pick(random, CJK)),
    thai: fill(length, () => pick(random, THAI)),
    'odd code points': fill(length, () => pick(random, ODD_CODE_POINTS)),
    controls: fill(length, () => pick(random, CONTROLS)),
  };
}

module.exports = { hardStrings };
