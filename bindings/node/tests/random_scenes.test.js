// Seeded random scenes built through the public API (random_scenes.js),
// in node processes of their own, one seed after another: every call
// refuses with a message or takes its value and reads it back; the scene's
// document loads into another engine that reads the same and saves it again
// the same, its archive passes `unzip -t` and loads the same, and undoing
// every step then redoing them gives the document saved at the end. A crash
// or a hang of a process fails with the seed it was running (and the seeds
// it had still to run with that seed's name). Then the faults the random
// scenes found, each as a small case.
//
// Test seconds: 40
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { cpuEngine } = require('./support.js');
const { sceneWithPage } = require('./blocks_support.js');

const CHILD = path.join(__dirname, 'random_scenes_child.js');

// Runs the seeds one after another in a process of their own, which
// prints the outcome of each as a line of JSON as it ends. Gives for each
// seed a promise of its outcome, or of what ended the process before it
// (`during`: the seed it was running then), and a promise of the process's
// status. Each seed has `limitMs` from the end of the one before.
function runSeeds(seeds, limitMs = 240000) {
  const answers = new Map(seeds.map(([seed]) => {
    let resolve;
    const promise = new Promise((r) => { resolve = r; });
    return [seed, { promise, resolve, done: false }];
  }));
  const exited = new Promise((resolveExit) => {
    const child = spawn(process.execPath, [CHILD, ...seeds.flat().map(String)], { stdio: ['ignore', 'pipe', 'pipe'] });
    let pending = '';
    let stderr = '';
    let timer = setTimeout(() => child.kill('SIGKILL'), limitMs);
    child.stdout.on('data', (data) => {
      const lines = (pending + data).split('\n');
      pending = lines.pop();
      for (const line of lines.filter((text) => text.trim() !== '')) {
        let outcome = null;
        try {
          outcome = JSON.parse(line);
        } catch {
          continue;
        }
        const answer = answers.get(outcome.seed);
        if (answer === undefined || answer.done) continue;
        answer.done = true;
        answer.resolve({ outcome });
        clearTimeout(timer);
        timer = setTimeout(() => child.kill('SIGKILL'), limitMs);
      }
    });
    child.stderr.on('data', (data) => { stderr = (stderr + data).slice(-4000); });
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      const during = seeds.map(([seed]) => seed).find((seed) => !answers.get(seed).done);
      for (const answer of answers.values()) {
        if (!answer.done) answer.resolve({ outcome: null, status, signal, stderr, during });
      }
      resolveExit({ status, signal, stderr });
    });
  });
  return { outcomes: new Map([...answers].map(([seed, answer]) => [seed, answer.promise])), exited };
}

// Seeds that found faults, with their lengths: 28 (200 calls) scaled a
// group holding a text of a subnormal height, which put the text at NaN, so
// that the scene no longer saved; 143 (400) duplicated a block named at the
// budget of names, whose copy's name went past it, so that the scene no
// longer loaded nor its steps came back; 178 (400) set a dash offset of -0
// where it was 0, which the history did not see (the test build ended the
// process on an undo); 107 and 131 (400) resized a group holding a member
// near the most negative float, which took it to an infinity, so that the
// scene no longer saved; 137 (400) changed the camera's pixel ratio after a
// text was measured at its narrowest, which kept its old width while a load
// measured it anew. Then fresh seeds.
const SEEDS = [[28, 200], [143, 400], [178, 400], [107, 400], [131, 400], [137, 400], [1, 200], [2, 200], [3, 300], [4, 300], [5, 400]];

// Two processes, each of every other seed, each started by the test of
// its first seed (the two run at once): a process for each seed spent
// about a sixteenth of the seeds' processor time on starting node and the
// module. The test of a process's last seed checks its status as well.
const LANES = [SEEDS.filter((_, i) => i % 2 === 0), SEEDS.filter((_, i) => i % 2 === 1)].map((seeds) => ({ seeds }));
const runOf = (seed) => {
  const lane = LANES.find(({ seeds }) => seeds.some(([s]) => s === seed));
  lane.run ??= runSeeds(lane.seeds);
  return { seeds: lane.seeds, ...lane.run };
};

