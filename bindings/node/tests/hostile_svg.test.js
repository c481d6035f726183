// SVG images that used to end the host process or go unrecognised, set as
// the image fill of a graphic and exported: each draws what it can (with
// its numbers brought within the engine's limits) or the fill reports the
// decoding error, and the process lives on.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { mod } = require('./support.js');
const { pageWithGraphic } = require('./blocks_support.js');
const { decodePng, assertPixel } = require('./image_files.js');
const { hasTool } = require('./tools.js');
const { runTool } = require('./run_tool.js');

const OPEN = '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">';
// The left half red, the right half blue, so that a drawn image shows.
const HALVES = '<rect width="20" height="20" fill="#f00"/><rect x="20" width="20" height="20" fill="#00f"/>';

// An engine whose base path is a fresh folder, with the integer settings
// given, and a 100 x 50 page with a 40 x 20 graphic at (40, 10) whose image
// fill shows the file `name` with the text `svg`.
function graphicWithSvg(t, name, svg, settings = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hostile-svg-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, name);
  fs.writeFileSync(file, svg);
  const engine = mod.createEngine(dir, 'cpu');
  t.after(() => engine.dispose());
  for (const [key, value] of Object.entries(settings)) engine.setSettingInt(key, value);
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', `file://${file}`);
  const { page } = pageWithGraphic(engine, [100, 50], 'rect', [40, 10, 40, 20], fill);
  return { engine, page };
}

async function assertDrawsHalves(engine, page, label) {
  const image = decodePng(await engine.exportToBuffer(page, 'image/png'));
  assertPixel(image.at(45, 20), [255, 0, 0, 255], 2, `${label}: left half`);
  assertPixel(image.at(75, 20), [0, 0, 255, 255], 2, `${label}: right half`);
  assert.ok(process.memoryUsage().rss < 2 * 1024 ** 3, `${label}: the process stays under 2 GB`);
}

test('an SVG image with text of a huge font size exports with the size brought within the limit', async (t) => {
  // The text stands above the image.
  const cases = [
    ['attribute', `${OPEN}${HALVES}<text x="2" y="-30" font-size="1e9">Hi</text></svg>`],
    ['unit', `${OPEN}${HALVES}<text x="2" y="-30" font-size="3e8px">Hi</text></svg>`],
    ['relative', `${OPEN}${HALVES}<g font-size="1e5"><text x="2" y="-30" font-size="5e8em">Hi ا ཀ</text></g></svg>`],
    ['style', `${OPEN}${HALVES}<text x="2" y="-30" style="font: bold 1e9px serif">Hi</text></svg>`],
    ['class', `${OPEN}<style>.big { font-size: 1e9px }</style>${HALVES}<text class="big" y="-30">Hi</text></svg>`],
  ];
  for (const [label, svg] of cases) {
    await t.test(label, async (t2) => {
      const { engine, page } = graphicWithSvg(t2, 'huge-text.svg', svg);
      await assertDrawsHalves(engine, page, label);
    });
  }
});

test('an SVG image of more elements or text than its budget is refused; the settings move the budget', async (t) => {
  // Text drawn above the image, so that a drawn image shows its halves.
  const text = (characters) => `<text x="2" y="-30">${characters}</text>`;
  const svg = (body) => `${OPEN}${HALVES}${body}</svg>`;
  const elements = (count) => '<g/>'.repeat(count);
  // [setting, its default, limit, at the limit, past it]
  const budgets = [
    // The root and the two halves are three elements.
    ['imageDecoding/maxSvgElements', 100000, 10, svg(elements(7)), svg(elements(8))],
    ['imageDecoding/maxSvgTextLength', 10000, 20, svg(text('a'.repeat(12)) + text('é'.repeat(8))),
      svg(text('a'.repeat(12)) + text('é'.repeat(9)))],
    // A line of text runs on through its spans, up to one placed anew.
    ['imageDecoding/maxSvgTextRun', 500, 10,
      svg(text(`${'a'.repeat(10)}<tspan x="2" y="-20">${'a'.repeat(10)}</tspan>`)),
      svg(text(`${'a'.repeat(5)}<!-- --><tspan>${'a'.repeat(6)}</tspan>`))],
  ];
  for (const [setting, standard, limit, within, beyond] of budgets) {
    await t.test(setting, async (t2) => {
      assert.equal(graphicWithSvg(t2, 'default.svg', within).engine.getSettingInt(setting), standard);
      const { engine, page } = graphicWithSvg(t2, 'budget.svg', within, { [setting]: limit });
      await assertDrawsHalves(engine, page, `${setting}: at the limit`);
      const refused = graphicWithSvg(t2, 'beyond.svg', beyond, { [setting]: limit });
      await assert.rejects(refused.engine.exportToBuffer(refused.page, 'image/png'),
        /The export was cancelled due to block \d+ having an error: IMAGE_DECODING_UNSUPPORTED/);
      const unlimited = graphicWithSvg(t2, 'unlimited.svg', beyond, { [setting]: 0 });
      await assertDrawsHalves(unlimited.engine, unlimited.page, `${setting}: no limit`);
    });
  }
  // The default budget: a run of 501 characters.
  const { engine, page } = graphicWithSvg(t, 'long-run.svg', svg(text('m'.repeat(501))));
  await assert.rejects(engine.exportToBuffer(page, 'image/png'), /IMAGE_DECODING_UNSUPPORTED/);
});

