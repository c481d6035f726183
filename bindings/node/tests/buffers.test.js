// In-memory buffers: "buffer://<id>" URIs whose bytes JavaScript writes and
// reads, and that the engine loads like any resource.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');
const { pageWithGraphic, throwsEngineError, refusedNumber, UNSIGNED } = require('./blocks_support.js');
const { decodePng, encodePng, assertPixel } = require('./image_files.js');

test('buffers grow on writes, read within their bounds and name only plain decimal ids', (t) => {
  const engine = cpuEngine(t);
  const uri = engine.createBuffer();
  const other = engine.createBuffer();
  assert.match(uri, /^buffer:\/\/[1-9][0-9]*$/);
  assert.notEqual(uri, other);
  throwsEngineError(() => engine.getBufferData(uri, 0, 0), 'Offset 0 is out of range [0, 0].');
  engine.setBufferData(uri, 8, new Uint8Array([1, 2]));
  assert.equal(engine.getBufferLength(uri), 10);
  assert.deepEqual([...engine.getBufferData(uri, 0, 10)], [0, 0, 0, 0, 0, 0, 0, 0, 1, 2]);
  throwsEngineError(() => engine.getBufferData(uri, 1, 4294967295),
    'Length 4294967295 at offset 1 is out of range [0, 10].');
  throwsEngineError(() => engine.getBufferLength('buffer://0'), 'Invalid buffer URI: buffer://0');
  throwsEngineError(() => engine.getBufferLength(`${uri}abc`), `Invalid buffer URI: ${uri}abc`);
  // A write ending past 4 GiB is refused before anything is allocated.
  throwsEngineError(() => engine.setBufferData(other, 4294967295, new Uint8Array([1])),
    'Length 1 at offset 4294967295 is out of range [0, 4294967295].');
  assert.equal(engine.getBufferLength(other), 0);

  // The bytes of a view, of any element type, and of an ArrayBuffer.
  const backing = new ArrayBuffer(8);
  new Uint8Array(backing).set([9, 8, 7, 6, 5, 4, 3, 2]);
  engine.setBufferData(other, 0, new Uint8Array(backing, 2, 4));
  assert.deepEqual([...engine.getBufferData(other, 0, 4)], [7, 6, 5, 4]);
  engine.setBufferData(other, 0, backing);
  assert.equal(engine.getBufferLength(other), 8);
  engine.setBufferData(other, 8, new Uint16Array([0x0201]));
  assert.deepEqual([...engine.getBufferData(other, 8, 2)], [1, 2]);
  assert.throws(() => engine.setBufferData(other, 0, new DataView(backing)),
    { name: 'TypeError', message: 'Buffer data must be Uint8Array or ArrayBuffer' });
  assert.throws(() => engine.setBufferData(other, 0), { name: 'TypeError', message: 'Buffer URI, offset, and data expected' });
  assert.throws(() => engine.getBufferLength(7), { name: 'TypeError', message: 'Buffer URI expected' });

  // Read copies do not follow later changes.
  const copy = engine.getBufferData(other, 0, 2);
  engine.setBufferLength(other, 0);
  assert.deepEqual([...copy], [9, 8]);
  engine.destroyBuffer(other);
  engine.destroyBuffer(other);
});

test('restored buffers take ArrayBuffer data and their ids are never handed out again', (t) => {
  const engine = cpuEngine(t);
  const a = engine.createBuffer();
  engine.setBufferData(a, 0, new Uint8Array([1, 2, 3]));
  const saved = engine.cloneBuffers();
  assert.deepEqual(saved.map((entry) => entry.uri), [a]);
  assert.deepEqual([...saved[0].data], [1, 2, 3]);

  const id = Number(a.slice('buffer://'.length));
  const high = `buffer://${id + 50}`;
  const bytes = new Uint8Array([4, 5, 6, 7]).buffer;
  engine.restoreBuffers([{ uri: high, data: bytes }, ...saved]);
  assert.deepEqual([...engine.getBufferData(high, 0, 4)], [4, 5, 6, 7]);
  assert.deepEqual([...engine.getBufferData(a, 0, 3)], [1, 2, 3]);
  const created = engine.createBuffer();
  assert.equal(Number(created.slice('buffer://'.length)), id + 51);
  assert.equal(engine.getBufferLength(high), 4);
  assert.throws(() => engine.restoreBuffers({}), { name: 'TypeError', message: 'Buffer data array expected' });
  for (const entry of [7, null, { uri: 5, data: bytes }, { data: bytes }]) {
    assert.throws(() => engine.restoreBuffers([entry]), { name: 'TypeError' }, JSON.stringify(entry));
  }
  throwsEngineError(() => engine.restoreBuffers([{ uri: 'buffer://x', data: new Uint8Array(1) }]),
    'Invalid buffer URI: buffer://x');
  assert.equal(engine.getBufferLength(high), 4);
});