test.describe('seeded random scenes', { concurrency: 2 }, () => {
  for (const [seed, steps] of SEEDS) {
    test(`the random scene of seed ${seed} (${steps} calls) refuses or keeps every call, and saves, loads, archives, undoes and redoes alike`, async () => {
      const run = runOf(seed);
      const { outcome, status, signal, stderr, during } = await run.outcomes.get(seed);
      assert.ok(outcome !== null, during === seed
        ? `seed ${seed}: the process ended (status ${status}, signal ${signal}) without an outcome:\n${stderr}`
        : `seed ${seed}: not run, the process ended (status ${status}, signal ${signal}) during seed ${during}`);
      if (run.seeds[run.seeds.length - 1][0] === seed) {
        const exit = await run.exited;
        assert.equal(exit.status, 0, `the process of seeds ${run.seeds.map(([s]) => s).join(', ')}: status ${exit.status}, signal ${exit.signal}\n${exit.stderr}`);
      }
      assert.deepEqual(outcome.faults, [], `seed ${seed}:\n${outcome.faults.join('\n')}`);
      // The scene was no empty one: most calls were taken and blocks made.
      assert.ok(outcome.taken > outcome.calls / 2 && outcome.blocks > 10,
        `seed ${seed}: ${outcome.taken} of ${outcome.calls} calls taken, ${outcome.blocks} blocks`);
    });
  }
});

function rectangle(engine, page, [x, y, width, height]) {
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.appendChild(page, graphic);
  engine.setPositionX(graphic, x);
  engine.setPositionY(graphic, y);
  engine.setWidth(graphic, width);
  engine.setHeight(graphic, height);
  return graphic;
}

test('a member of a group that is flat along an axis keeps its place relative to the anchor when the group is scaled', async (t) => {
  // [height of the flat member, scale factor]: the member at y 20 goes to
  // 20 × factor, as one of any other height does; a subnormal height once
  // gave NaN, a height of 0 the anchor's line.
  for (const [height, factor] of [[0, 0.5], [0, 2], [2.9e-41, 1e-6], [2.9e-41, 0.5], [50, 0.5]]) {
    const engine = cpuEngine(t);
    const { scene, page } = sceneWithPage(engine);
    const flat = rectangle(engine, page, [10, 20, 100, height]);
    rectangle(engine, page, [0, 0, 30, 30]);
    const group = engine.group(engine.getChildren(page));
    engine.update();
    engine.scale(group, factor, 0, 0);
    engine.update();
    const what = `height ${height}, factor ${factor}`;
    assert.ok(Math.abs(engine.getPositionY(flat) - 20 * factor) <= 1e-5 * 20, `${what}: y ${engine.getPositionY(flat)}`);
    assert.ok(Math.abs(engine.getPositionX(flat) - 10 * factor) <= 1e-5 * 10, `${what}: x ${engine.getPositionX(flat)}`);
    await assert.doesNotReject(engine.saveSceneToString(scene), what);
  }
});

test('a group reads the position it was given at once, and refuses one that would take a member beyond the floats', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const far = rectangle(engine, page, [3e38, 0, 10, 10]);
  const near = rectangle(engine, page, [10, 40, 10, 10]);
  const group = engine.group([far, near]);
  engine.update();
  // [setter, key, value]: read back before and after an update.
  for (const [set, key, value] of [['setPositionX', 'position/x', 5], ['setFloat', 'position/y', -7.5],
    ['setPositionY', 'position/y', 1e6]]) {
    if (set === 'setFloat') engine.setFloat(group, key, value);
    else engine[set](group, value);
    assert.equal(engine.getFloat(group, key), value, `${key} right after ${set}`);
    engine.update();
    assert.equal(engine.getFloat(group, key), value, `${key} after an update`);
  }
  const before = [engine.getPositionX(far), engine.getPositionX(near)];
  // Moving the group by 1e38 would take the far member past the largest
  // float: it would stay, its neighbour would move.
  assert.throws(() => engine.setPositionX(group, engine.getPositionX(group) + 1e38),
    (error) => error instanceof Error &&
      /of position\/x is out of range: it must be one that keeps every member of the group within the float range/.test(error.message));
  engine.update();
  assert.deepEqual([engine.getPositionX(far), engine.getPositionX(near)], before, 'a refused move moves no member');
});

