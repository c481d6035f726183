/*
 * Reads the structure of a ZIP archive in resumable steps, from the end record back to the
 * directory and then forward through the entries. The steps go through ensureRange, which checks a
 * range against the archive and asks the provider for bytes that have not arrived; readExact and
 * readIntoBuffer add the copying. A step that answers NeedMoreData has published no results, so
 * the caller runs it again from its start; the locating, directory and local header steps each set
 * a flag once done. The directory's position and size, the entries and the shared readBuffer carry
 * state between steps.
 */
#include "engine/archives/zip_stream_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <span>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/archives/archive_data_provider.h"
#include "engine/archives/zip_bytes.h"
#include "engine/archives/zip_local_header.h"

namespace qor::scene::archival {

namespace {

using namespace zipbytes;

constexpr std::uint64_t kEndRecordSize = 22;
// The end record with the longest comment.
constexpr std::uint64_t kLongestTail = kEndRecordSize + 0xFFFF;
constexpr std::uint64_t kZip64EndRecordSize = 56;
constexpr std::uint64_t kZip64LocatorSize = 20;

// Stops at the largest 64-bit value instead of wrapping to a small one that could pass a bounds
// check: 2^64 - 4 plus 12 would wrap to 8, while here it stays at the maximum.
std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Whether [offset, offset + length) lies within `size` bytes.
bool fitsWithin(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  // The first test keeps size - offset from wrapping, so the order matters. With a size of 100,
  // offset 90 takes a length of 10 but not 11, and offset 100 takes only a length of 0.
  return offset <= size && length <= size - offset;
}

}  // namespace

ZipReadStatus ZipStreamReader::fail(std::string message) {
  errorMessage = std::move(message);
  return ZipReadStatus::Error;
}

ZipReadStatus ZipStreamReader::failBeyond(std::string what, std::uint64_t value, std::uint64_t limit,
                                          std::string_view setting) {
  beyondLimit = archiveLimitError(std::move(what), value, limit, setting);
  return fail(beyondLimit->getMessageText());
}

void ZipStreamReader::forgetRequest() {
  // All ones can't match a real request: ensureRange compares offsets only for a range of at least
  // one byte inside the archive, whose offset is below the archive size.
  requestedOffset = ~std::uint64_t(0);
  requestedLength = 0;
}

ZipReadStatus ZipStreamReader::ensureRange(ArchiveDataProvider& provider, std::uint64_t size, std::uint64_t offset,
                                           std::uint64_t length, std::uint64_t prefetch) {
  if (offset > size) return fail(fmt::format("Archive offset {} exceeds archive size {}", offset, size));
  if (length > size - offset) {
    return fail(fmt::format("Requested range [{}, {}) exceeds archive size {}", offset, saturatingSum(offset, length),
                            size));
  }
  // Only `length` has to be there, not the prefetch, so a step goes on as soon as its own bytes
  // have arrived. An empty range is Ok without asking the provider.
  if (length == 0 || provider.isRangeAvailable(offset, length)) return ZipReadStatus::Ok;
  // The prefetch is cut at the archive's end. With a size of 1000, offset 900, length 50 and
  // prefetch 400, the larger of the two lengths is 400 and the amount becomes 100.
  const std::uint64_t amount = std::min(std::max(length, prefetch), size - offset);
  // A caller polling for the same range comes through here each time; the request is sent again
  // only when the offset differs or more bytes are wanted than were asked for.
  if (!(requestedOffset == offset && requestedLength >= amount)) {
    provider.requestRange(offset, amount);
    requestedOffset = offset;
    requestedLength = amount;
  }
  return ZipReadStatus::NeedMoreData;
}

ZipReadStatus ZipStreamReader::readExact(ArchiveDataProvider& provider, std::uint64_t size, std::uint64_t offset,
                                         std::uint64_t length, void* destination, std::uint64_t prefetch) {
  if (const ZipReadStatus status = ensureRange(provider, size, offset, length, prefetch); status != ZipReadStatus::Ok) {
    return status;
  }
  if (length == 0) {
    forgetRequest();
    return ZipReadStatus::Ok;
  }
  auto count = provider.readChunkData(offset, length, destination);
  if (!count.hasValue()) return fail(count.error().getMessage());
  if (*count != length) {
    return fail(fmt::format("Requested {} bytes but received {} bytes while reading archive", length, *count));
  }
  // With the request forgotten, a later wait on this range asks the provider again instead of
  // relying on a request that has already been met.
  forgetRequest();
  return ZipReadStatus::Ok;
}

ZipReadStatus ZipStreamReader::readIntoBuffer(ArchiveDataProvider& provider, std::uint64_t size, std::uint64_t offset,
                                              std::uint64_t length, std::vector<std::uint8_t>& buffer,
                                              std::uint64_t prefetch) {
  // The range is checked before the buffer grows to it.
  if (const ZipReadStatus status = ensureRange(provider, size, offset, length, prefetch); status != ZipReadStatus::Ok) {
    return status;
  }
  // The vector never shrinks, so bytes of an earlier, longer read can follow the new ones. Callers
  // have to keep to their own length and not use buffer.size().
  if (buffer.size() < length) {
    try {
      buffer.resize(length);
    } catch (const std::bad_alloc&) {
      return fail(fmt::format("Not enough memory to read {} bytes of the archive.", length));
    }
  }
  return readExact(provider, size, offset, length, buffer.data(), 0);
}

ZipReadStatus ZipStreamReader::locateEndOfCentralDirectory(ArchiveDataProvider& provider) {
  if (endOfCentralDirectoryFound) return ZipReadStatus::Ok;
  // Also keeps tail at 22 or more, which the search below relies on when it subtracts the record
  // size.
  if (archiveSize < kEndRecordSize) return fail("Archive is too small to be a valid ZIP file.");
  const std::uint64_t tail = std::min(archiveSize, kLongestTail);
  const ZipReadStatus status = readIntoBuffer(provider, archiveSize, archiveSize - tail, tail, readBuffer, tail);
  if (status != ZipReadStatus::Ok) return status;
  const std::uint8_t* bytes = readBuffer.data();
  std::uint64_t found = tail;
  // Searches backwards, since the record sits at the end and its signature could also turn up in
  // entry data before it. The start is one past the last possible position because p-- lowers it
  // before the body runs: a tail of 22 gives p = 1 and tests position 0 alone. The comment length
  // must fit in the bytes that follow, which rejects a chance match that claims more.
  for (std::uint64_t p = tail - kEndRecordSize + 1; p-- > 0;) {
    if (read32(bytes + p) == kEndSignature && read16(bytes + p + 20) <= tail - kEndRecordSize - p) {
      found = p;
      break;
    }
  }
  if (found == tail) return fail("Failed to locate ZIP end of central directory.");
  const std::uint8_t* record = bytes + found;
  if (read16(record + 4) != 0 || read16(record + 6) != 0) return fail("Multi-disk ZIP archives are not supported.");
  // The fields are copied out now because the ZIP64 step reads into readBuffer and overwrites this
  // record.
  const std::uint16_t onDisk = read16(record + 8);
  const std::uint16_t total = read16(record + 10);
  const std::uint32_t directorySize = read32(record + 12);
  const std::uint32_t directoryOffset = read32(record + 16);
  if (onDisk == kMarker16 || total == kMarker16 || directorySize == kMarker32 || directoryOffset == kMarker32) {
    const ZipReadStatus zip64 = readZip64EndOfCentralDirectory(provider, archiveSize - tail + found);
    if (zip64 != ZipReadStatus::Ok) return zip64;
  } else {
    if (onDisk != total) return fail("Central directory entry counts do not match.");
    if (!fitsWithin(directoryOffset, directorySize, archiveSize)) {
      return fail("Central directory extends past end of archive.");
    }
    centralDirectoryOffset = directoryOffset;
    centralDirectorySize = directorySize;
    entryCount = total;
  }
  endOfCentralDirectoryFound = true;
  return ZipReadStatus::Ok;
}

ZipReadStatus ZipStreamReader::readZip64EndOfCentralDirectory(ArchiveDataProvider& provider,
                                                              std::uint64_t endRecordOffset) {
  // The locator lies directly before the end record, so a record nearer than 20 bytes to the start
  // leaves no room for it, and the subtraction below would wrap.
  if (endRecordOffset < kZip64LocatorSize) return fail("Archive is missing the ZIP64 locator preceding the EOCD.");
  std::array<std::uint8_t, kZip64LocatorSize> locator{};
  ZipReadStatus status =
      readExact(provider, archiveSize, endRecordOffset - kZip64LocatorSize, kZip64LocatorSize, locator.data(), 0);
  if (status != ZipReadStatus::Ok) return status;
  if (read32(locator.data()) != kZip64LocatorSignature) return fail("ZIP64 locator signature not found before EOCD.");
  if (read32(locator.data() + 4) != 0 || read32(locator.data() + 16) != 1) {
    return fail("Multi-disk ZIP64 archives are not supported.");
  }
  const std::uint64_t recordOffset = read64(locator.data() + 8);
  if (!fitsWithin(recordOffset, kZip64EndRecordSize, archiveSize)) {
    return fail("ZIP64 EOCD record exceeds archive bounds.");
  }
  std::array<std::uint8_t, kZip64EndRecordSize> record{};
  status = readExact(provider, archiveSize, recordOffset, kZip64EndRecordSize, record.data(), 0);
  if (status != ZipReadStatus::Ok) return status;
  if (read32(record.data()) != kZip64EndSignature) return fail("ZIP64 EOCD signature not found at expected offset.");
  const std::uint64_t declared = read64(record.data() + 4);
  // The declared size leaves out the signature and the size field itself, 4 + 8 bytes. The
  // smallest accepted value is 44, which gives 44 + 12 = 56.
  const std::uint64_t recordLength = saturatingSum(declared, 12);
  if (recordLength < kZip64EndRecordSize) return fail("ZIP64 EOCD record is truncated.");
  if (!fitsWithin(recordOffset, recordLength, archiveSize)) return fail("ZIP64 EOCD record extends past archive size.");
  // Only the fixed part of the record is read again; its extensible data is
  // never used, so a length the archive declares allocates nothing.
  status = readIntoBuffer(provider, archiveSize, recordOffset, kZip64EndRecordSize, readBuffer);
  if (status != ZipReadStatus::Ok) return status;
  const std::uint8_t* bytes = readBuffer.data();
  if (read32(bytes) != kZip64EndSignature) return fail("ZIP64 EOCD signature mismatch after buffering record.");
  if (read32(bytes + 16) != 0 || read32(bytes + 20) != 0) return fail("Multi-disk ZIP64 archives are not supported.");
  if (read64(bytes + 24) != read64(bytes + 32)) return fail("ZIP64 archive reports mismatched entry counts.");
  const std::uint64_t directorySize = read64(bytes + 40);
  const std::uint64_t directoryOffset = read64(bytes + 48);
  if (!fitsWithin(directoryOffset, directorySize, archiveSize)) {
    return fail("ZIP64 central directory exceeds archive bounds.");
  }
  entryCount = read64(bytes + 32);
  centralDirectorySize = directorySize;
  centralDirectoryOffset = directoryOffset;
  return ZipReadStatus::Ok;
}

// Parses one record of the directory held whole in readBuffer and appends it to `entries`. The
// caller makes sure that a full fixed header lies at `position`; recordLength tells it how far to
// move on. Gives Ok or Error, never NeedMoreData.
ZipReadStatus ZipStreamReader::parseCentralRecord(std::uint64_t position, std::uint64_t& recordLength) {
  const std::uint8_t* header = readBuffer.data() + position;
  if (read32(header) != kCentralHeaderSignature) return fail("Unexpected signature while parsing central directory.");
  const std::uint16_t nameLength = read16(header + 28);
  const std::uint16_t extraLength = read16(header + 30);
  const std::uint16_t commentLength = read16(header + 32);
  recordLength = kCentralHeaderSize + nameLength + extraLength + commentLength;
  // Checked before the name and extra field are read, so that neither read leaves the directory.
  // It also keeps the caller's position from passing the directory's end.
  if (recordLength > centralDirectorySize - position) return fail("Central directory entry exceeds buffer.");
  if (nameLength > limits.maxEntryNameLength) {
    return failBeyond("Archive entry name length", nameLength, limits.maxEntryNameLength,
                      "archival/maxEntryNameLength");
  }
  ZipStreamEntry entry;
  entry.flags = read16(header + 8);
  entry.compressionMethod = read16(header + 10);
  if (entry.compressionMethod != 0 && entry.compressionMethod != 8) {
    return fail(fmt::format("ZIP entry uses unsupported compression method {}.", entry.compressionMethod));
  }
  entry.crc32 = read32(header + 16);
  entry.compressedSize = read32(header + 20);
  entry.uncompressedSize = read32(header + 24);
  entry.localHeaderOffset = read32(header + 42);
  entry.name.assign(reinterpret_cast<const char*>(header + kCentralHeaderSize), nameLength);
  // The values at 0xFFFFFFFF come from the ZIP64 extra field, in this order.
  std::array<std::uint64_t*, 3> wanted{};
  std::size_t wantedCount = 0;
  // Only fields at the marker are present in the extra field, packed without gaps. If the
  // uncompressed size is an ordinary number but the other two are marked, the compressed size is
  // read from byte 0 and the offset from byte 8.
  if (entry.uncompressedSize == kMarker32) wanted[wantedCount++] = &entry.uncompressedSize;
  if (entry.compressedSize == kMarker32) wanted[wantedCount++] = &entry.compressedSize;
  if (entry.localHeaderOffset == kMarker32) wanted[wantedCount++] = &entry.localHeaderOffset;
  static constexpr const char* kMissing[] = {"ZIP64 extra field missing uncompressed size.",
                                             "ZIP64 extra field missing compressed size.",
                                             "ZIP64 extra field missing local header offset."};
  std::size_t taken = 0;
  const std::uint8_t* extra = header + kCentralHeaderSize + nameLength;
  std::uint64_t remaining = extraLength;
  while (remaining >= 4) {
    const std::uint16_t id = read16(extra);
    const std::uint16_t size = read16(extra + 2);
    if (size > remaining - 4) return fail("Central directory extra field exceeds declared size.");
    if (id == 0x0001 && taken == 0) {
      for (std::size_t i = 0; i < wantedCount; ++i) {
        // The value at index i ends at byte 8 * (i + 1), so the third needs a field of at least 24
        // bytes. The address of the failing value picks the message.
        if (std::uint64_t(size) < 8 * (i + 1)) {
          const std::uint64_t* target = wanted[i];
          return fail(target == &entry.uncompressedSize ? kMissing[0]
                      : target == &entry.compressedSize ? kMissing[1]
                                                        : kMissing[2]);
        }
        *wanted[i] = read64(extra + 4 + 8 * i);
      }
      taken = wantedCount;
    }
    extra += 4 + size;
    remaining -= 4 + size;
  }
  if (taken < wantedCount) return fail("ZIP64 entry is missing required size metadata.");
  // Has to follow the ZIP64 step, which replaces the marker values with the real sizes.
  if (entry.compressionMethod == 0 && entry.compressedSize != entry.uncompressedSize) {
    return fail("Stored entry reports mismatching compressed and uncompressed sizes.");
  }
  entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
  entry.hasDataDescriptor = (entry.flags & 0x0008) != 0;
  entries.push_back(std::move(entry));
  return ZipReadStatus::Ok;
}

ZipReadStatus ZipStreamReader::parseCentralDirectory(ArchiveDataProvider& provider) {
  if (centralDirectoryParsed) return ZipReadStatus::Ok;
  if (!endOfCentralDirectoryFound) return ZipReadStatus::NeedMoreData;
  if (entryCount > limits.maxEntryCount) {
    return failBeyond("The number of archive entries", entryCount, limits.maxEntryCount, "archival/maxEntryCount");
  }
  if (centralDirectorySize != 0) {
    const ZipReadStatus status = readIntoBuffer(provider, archiveSize, centralDirectoryOffset, centralDirectorySize,
                                                readBuffer, centralDirectorySize);
    if (status != ZipReadStatus::Ok) return status;
    // A repeated call after a failure would otherwise add to the entries of the earlier attempt.
    entries.clear();
    std::uint64_t position = 0;
    // The position never passes the directory's size, so the subtraction can't wrap. Trailing
    // bytes too few for a header end the loop.
    while (centralDirectorySize - position >= kCentralHeaderSize) {
      std::uint64_t recordLength = 0;
      if (parseCentralRecord(position, recordLength) != ZipReadStatus::Ok) return ZipReadStatus::Error;
      // The declared count was checked above, but the directory may hold more records than it
      // says, so the real number is held to the limit too.
      if (entries.size() > limits.maxEntryCount) {
        return failBeyond("The number of archive entries (counted so far)", entries.size(), limits.maxEntryCount,
                          "archival/maxEntryCount");
      }
      position += recordLength;
    }
    if (entryCount != 0 && entryCount != entries.size()) {
      return fail(fmt::format("ZIP entry count mismatch. Expected {}, parsed {}.", entryCount, entries.size()));
    }
    // Two entries of one name would leave which one counts to the reader.
    std::unordered_set<std::string_view> names;
    // The set holds views into the entries' names. No entry may be added, moved or sorted while it
    // lives, or the views could dangle; the sort below runs after the set is gone.
    for (const ZipStreamEntry& entry : entries) {
      if (!names.insert(entry.name).second) {
        return fail(fmt::format("The archive holds more than one entry named '{}'.", entry.name));
      }
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const ZipStreamEntry& a, const ZipStreamEntry& b) {
    return a.localHeaderOffset < b.localHeaderOffset;
  });
  if (auto refusal = checkArchiveLayout(entries, centralDirectoryOffset, archiveSize, limits)) {
    beyondLimit = std::move(refusal->beyondLimit);
    return fail(std::move(refusal->reason));
  }
  centralDirectoryParsed = true;
  return ZipReadStatus::Ok;
}

ZipReadStatus ZipStreamReader::readLocalHeader(ArchiveDataProvider& provider, ZipStreamEntry& entry) {
  if (entry.localHeaderRead) return ZipReadStatus::Ok;
  // The fixed part is asked for with room for a usual name, and read
  // without ending the request, so that a longer header waiting for its
  // bytes is asked for once.
  ZipReadStatus status =
      ensureRange(provider, archiveSize, entry.localHeaderOffset, kLocalHeaderSize, kLocalHeaderSize + 1024);
  if (status != ZipReadStatus::Ok) return status;
  std::array<std::uint8_t, kLocalHeaderSize> fixed{};
  // readExact would clear the request here. If the rest of a long header were still missing, each
  // retry would read the fixed part, clear the request and ask for the same bytes again.
  const auto count = provider.readChunkData(entry.localHeaderOffset, kLocalHeaderSize, fixed.data());
  if (!count.hasValue()) return fail(count.error().getMessage());
  if (*count != kLocalHeaderSize || read32(fixed.data()) != kLocalHeaderSignature) {
    return fail(fmt::format("Entry '{}' has an invalid local header signature.", entry.name));
  }
  // The name and extra field (at most 128 KiB) come with the fixed part
  // again, so that the header is checked as one piece.
  const std::uint64_t headerLength = kLocalHeaderSize + localHeaderVariableLength(fixed);
  status = readIntoBuffer(provider, archiveSize, entry.localHeaderOffset, headerLength, localHeaderBuffer);
  if (status != ZipReadStatus::Ok) return status;
  bool zip64 = false;
  // The span ends at headerLength because the buffer may still hold the tail of a longer header
  // from another entry.
  if (auto mismatch = compareLocalHeader(std::span(localHeaderBuffer.data(), headerLength), entry, zip64)) {
    return fail(std::move(*mismatch));
  }
  const std::uint64_t dataOffset = entry.localHeaderOffset + headerLength;
  if (dataOffset > archiveSize) return fail(fmt::format("Entry '{}' data offset exceeds archive size.", entry.name));
  const std::uint64_t stored = entry.compressionMethod == 8 ? entry.compressedSize : entry.uncompressedSize;
  if (stored > archiveSize - dataOffset) return fail(fmt::format("Entry '{}' extends past archive end.", entry.name));
  // The name and extra field of the local header count too: the entry must
  // end before the record after it begins.
  if (entry.nextRecordOffset != 0 && (dataOffset > entry.nextRecordOffset ||
                                      stored > entry.nextRecordOffset - dataOffset)) {
    return fail(fmt::format("Entry '{}' overlaps the record after it.", entry.name));
  }
  // Published together once every check has passed; the flag makes later calls return at once, and
  // readDataDescriptor counts on dataOffset.
  entry.localZip64 = zip64;
  entry.dataOffset = dataOffset;
  entry.localHeaderRead = true;
  return ZipReadStatus::Ok;
}

// Needs a finished readLocalHeader, as dataOffset is set there. It keeps no flag, so a repeated
// call reads and compares the descriptor again.
ZipReadStatus ZipStreamReader::readDataDescriptor(ArchiveDataProvider& provider, ZipStreamEntry& entry,
                                                  std::uint64_t compressedBytesRead) {
  std::array<std::uint8_t, 24> bytes{};
  const std::uint64_t offset = saturatingSum(entry.dataOffset, compressedBytesRead);
  // A descriptor without signature is shorter and may end the archive, or
  // the stretch before the next record.
  const std::uint64_t end = entry.nextRecordOffset != 0 ? std::min(entry.nextRecordOffset, archiveSize) : archiveSize;
  const std::uint64_t shortest = shortestDataDescriptor(entry);
  const std::uint64_t available = offset <= end ? end - offset : 0;
  if (available < shortest) {
    return fail(fmt::format("Entry '{}' has no room for its data descriptor.", entry.name));
  }
  // Reads the longest form if it fits, otherwise what there is: with 24 wanted and 16 bytes before
  // the next record, 16 are read.
  const std::uint64_t length = std::min(longestDataDescriptor(entry), available);
  const ZipReadStatus status = readExact(provider, archiveSize, offset, length, bytes.data(), 0);
  if (status != ZipReadStatus::Ok) return status;
  std::uint64_t used = 0;
  if (auto mismatch = compareDataDescriptor(std::span(bytes.data(), length), entry, compressedBytesRead, used)) {
    return fail(std::move(*mismatch));
  }
  return ZipReadStatus::Ok;
}

}  // namespace qor::scene::archival
