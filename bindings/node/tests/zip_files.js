// ZIP archives for the module's tests: the entries of an archive read from
// its central directory, and small stored archives written from entries.
'use strict';
const zlib = require('node:zlib');
const assert = require('node:assert/strict');
const { crc32 } = require('./image_files.js');

// [{ name, method, data }] in central directory order.
function readZipEntries(bytes) {
  const data = Buffer.from(bytes);
  let end = data.length - 22;
  while (end >= 0 && data.readUInt32LE(end) !== 0x06054b50) end -= 1;
  assert.ok(end >= 0, 'no end of central directory');
  const count = data.readUInt16LE(end + 10);
  let at = data.readUInt32LE(end + 16);
  const entries = [];
  for (let i = 0; i < count; i += 1) {
    assert.equal(data.readUInt32LE(at), 0x02014b50, 'central directory record');
    const method = data.readUInt16LE(at + 10);
    const compressed = data.readUInt32LE(at + 20);
    const nameLength = data.readUInt16LE(at + 28);
    const extra = data.readUInt16LE(at + 30);
    const comment = data.readUInt16LE(at + 32);
    const local = data.readUInt32LE(at + 42);
    const name = data.toString('utf8', at + 46, at + 46 + nameLength);
    const start = local + 30 + data.readUInt16LE(local + 26) + data.readUInt16LE(local + 28);
    const stored = data.subarray(start, start + compressed);
    entries.push({ name, method, data: method === 8 ? zlib.inflateRawSync(stored) : Buffer.from(stored) });
    at += 46 + nameLength + extra + comment;
  }
  return entries;
}

// An archive of [{ name, data }], stored (or deflated where an entry says
// `deflated: true`). An entry may also carry
// `descriptor` (a data descriptor after its data, the local header's CRC-32
// and sizes at zero, the flag in both headers; its fields may be given:
// { crc, size }) and `local` (what its local header says instead: { name,
// crc, size, flags }).
function storedZip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data, descriptor, deflated, local = {} } of entries) {
    const plain = Buffer.from(data);
    const crc = crc32(plain);
    const bytes = deflated ? zlib.deflateRawSync(plain, { level: 9 }) : plain;
    const nameBytes = Buffer.from(name, 'utf8');
    const localName = Buffer.from(local.name ?? name, 'utf8');
    const flags = descriptor ? 8 : 0;
    const header = Buffer.alloc(30);
    header.writeUInt32LE(0x04034b50, 0);
    header.writeUInt16LE(20, 4);
    header.writeUInt16LE(local.flags ?? flags, 6);
    header.writeUInt16LE(deflated ? 8 : 0, 8);
    header.writeUInt32LE(local.crc ?? (descriptor ? 0 : crc), 14);
    header.writeUInt32LE(local.size ?? (descriptor ? 0 : bytes.length), 18);
    header.writeUInt32LE(local.size ?? (descriptor ? 0 : plain.length), 22);
    header.writeUInt16LE(localName.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(flags, 8);
    central.writeUInt16LE(deflated ? 8 : 0, 10);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(bytes.length, 20);
    central.writeUInt32LE(plain.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(header, localName, bytes);
    offset += 30 + localName.length + bytes.length;
    if (descriptor) {
      const fields = Buffer.alloc(16);
      fields.writeUInt32LE(0x08074b50, 0);
      fields.writeUInt32LE(descriptor.crc ?? crc, 4);
      fields.writeUInt32LE(bytes.length, 8);
      fields.writeUInt32LE(descriptor.size ?? plain.length, 12);
      locals.push(fields);
      offset += fields.length;
    }
    centrals.push(central, nameBytes);
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

module.exports = { readZipEntries, storedZip };
