// How the per-range text setters grow with the text: a text of 1,000, 2,000
// and 8,000 characters styled one character at a time, each character
// another value than its neighbours (so that every call leaves a run of its
// own), as a host that colours characters one by one does. Each setter and
// size runs in a scene of its own; "calls" is the time of the calls alone,
// "+ layout" adds the update that lays the styled text out once after them.
// A call that costs the runs it touches makes 8,000 characters take about
// 4x what 2,000 take; a call that costs the whole run list makes it 16x.
//   taskset -c 3 node bench/text_range_styles.js [--sizes 1000,2000,8000] [--setters color,fontSize]
'use strict';
const { createEngine } = require('..');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const sizes = option('--sizes', '1000,2000,8000').split(',').map(Number);
const DEJAVU = '/usr/share/fonts/truetype/dejavu';
const TYPEFACE = {
  name: 'DejaVu Sans',
  fonts: [
    { uri: `file://${DEJAVU}/DejaVuSans.ttf`, subFamily: 'Book', weight: 'normal', style: 'normal' },
    { uri: `file://${DEJAVU}/DejaVuSans-Bold.ttf`, subFamily: 'Bold', weight: 'bold', style: 'normal' },
    { uri: `file://${DEJAVU}/DejaVuSans-Oblique.ttf`, subFamily: 'Oblique', weight: 'normal', style: 'italic' },
  ],
};
const rgba = (r, g, b) => ({ colorSpace: 0, components: { x: r, y: g, z: b, w: 1 }, spotColorName: '', tint: 1,
  externalReference: '' });

// What each setter gives character i; neighbours always differ.
const SETTERS = {
  color: (engine, block, i) => engine.setTextColor(block, rgba((i % 7) / 7, (i % 5) / 5, (i % 3) / 3), i, i + 1),
  fontSize: (engine, block, i) => engine.setTextFontSize(block, 10 + (i % 3), i, i + 1),
  case: (engine, block, i) => engine.setTextCase(block, i % 2 ? 'Uppercase' : 'Lowercase', i, i + 1),
  kerning: (engine, block, i) => engine.setTextKerning(block, (i % 4) * 0.01, i, i + 1),
  decoration: (engine, block, i) =>
    engine.setTextDecoration(block, { lines: [i % 2 ? 'Underline' : 'Strikethrough'] }, i, i + 1),
  fontWeight: (engine, block, i) => engine.setTextFontWeight(block, i % 2 ? 'bold' : 'normal', i, i + 1),
};
const chosen = option('--setters', Object.keys(SETTERS).join(',')).split(',');

// Words of 2 to 9 letters, so that the layout breaks lines as in a page of
// text.
function textOf(length) {
  let s = '';
  for (let w = 0; s.length < length; w++) s += 'abcdefghijklmnop'.slice(0, 2 + (w % 8)) + (w % 12 === 11 ? '\n' : ' ');
  return s.slice(0, length);
}

function measure(setter, length) {
  const engine = createEngine('', 'cpu');
  try {
    engine.setSettingString('web/localFileDirectories', DEJAVU);
    const scene = engine.createScene();
    const page = engine.create('page');
    engine.appendChild(scene, page);
    engine.setWidth(page, 1000);
    engine.setHeight(page, 1000);
    const block = engine.create('text');
    engine.appendChild(page, block);
    engine.setWidth(block, 900);
    engine.replaceText(block, textOf(length));
    engine.setFont(block, TYPEFACE.fonts[0].uri, TYPEFACE);
    for (let i = 0; i < 3; i++) engine.update();
    const start = process.hrtime.bigint();
    for (let i = 0; i < length; i++) SETTERS[setter](engine, block, i);
    const calls = Number(process.hrtime.bigint() - start) / 1e9;
    engine.update();
    const total = Number(process.hrtime.bigint() - start) / 1e9;
    return { calls, total };
  } finally {
    engine.dispose();
  }
}

function main() {
  console.log(`${'setter'.padEnd(12)}${sizes.map((n) => `${n} chars`.padStart(22)).join('')}   growth, calls (+ layout)`);
  for (const setter of chosen) {
    if (!SETTERS[setter]) throw new Error(`unknown setter ${setter}; known: ${Object.keys(SETTERS).join(', ')}`);
    const times = sizes.map((n) => measure(setter, n));
    const cells = times.map((t) => `${t.calls.toFixed(3)} s (${t.total.toFixed(3)})`.padStart(22)).join('');
    const growth = [];
    for (let k = 1; k < sizes.length; k++) {
      const calls = times[k].calls / times[k - 1].calls;
      const total = times[k].total / times[k - 1].total;
      growth.push(`${sizes[k]}/${sizes[k - 1]}: ${calls.toFixed(1)}x (${total.toFixed(1)}x) for ${(sizes[k] / sizes[k - 1]).toFixed(0)}x`);
    }
    console.log(`${setter.padEnd(12)}${cells}   ${growth.join(', ')}`);
  }
}

main();
