// Texts passed into the engine and read back: ASCII texts take a one-copy
// path, every other text the full UTF-8 conversion; both must give the same
// characters back.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

test('texts of every kind round trip through the engine unchanged', (t) => {
  const engine = cpuEngine(t);
  const { blocks: [graphic] } = sceneWithPage(engine, 1);
  // Metadata values carry the texts: without the budget of texts and the
  // longest token of a document (which a saved value keeps to), which would
  // refuse those of documents' sizes.
  engine.setSettingInt('text/maxLength', 0);
  engine.setSettingInt('documents/maxTokenLength', 0);
  const cases = [
    ['empty', '', ''],
    ['ASCII', 'plain name 123', 'plain name 123'],
    ['Latin-1', 'caf\u00e9', 'caf\u00e9'],
    // The first bytes of the UTF-8 form fill a one-byte-per-unit buffer
    // exactly with a non-ASCII prefix.
    ['non-ASCII first', '\u00e9a', '\u00e9a'],
    ['non-ASCII last', 'a'.repeat(50) + '\u0141', 'a'.repeat(50) + '\u0141'],
    ['outside Latin-1', '\u0141\u00f3d\u017a \u2713', '\u0141\u00f3d\u017a \u2713'],
    ['surrogate pair', 'x\u{1F600}y', 'x\u{1F600}y'],
    ['unpaired surrogate', 'a\uD800b', 'a\uFFFDb'],
    ['large ASCII', 'abc'.repeat(400000), 'abc'.repeat(400000)],
    ['large, one character beyond ASCII at the end', 'd'.repeat(1 << 20) + '\u00fc', 'd'.repeat(1 << 20) + '\u00fc'],
    ['large, beyond Latin-1 first', '\u20ac' + 'e'.repeat(1 << 20), '\u20ac' + 'e'.repeat(1 << 20)],
    ['large, surrogate pairs only', '\u{1F600}'.repeat(1 << 19), '\u{1F600}'.repeat(1 << 19)],
    ['large, unpaired surrogates', 'f'.repeat(1 << 20) + '\uDC00x\uD83D', 'f'.repeat(1 << 20) + '\uFFFDx\uFFFD'],
    // Texts of documents' sizes are written once into room for their
    // longest UTF-8 form.
    ['document-sized ASCII', 'g'.repeat(32 << 20), 'g'.repeat(32 << 20)],
    ['document-sized, beyond ASCII and unpaired surrogates',
      '\u20ac' + 'h'.repeat(32 << 20) + '\u{1F600}\uD800\u00e9',
      '\u20ac' + 'h'.repeat(32 << 20) + '\u{1F600}\uFFFD\u00e9'],
  ];
  for (const [name, value, expected] of cases) {
    engine.setMetadata(graphic, 'k', value);
    assert.equal(engine.getMetadata(graphic, 'k'), expected, name);
  }
});