test('an image fill on a buffer URI exports its pixels, and a rewrite shows at once', async (t) => {
  const engine = cpuEngine(t);
  const uri = engine.createBuffer();
  engine.setBufferData(uri, 0, encodePng(4, 2, (x) => (x < 2 ? [255, 0, 0, 255] : [0, 0, 255, 255])));
  const fill = engine.createFill('image');
  engine.setString(fill, 'fill/image/imageFileURI', uri);
  const { graphic } = pageWithGraphic(engine, [100, 50], 'rect', [40, 10, 40, 20], fill);
  const image = decodePng(await engine.exportToBuffer(graphic, 'image/png'));
  assertPixel(image.at(5, 10), [255, 0, 0, 255], 2, 'left half');
  assertPixel(image.at(35, 10), [0, 0, 255, 255], 2, 'right half');

  engine.setBufferData(uri, 0, encodePng(4, 2, () => [0, 255, 0, 255]));
  const green = decodePng(await engine.exportToBuffer(graphic, 'image/png'));
  assertPixel(green.at(5, 10), [0, 255, 0, 255], 2, 'rewritten buffer');
});

test('buffers grow only up to the setting "buffers/maxSize", lengths whole numbers of 32 bits', (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.getSettingInt('buffers/maxSize'), 1 << 30);
  const uri = engine.createBuffer();
  const refused = (length) =>
    `Buffer length ${length} is above the limit of ${1 << 30} set by "buffers/maxSize".`;
  // [length passed, the refusal or null where it is taken]
  const cases = [
    [2 ** 40, refusedNumber(2 ** 40, 'length', UNSIGNED)],
    [2 ** 32 + 1, refusedNumber(2 ** 32 + 1, 'length', UNSIGNED)],
    [NaN, refusedNumber(NaN, 'length', UNSIGNED)],
    [7.9, refusedNumber(7.9, 'length', UNSIGNED)],
    [-1, refusedNumber(-1, 'length', UNSIGNED)],
    [7, null],
    [3 * 2 ** 30, refused(3 * 2 ** 30)],
    [2 ** 30 + 1, refused(2 ** 30 + 1)],
  ];
  for (const [passed, refusal] of cases) {
    engine.setBufferLength(uri, 3);
    if (refusal) {
      throwsEngineError(() => engine.setBufferLength(uri, passed), refusal, `length ${passed}`);
      assert.equal(engine.getBufferLength(uri), 3, `length ${passed}`);
    } else {
      engine.setBufferLength(uri, passed);
      assert.equal(engine.getBufferLength(uri), passed, `length ${passed}`);
    }
  }
  // A write whose end passes the limit is refused before anything is
  // allocated; a buffer shrinks and takes writes inside it whatever the limit.
  engine.setBufferData(uri, 0, new Uint8Array([1, 2, 3, 4]));
  throwsEngineError(() => engine.setBufferData(uri, 2 ** 30, new Uint8Array([1])), refused(2 ** 30 + 1));
  assert.equal(engine.getBufferLength(uri), 4);
  engine.setSettingInt('buffers/maxSize', 2);
  engine.setBufferData(uri, 1, new Uint8Array([9]));
  throwsEngineError(() => engine.setBufferLength(uri, 5),
    'Buffer length 5 is above the limit of 2 set by "buffers/maxSize".');
  engine.setBufferLength(uri, 1);
  assert.deepEqual([...engine.getBufferData(uri, 0, 1)], [1]);
  // 0 or less sets no limit of its own.
  engine.setSettingInt('buffers/maxSize', 0);
  engine.setBufferData(uri, 0, new Uint8Array(64));
  assert.equal(engine.getBufferLength(uri), 64);
});

// Seeded bytes that a test can make again to compare with.
function seededBytes(length, seed) {
  const bytes = Buffer.allocUnsafeSlow(length);
  let s = seed >>> 0;
  for (let i = 0; i < length; i += 4) {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    bytes.writeUInt32LE(s, i);
  }
  return bytes;
}

test('an upload is the engine\'s own once setBufferData returns: the caller may change or let go of its bytes', async (t) => {
  const engine = cpuEngine(t);
  const length = 24 << 20;
  const uri = engine.createBuffer();
  // A view into the middle of its ArrayBuffer, written in two parts, the
  // second appended past the end.
  let upload = seededBytes(length + 8, 7).subarray(8);
  engine.setBufferData(uri, 0, upload.subarray(0, 16 << 20));
  engine.setBufferData(uri, 16 << 20, upload.subarray(16 << 20));
  upload.fill(0xaa);
  // Detached: its memory goes back to the allocator at once.
  structuredClone(upload.buffer, { transfer: [upload.buffer] });
  assert.equal(upload.length, 0);
  upload = null;
  // Memory of the same size taken and written by JavaScript meanwhile.
  const other = Buffer.alloc(length + 8, 0x55);
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(engine.getBufferLength(uri), length);
  const expected = seededBytes(length + 8, 7).subarray(8);
  assert.equal(Buffer.compare(Buffer.from(engine.getBufferData(uri, 0, length)), expected), 0);
  assert.equal(other[length], 0x55);
});