test('a group resize or scale that would take a member beyond the floats is refused and changes nothing', async (t) => {
  // A member near the most negative float, turned inside a turned group,
  // leaves the outer group's frame small (seeds 107 and 131): scaling that
  // group by a factor its sizes allow once took the member's place to an
  // infinity, which no save wrote.
  const FLOAT_MAX = 3.4028234663852886e38;
  // [what, the call on the group, the message].
  const calls = [
    ['a smaller width', (engine, group) => engine.setWidth(group, 5), /^The value 5 of width is out of range: it must be one that keeps the place and size of every member of the group within the float range/],
    ['a smaller height', (engine, group) => engine.setHeight(group, 10), /^The value 10 of height is out of range: it must be one that keeps/],
    ['a width by its key', (engine, group) => engine.setFloat(group, 'width', 1e-3), /of width is out of range: it must be one that keeps/],
    ['a scale about the corner', (engine, group) => engine.scale(group, 0.25, 0, 0), /^The value 0.25 of the scale factor is out of range: it must be one that keeps the place and size of the block and of every block inside it within the float range/],
  ];
  const places = (engine, blocks) => blocks.map((b) => [engine.getPositionX(b), engine.getPositionY(b), engine.getWidth(b), engine.getHeight(b)]);
  for (const [what, call, message] of calls) {
    const engine = cpuEngine(t);
    const { scene, page } = sceneWithPage(engine);
    const far = rectangle(engine, page, [-FLOAT_MAX, 0, 100, 100]);
    engine.setRotation(far, 1);
    const inner = engine.group([far]);
    engine.setRotation(inner, 1);
    const near = rectangle(engine, page, [10, 40, 10, 10]);
    const group = engine.group([inner, near]);
    engine.update();
    const before = places(engine, [far, inner, near, group]);
    assert.throws(() => call(engine, group), (error) => error instanceof Error && message.test(error.message), what);
    engine.update();
    assert.deepEqual(places(engine, [far, inner, near, group]), before, `${what}: a refused resize changes nothing`);
    await assert.doesNotReject(engine.saveSceneToString(scene), what);
  }
});

test('a scene without a page format saves the page dimensions its load gives, the same save after save', async (t) => {
  // The scene once saved the dimensions it held (1 x 1 for a built
  // scene), while a load took its last page's in the order the document
  // listed the blocks, which each save reversed: the dimensions went from
  // the last page to the first and back with every save and load.
  const dimensionsOf = (text) => JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'))
    .designElements.find((element) => element.id === '//velmar.qor/scene').pageDimensions;
  // [the scene's layout, the pages' sizes].
  for (const [layout, sizes] of [['Free', [[100, 200], [300, 400], [500, 600]]], ['VerticalStack', [[40, 50], [60, 70]]]]) {
    let engine = cpuEngine(t);
    let scene = engine.createScene(layout);
    const holder = layout === 'Free' ? scene : engine.findByType('stack')[0];
    for (const [width, height] of sizes) {
      const page = engine.create('page');
      engine.setWidth(page, width);
      engine.setHeight(page, height);
      engine.appendChild(holder, page);
    }
    engine.update();
    const [lastWidth, lastHeight] = sizes[sizes.length - 1];
    let text = await engine.saveSceneToString(scene);
    for (let round = 0; round < 3; ++round) {
      assert.deepEqual([dimensionsOf(text).width, dimensionsOf(text).height], [lastWidth, lastHeight], `${layout}, save ${round}`);
      engine = cpuEngine(t);
      scene = await engine.loadSceneFromString(text);
      engine.update();
      assert.deepEqual([engine.getFloat(scene, 'scene/pageDimensions/width'), engine.getFloat(scene, 'scene/pageDimensions/height')],
        [lastWidth, lastHeight], `${layout}, load ${round}`);
      text = await engine.saveSceneToString(scene);
    }
  }
});