test('an SVG image whose references nest past the limit is refused with the decoding error', async (t) => {
  // 3000 <use> elements, each naming the one before: the renderer would
  // recurse through all of them and run out of stack.
  let chain = `${OPEN}<defs><rect id="u0" width="40" height="20" fill="#f00"/>`;
  for (let i = 1; i < 3000; i += 1) chain += `<use id="u${i}" href="#u${i - 1}"/>`;
  chain += '</defs><use href="#u2999"/></svg>';
  const { engine, page } = graphicWithSvg(t, 'deep.svg', chain);
  await assert.rejects(engine.exportToBuffer(page, 'image/png'), (error) => {
    assert.match(error.message, /^The export was cancelled due to block \d+ having an error/);
    return true;
  });
});

test('an SVG image whose root element comes after a long comment and a document type is recognised', async (t) => {
  const prologue = `<?xml version="1.0"?>\n<!-- ${'licence text '.repeat(200)} -->\n` +
    '<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">\n';
  assert.ok(prologue.length > 2048);
  const { engine, page } = graphicWithSvg(t, 'commented.svg', `${prologue}${OPEN}${HALVES}</svg>`);
  await assertDrawsHalves(engine, page, 'after the prologue');
});

// A curve through points 2^23 pixels away, where Cairo's fixed point ends
// (Cairo 1.16 crashed on it inside librsvg's drawing of the image), and the
// icon the SVG image fuzzer found: a path whose arc ends at 1.1e34.
const EDGE_CURVE = 'M10 10C6291456 -8388608 -8388608 -6291456 -8388608 80Z';
const FAR_GEOMETRY = [
  ['a curve', `${OPEN}${HALVES}<path d="${EDGE_CURVE}"/></svg>`],
  ['a clip path', `${OPEN}${HALVES}<clipPath id="c"><path d="${EDGE_CURVE}"/></clipPath>` +
    '<rect width="40" height="20" clip-path="url(#c)"/></svg>'],
  ['an arc to 1.1e34', '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path fill="#474747" ' +
    'd="M11.5 15C9 15 9 14.5 0 14.5c0-.5.5-.5.5-.6h4 1V6h4.775A2.98 2.98 0 0111111111111111111111111111111111119 ' +
    '5h1V4c0-.554-.446-1-1-1H3z"/></svg>'],
];

test('an SVG image whose geometry reaches past what Cairo holds exports as PNG, PDF and SVG at every size', async (t) => {
  const strict = hasTool('qpdf') && hasTool('rsvg-convert');
  for (const [label, svg] of FAR_GEOMETRY) {
    await t.test(label, async (t2) => {
      const { engine, page } = graphicWithSvg(t2, 'far.svg', svg);
      for (const side of [50, 1000]) {
        const options = { useTargetSize: true, targetWidth: side, targetHeight: side };
        const png = decodePng(await engine.exportToBuffer(page, 'image/png', options));
        assert.equal(png.width, 2 * side, `${label} at ${side}`);
        // The image is not drawn where it would reach that far: the page
        // shows through.
        assertPixel(png.at(Math.round(side * 0.9), Math.round(side * 0.4)), [255, 255, 255, 255], 2, `${label} at ${side}`);
      }
      const pdf = await engine.exportToBuffer(page, 'application/pdf');
      const document = await engine.exportToBuffer(page, 'image/svg+xml');
      if (!strict) return;
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'far-svg-'));
      t2.after(() => fs.rmSync(dir, { recursive: true, force: true }));
      fs.writeFileSync(path.join(dir, 'page.pdf'), pdf);
      fs.writeFileSync(path.join(dir, 'page.svg'), document);
      assert.match(runTool('qpdf', ['--check', path.join(dir, 'page.pdf')]).toString(), /No syntax or stream encoding errors/);
      runTool('rsvg-convert', ['-o', path.join(dir, 'page.png'), path.join(dir, 'page.svg')]);
      assert.equal(decodePng(fs.readFileSync(path.join(dir, 'page.png'))).width, 100, label);
    });
  }
});

test('a cut-out from a graphic with an SVG image whose arc ends at 1.1e34 follows the rest and exports', async (t) => {
  // The arc's path cannot join the outline; the halves make it.
  const arc = FAR_GEOMETRY[2][1].replace(/^<svg[^>]*>/, '').replace('</svg>', '');
  const { engine, page } = graphicWithSvg(t, 'far-arc.svg', `${OPEN}${HALVES}${arc}</svg>`);
  const graphic = engine.getChildren(page)[0];
  engine.update();
  const cutout = engine.createCutoutFromBlocks([graphic], 2, 4, true);
  engine.appendChild(page, cutout);
  engine.update();
  assert.deepEqual([engine.getWidth(cutout), engine.getHeight(cutout)], [40, 20]);
  for (const mime of ['image/png', 'application/pdf', 'image/svg+xml']) {
    assert.ok((await engine.exportToBuffer(page, mime)).length > 0, mime);
  }
});
