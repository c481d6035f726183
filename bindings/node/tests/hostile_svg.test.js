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