test('a text decoration with a line or style name it does not know is refused and changes nothing', (t) => {
  // Such names were dropped: 'Blink' took the lines away, 'Zigzag' made
  // the style Solid, and the call went through.
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.replaceText(text, 'Hello world');
  engine.setTextDecoration(text, { lines: ['Overline'], style: 'Dashed' });
  const before = engine.getTextDecorations(text);
  // [the decoration, the message].
  const lines = "Invalid enum value, expected one of: ['None', 'Underline', 'Strikethrough', 'Overline']\n";
  const styles = "Invalid enum value, expected one of: ['Solid', 'Double', 'Dotted', 'Dashed', 'Wavy']\n";
  const rows = [
    [{ lines: ['Blink'] }, lines],
    [{ lines: ['Underline', 'underline'] }, lines],
    [{ lines: ['Underline'], style: 'Zigzag' }, styles],
    [{ style: '' }, styles],
  ];
  for (const [decoration, message] of rows) {
    assert.throws(() => engine.setTextDecoration(text, decoration, 0, 5), (error) => error.message === message,
      JSON.stringify(decoration));
    assert.deepEqual(engine.getTextDecorations(text), before, `${JSON.stringify(decoration)} changed the text`);
  }
  // Every name it knows is taken.
  for (const style of ['Solid', 'Double', 'Dotted', 'Dashed', 'Wavy']) {
    engine.setTextDecoration(text, { lines: ['Underline', 'Strikethrough', 'Overline'], style }, 0, 5);
    assert.deepEqual(engine.getTextDecorations(text, 0, 5).map((d) => [d.lines, d.style]), [[['Underline', 'Strikethrough', 'Overline'], style]]);
  }
  engine.setTextDecoration(text, { lines: ['None'] }, 0, 5);
  assert.deepEqual(engine.getTextDecorations(text, 0, 5).map((d) => d.lines), [['None']]);
});

test('a font weight by a name it does not know is refused before the font is looked for', (t) => {
  // 'Bold' (the names are in lower camel case) warned and set "normal",
  // whose refusal spoke only of a font it did not find.
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.replaceText(text, 'Hello');
  const weights = engine.getTextFontWeights(text);
  const choices = 'Invalid enum value, expected one of: ' +
    "['thin', 'extraLight', 'light', 'Light', 'normal', 'medium', 'semiBold', 'bold', 'extraBold', 'heavy']\n";
  for (const name of ['Bold', 'BOLD', '']) {
    assert.equal(attemptCall(() => engine.setTextFontWeight(text, name)), choices, name);
    assert.deepEqual(engine.getTextFontWeights(text), weights, name);
  }
});

// The message a call throws, or null where it returns.
function attemptCall(call) {
  try {
    call();
    return null;
  } catch (error) {
    return String(error.message);
  }
}

test('a text measured at its narrowest reads the width a load gives after its camera changes', async (t) => {
  // A text is measured at least 5 device pixels wide on its camera: a new
  // pixel ratio or zoom once left the text at the width of the camera
  // before, while a load of the scene measured it anew (seed 137, a text
  // of a negative width, read 32 where a load read 584).
  // [the text's width, the camera's key, its value].
  const rows = [[-50, 'camera/pixelRatio', 116.79545752897853], [-3.4028234663852886e38, 'camera/pixelRatio', 10],
    [0, 'camera/zoomLevel', 0.01], [-1, 'camera/pixelRatio', 0.5]];
  for (const [width, key, value] of rows) {
    const engine = cpuEngine(t);
    const { scene, page } = sceneWithPage(engine);
    const text = engine.create('text');
    engine.appendChild(page, text);
    engine.replaceText(text, 'Ω');
    engine.setHeightMode(text, 'Auto');
    engine.setWidth(text, width);
    engine.update();
    const camera = engine.findByType('camera')[0];
    engine.setFloat(camera, key, value);
    engine.update();
    const live = [engine.getGlobalBoundingBoxWidth(text), engine.getLastFrameWidth(text)];
    const other = cpuEngine(t);
    await other.loadSceneFromString(await engine.saveSceneToString(scene));
    other.update();
    const loaded = other.findByType('text')[0];
    const what = `width ${width}, ${key} ${value}`;
    assert.equal(other.getFloat(other.findByType('camera')[0], key), Math.fround(value), what);
    assert.deepEqual(live, [other.getGlobalBoundingBoxWidth(loaded), other.getLastFrameWidth(loaded)], what);
  }
});

