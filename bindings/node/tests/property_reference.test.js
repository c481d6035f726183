// The table of property keys in docs/api.md (scripts/property_reference.js)
// is the running module's: made again from the module it is the same, every
// key a new block lists is in it once, and the rows say of the keys what
// the module answers when they are used.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { mod } = require('./support.js');
const properties = require('../../../scripts/property_reference.js');

const root = path.join(__dirname, '..', '..', '..');
const committed = fs.readFileSync(properties.output, 'utf8');

// The committed table's rows by key: { kind, access, types, defaults, values }.
function committedRows() {
  const rows = new Map();
  for (const line of committed.split('\n').slice(2)) {
    if (!line) continue;
    const cells = line.slice(2, -2).split(/ (?<!\\)\| /).map((c) => c.replace(/\\\|/g, '|'));
    const [key, kind, access, types, defaults, values] = cells;
    rows.set(key.slice(1, -1), { kind, access, types, defaults, values });
  }
  return rows;
}

test('the committed table is the one the running module gives, and docs/api.md holds it', () => {
  const made = properties.markdown(properties.catalogue(mod));
  assert.equal(committed, made,
    'bindings/node/api_reference/property_keys.md is stale: ./scripts/run.sh writes it anew (or node scripts/property_reference.js against this build, then node scripts/api_reference.js)');
  const api = fs.readFileSync(path.join(root, 'docs', 'api.md'), 'utf8');
  assert.ok(api.includes(committed.trimEnd()), 'docs/api.md holds the table (node scripts/api_reference.js)');
});

test('the keys a user writes by hand are in the table as the module types them', (t) => {
  const rows = committedRows();
  const expected = [
    ['fill/image/imageFileURI', 'String', 'read/write', 'fill/image', '""'],
    ['fill/video/fileURI', 'String', 'read/write', 'fill/video', '""'],
    ['audio/fileURI', 'String', 'read/write', 'audio', '""'],
    ['fill/color/value', 'Color', 'read/write', 'fill/color', 'rgba(0, 0, 0, 1)'],
    ['blur/uniform/intensity', 'Float', 'read/write', 'blur/uniform', '0.5'],
    ['caption/text', 'String', 'read/write', 'caption', '""'],
    ['contentFill/mode', 'Enum', 'read/write', undefined, '"Cover"'],
    ['text/hasClippedLines', 'Bool', 'read', 'text', 'false'],
    ['flip/horizontal', 'Bool', 'write', undefined, ''],
  ];
  for (const [key, kind, access, types, defaults] of expected) {
    const row = rows.get(key);
    assert.ok(row, `${key} is in the table`);
    assert.equal(row.kind, kind, key);
    assert.equal(row.access, access, key);
    if (types) assert.equal(row.types, types, key);
    assert.equal(row.defaults, defaults, key);
  }
  assert.equal(rows.get('contentFill/mode').values, '"Crop", "Cover", "Contain"');

  // Every key a block of the table's types lists is a row.
  const engine = mod.createEngine('', 'cpu');
  t.after(() => engine.dispose());
  for (const block of [engine.create('graphic'), engine.createFill('image'), engine.createEffect('lut_filter'),
    engine.create('caption'), engine.createBlur('uniform'), engine.createAnimation('ken_burns')]) {
    for (const key of engine.findAllProperties(block)) assert.ok(rows.has(key), `${key} of ${engine.getType(block)}`);
  }
});

test('each plain row reads its default on a new block and takes it back where it is writable', (t) => {
  const engine = mod.createEngine('', 'cpu');
  t.after(() => engine.dispose());
  const create = { fill: 'createFill', shape: 'createShape', effect: 'createEffect', blur: 'createBlur', animation: 'createAnimation' };
  const blockOf = (type) => {
    const [family, ...rest] = type.split('/');
    return create[family] && rest.length ? engine[create[family]](rest.join('/')) : engine.create(type);
  };
  const accessors = { Bool: 'Bool', Float: 'Float', Double: 'Double', String: 'String', Enum: 'Enum', Int: 'Int' };
  const refusedWrites = new Set(['text/fontFileUri', 'caption/fontFileUri']);
  let checked = 0;
  for (const [key, row] of committedRows()) {
    const accessor = accessors[row.kind];
    // Rows of one block type and one plain default.
    if (!accessor || !/^[a-z_A-Z/]+$/.test(row.types) || ['scene', 'camera', 'stack'].includes(row.types) ||
      row.defaults.includes(';') || row.defaults === '' || row.defaults.startsWith('reading fails')) continue;
    const block = blockOf(row.types);
    const value = engine[`get${accessor}`](block, key);
    const text = row.kind === 'String' ? JSON.stringify(value) : row.kind === 'Enum' ? `"${value}"` : String(value);
    if (row.kind === 'Float') assert.ok(Math.abs(value - Number(row.defaults)) <= 1e-6 * Math.max(1, Math.abs(value)), key);
    else assert.equal(text, row.defaults, key);
    if (refusedWrites.has(key)) {
      // Listed as writable, but a font file is set through setFont, which also
      // sets the typeface.
      assert.throws(() => engine[`set${accessor}`](block, key, value), /Use the setFont API instead/, key);
    } else if (row.access === 'read/write') {
      engine[`set${accessor}`](block, key, value);
    }
    checked++;
  }
  assert.ok(checked > 150, `${checked} rows checked`);
});