test('text indices that name no index are refused, never wrapped to another one', (t) => {
  const engine = cpuEngine(t);
  const { page } = sceneWithPage(engine);
  const text = engine.create('text');
  engine.appendChild(page, text);
  engine.replaceText(text, 'Hello world');
  const calls = [
    ['setTextFontSize', (from, to) => engine.setTextFontSize(text, 20, from, to)],
    ['setTextColor', (from, to) => engine.setTextColor(text, { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 } }, from, to)],
    ['setTextCase', (from, to) => engine.setTextCase(text, 'Uppercase', from, to)],
    ['setTextDecoration', (from, to) => engine.setTextDecoration(text, { lines: ['Underline'] }, from, to)],
    ['replaceText', (from, to) => engine.replaceText(text, 'X', from, to)],
    ['removeText', (from, to) => engine.removeText(text, from, to)],
    ['getTextFontSizes', (from, to) => engine.getTextFontSizes(text, from, to)],
    ['getTextParagraphIndices', (from, to) => engine.getTextParagraphIndices(text, from, to)],
    ['setTextHorizontalAlignment', (paragraph) => engine.setTextHorizontalAlignment(text, 'Center', paragraph)],
  ];
  // [from, to, the message's start]: 2^32 + 2 once named index 2, NaN
  // index 0, -3 the open end.
  const refused = [
    [2 ** 32 + 2, 5, /^The value 4294967298 of text index is out of range: it must be an integer from -1 to 2147483647/],
    [0, 2 ** 32 + 5, /^The value 4294967301 of text index is out of range/],
    [NaN, 3, /^The value nan of text index is out of range/],
    [1, Infinity, /^The value inf of text index is out of range/],
    [0, 2.9, /^The value 2.9 of text index is out of range: it must be an integer from -1 to 2147483647/],
    [-3, 2, /^The value -3 of text index is out of range/],
    [-(2 ** 32) + 1, 2, /^The value -4294967295 of text index is out of range/],
  ];
  for (const [name, call] of calls) {
    for (const [from, to, message] of refused) {
      // A paragraph's method takes one index.
      if (call.length === 1 && Number.isInteger(from) && from >= -1 && from < 2 ** 31) continue;
      const document = engine.getString(text, 'text/text');
      const sizes = engine.getTextFontSizes(text);
      assert.throws(() => call(from, to), (error) => error instanceof Error && message.test(error.message),
        `${name}(${from}, ${to})`);
      assert.equal(engine.getString(text, 'text/text'), document, `${name}(${from}, ${to}) changed the text`);
      assert.deepEqual(engine.getTextFontSizes(text), sizes, `${name}(${from}, ${to}) changed the sizes`);
    }
  }
  // Whole numbers from -1 up are indices as before.
  engine.setTextFontSize(text, 30, 0, 2);
  engine.setTextFontSize(text, 40, -1, -1);
  engine.setTextFontSize(text, 50, 3, -1);
  assert.deepEqual(engine.getTextFontSizes(text, 0, 2), [40]);
  assert.deepEqual(engine.getTextFontSizes(text, 3), [50]);
  assert.deepEqual(engine.getTextFontSizes(text, 0, 4), [40, 50]);
});

test('a copy of a block named at the budget of names keeps to it, so that the scene saved with it loads again', async (t) => {
  const engine = cpuEngine(t);
  engine.setSettingInt('text/maxNameLength', 12);
  const { scene, page } = sceneWithPage(engine);
  // [name, the copy's name]: the end of the name gives way to the suffix,
  // by whole characters.
  for (const [name, copyName] of [['n'.repeat(12), 'nnnnnnnn (2)'], ['éééééé', 'éééé (2)'], ['short', 'short (2)']]) {
    const graphic = engine.create('graphic');
    engine.appendChild(page, graphic);
    engine.setName(graphic, name);
    const copy = engine.duplicate(graphic);
    assert.equal(engine.getName(copy), copyName, name);
  }
  const other = cpuEngine(t);
  other.setSettingInt('text/maxNameLength', 12);
  await assert.doesNotReject(other.loadSceneFromString(await engine.saveSceneToString(scene)));
});

// Runs `script` (with `createEngine` from the module) in a process of its
// own and gives its status and lines of output.
function runScript(script) {
  const modulePath = require.resolve('../../../index.js');
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['-e', `const { createEngine } = require(${JSON.stringify(modulePath)});\n${script}`],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (data) => { stdout += data; });
    child.stderr.on('data', (data) => { stderr = (stderr + data).slice(-2000); });
    const timer = setTimeout(() => child.kill('SIGKILL'), 60000);
    child.on('exit', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, signal, lines: stdout.trim().split('\n'), stderr });
    });
  });
}

test('a value of -0 where a block held 0 is a change that undo and redo take back and bring again', async () => {
  // [what, the call on a graphic with a stroke, a shadow and a colour fill].
  // Such a change in a stroke, a shadow or a colour once went unseen by the
  // history, which then kept the block as it stood (and the test build
  // ended the process on finding the block unlike its step). The rows run
  // one after the other in one process, each in an engine of its own, and
  // each prints its outcome: a row that ends the process leaves the ones
  // after it without one.
  const rows = [
    ['a dash offset', 'engine.setFloat(g, "stroke/dashOffset", -0)'],
    ['a stroke colour', 'engine.setColor(g, "stroke/color", { colorSpace: 0, components: { x: -0, y: 0, z: 0, w: 1 } })'],
    ['a shadow colour', 'engine.setColor(g, "dropShadow/color", { colorSpace: 0, components: { x: 0, y: -0, z: 0, w: 1 } })'],
    ['a shadow offset', 'engine.setFloat(g, "dropShadow/offset/x", -0)'],
    ['a fill colour', 'engine.setColor(engine.getFill(g), "fill/color/value", { colorSpace: 0, components: { x: -0, y: 0, z: 0, w: 1 } })'],
  ];
  const { status, signal, lines, stderr } = await runScript(`
    const changes = [${rows.map(([, change]) => `(engine, g) => { ${change}; }`).join(', ')}];
    // The document with its lists of sets in one order.
    const save = async (engine) => {
      const text = await engine.saveSceneToString(engine.findByType('scene')[0]);
      const document = JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
      document.designElements.sort((a, b) => a.entity - b.entity);
      document.hierarchy.children.sort((a, b) => a.key - b.key);
      return JSON.stringify(document);
    };
    const run = async (change) => {
      const engine = createEngine('', 'cpu');
      const scene = engine.createScene();
      const page = engine.create('page');
      engine.appendChild(scene, page);
      const g = engine.create('graphic');
      engine.setShape(g, engine.createShape('rect'));
      engine.setFill(g, engine.createFill('color'));
      engine.setColor(engine.getFill(g), 'fill/color/value', { colorSpace: 0, components: { x: 0, y: 0, z: 0, w: 1 } });
      engine.setColor(g, 'stroke/color', { colorSpace: 0, components: { x: 0, y: 0, z: 0, w: 1 } });
      engine.setColor(g, 'dropShadow/color', { colorSpace: 0, components: { x: 0, y: 0, z: 0, w: 1 } });
      engine.setFloat(g, 'dropShadow/offset/x', 0);
      engine.appendChild(page, g);
      const other = engine.create('graphic');
      engine.appendChild(page, other);
      engine.update(); engine.addUndoStep(); engine.update();
      const before = await save(engine);
      change(engine, g);
      engine.setPositionX(other, 50);
      engine.addUndoStep(); engine.update();
      const after = await save(engine);
      engine.undo(); engine.update();
      const undone = await save(engine);
      engine.redo(); engine.update();
      const redone = await save(engine);
      engine.dispose();
      console.log(JSON.stringify({ changed: before !== after, undone: undone === before, redone: redone === after }));
    };
    (async () => {
      for (const change of changes) await run(change);
    })();`);
  for (const [i, [what]] of rows.entries()) {
    assert.ok(i < lines.length && lines[i] !== '', `${what}: no outcome (status ${status}, signal ${signal})\n${stderr.slice(0, 600)}`);
    assert.deepEqual(JSON.parse(lines[i]), { changed: true, undone: true, redone: true }, what);
  }
  assert.equal(status, 0, `status ${status}, signal ${signal}\n${stderr.slice(0, 600)}`);
});
