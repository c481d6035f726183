/*
 * Compares what a ZIP entry says about itself, before and after its data, with the values already
 * held in its ZipStreamEntry, and returns a text for a difference or nothing on agreement. The
 * fixed 30 bytes come first: localHeaderVariableLength tells from them how many more bytes
 * compareLocalHeader needs. The zip64 answer of that comparison has to be in entry.localZip64
 * before the descriptor functions run, because they take the width of the size fields from there.
 * No state is kept here between calls.
 */
#include "engine/archives/zip_local_header.h"

#include <fmt/format.h>

#include "engine/archives/zip_bytes.h"

namespace qor::scene::archival {

namespace {

using namespace zipbytes;

constexpr std::uint16_t kDataDescriptorFlag = 0x0008;

// The local header's CRC-32 and sizes, the sizes at 0xFFFFFFFF taken from
// its ZIP64 extra field (which holds both, uncompressed first).
struct LocalValues {
  std::uint32_t crc32 = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  bool zip64 = false;
};

// Relies on the header holding the fixed bytes, name and extra field in full, since both lengths
// are taken from the header itself. Returns a text only for a malformed extra field; comparing the
// values is left to compareLocalHeader.
std::optional<std::string> readLocalValues(std::span<const std::uint8_t> header, const ZipStreamEntry& entry,
                                           LocalValues& values) {
  const std::uint8_t* fixed = header.data();
  values.crc32 = read32(fixed + 14);
  values.compressedSize = read32(fixed + 18);
  values.uncompressedSize = read32(fixed + 22);
  const std::uint64_t nameLength = read16(fixed + 26);
  const std::uint8_t* extra = fixed + kLocalHeaderSize + nameLength;
  std::uint64_t remaining = read16(fixed + 28);
  // Each extra field is a 2-byte id, a 2-byte size and then that many bytes. One to three bytes
  // left at the end cannot hold another id and size and are ignored.
  while (remaining >= 4) {
    const std::uint16_t id = read16(extra);
    const std::uint16_t size = read16(extra + 2);
    // The loop condition keeps this subtraction from wrapping. With 20 bytes remaining, a size of
    // 16 just fits and 17 is refused, so the reads below stay inside the extra field.
    if (size > remaining - 4) return fmt::format("Entry '{}' has a local extra field beyond its header.", entry.name);
    // The first ZIP64 field counts and later ones are skipped. The flag is set even if neither
    // size is at the marker, because the field's presence alone decides the descriptor's width.
    if (id == 0x0001 && !values.zip64) {
      values.zip64 = true;
      if (values.uncompressedSize == kMarker32 && size >= 8) values.uncompressedSize = read64(extra + 4);
      // The compressed size follows the 8-byte uncompressed one, hence offset 12 and at least 16
      // bytes. In a shorter field the size stays at 0xFFFFFFFF and is compared as that number.
      if (values.compressedSize == kMarker32 && size >= 16) values.compressedSize = read64(extra + 12);
    }
    extra += 4 + size;
    remaining -= 4 + size;
  }
  return std::nullopt;
}

}  // namespace

// The sum is made in 64 bits and reaches at most 131070, two lengths of 65535.
std::uint64_t localHeaderVariableLength(std::span<const std::uint8_t, 30> fixed) {
  return std::uint64_t(read16(fixed.data() + 26)) + read16(fixed.data() + 28);
}

// Stops at the first difference. `zip64` is written once the extra field has been walked, so an
// earlier refusal leaves it as the caller had it, while a later size or CRC-32 mismatch returns
// with it already set.
std::optional<std::string> compareLocalHeader(std::span<const std::uint8_t> header, const ZipStreamEntry& entry,
                                              bool& zip64) {
  const std::uint8_t* fixed = header.data();
  // The length is tested first, so that the signature and the fixed fields after it are read from
  // bytes that exist.
  if (header.size() < kLocalHeaderSize || read32(fixed) != kLocalHeaderSignature) {
    return fmt::format("Entry '{}' has an invalid local header signature.", entry.name);
  }
  const std::uint16_t method = read16(fixed + 8);
  if (method != entry.compressionMethod) {
    return fmt::format("Entry '{}' reports mismatching compression methods (central={} local={}).", entry.name,
                       entry.compressionMethod, method);
  }
  const std::uint16_t flags = read16(fixed + 6);
  // Just this one bit is compared; the headers may differ in their other flags without being
  // refused.
  if ((flags & kDataDescriptorFlag) != (entry.flags & kDataDescriptorFlag)) {
    return fmt::format("Entry '{}' reports mismatching data descriptor flags (central={} local={}).", entry.name,
                       (entry.flags & kDataDescriptorFlag) != 0, (flags & kDataDescriptorFlag) != 0);
  }
  const std::uint64_t nameLength = read16(fixed + 26);
  const std::string_view name(reinterpret_cast<const char*>(fixed + kLocalHeaderSize), nameLength);
  if (name != entry.name) return fmt::format("Entry '{}' has another name in its local header.", entry.name);
  LocalValues local;
  if (auto malformed = readLocalValues(header, entry, local)) return malformed;
  zip64 = local.zip64;
  // With a data descriptor the local values may be left at zero; any that
  // are given must agree like the others.
  const bool described = entry.hasDataDescriptor;
  // Zero is excused only for an entry with a descriptor. If the central size is 500, a local 0
  // then passes and a local 400 is refused; without a descriptor the 0 is refused as well.
  if (!(described && local.uncompressedSize == 0) && local.uncompressedSize != entry.uncompressedSize) {
    return fmt::format("Entry '{}' reports mismatching sizes (central={} local={}).", entry.name,
                       entry.uncompressedSize, local.uncompressedSize);
  }
  if (!(described && local.compressedSize == 0) && local.compressedSize != entry.compressedSize) {
    return fmt::format("Entry '{}' reports mismatching compressed size metadata (central={} local={}).", entry.name,
                       entry.compressedSize, local.compressedSize);
  }
  if (!(described && local.crc32 == 0) && local.crc32 != entry.crc32) {
    return fmt::format("Entry '{}' reports mismatching CRC-32 values (central={:08x} local={:08x}).", entry.name,
                       entry.crc32, local.crc32);
  }
  return std::nullopt;
}

// The signature and CRC-32 take 4 bytes each, followed by two sizes of 4 or 8 bytes: 4 + 4 + 8 + 8
// = 24 in the longer form.
std::uint64_t longestDataDescriptor(const ZipStreamEntry& entry) { return entry.localZip64 ? 24 : 16; }
std::uint64_t shortestDataDescriptor(const ZipStreamEntry& entry) { return entry.localZip64 ? 20 : 12; }

std::optional<std::string> compareDataDescriptor(std::span<const std::uint8_t> bytes, const ZipStreamEntry& entry,
                                                 std::uint64_t compressedRead, std::uint64_t& length) {
  const std::uint64_t shortest = shortestDataDescriptor(entry);
  const std::uint64_t sizeBytes = entry.localZip64 ? 8 : 4;
  // The signature is optional, and a CRC-32 may equal it: each reading that
  // fits is tried, the one with the signature first.
  std::optional<std::string> first;
  // `skip` is the number of signature bytes before the fields. If an unsigned descriptor's CRC-32
  // happens to be 0x08074b50, the first pass takes it for a signature and reads shifted fields;
  // when these disagree, the second pass reads from the CRC-32 itself.
  for (const std::uint64_t skip : {std::uint64_t(4), std::uint64_t(0)}) {
    if (skip == 4 && (bytes.size() < shortest + 4 || read32(bytes.data()) != kDataDescriptorSignature)) continue;
    if (bytes.size() < shortest + skip) continue;
    const std::uint8_t* fields = bytes.data() + skip;
    const std::uint32_t crc = read32(fields);
    const std::uint64_t compressed = sizeBytes == 8 ? read64(fields + 4) : read32(fields + 4);
    const std::uint64_t uncompressed = sizeBytes == 8 ? read64(fields + 4 + 8) : read32(fields + 4 + 4);
    std::optional<std::string> mismatch;
    // The size must match both the bytes actually consumed and the central record, as either one
    // alone could agree while the other does not.
    if (compressed != compressedRead || compressed != entry.compressedSize) {
      mismatch = fmt::format("Entry '{}' data descriptor reports compressed size {} but {} bytes were read.",
                             entry.name, compressed, compressedRead);
    } else if (crc != entry.crc32) {
      mismatch = fmt::format("Entry '{}' data descriptor reports CRC-32 {:08x} but the central directory {:08x}.",
                             entry.name, crc, entry.crc32);
    } else if (uncompressed != entry.uncompressedSize) {
      mismatch = fmt::format("Entry '{}' data descriptor reports size {} but the central directory {}.", entry.name,
                             uncompressed, entry.uncompressedSize);
    }
    if (!mismatch) {
      // Bytes after the descriptor are not looked at, so `length` tells the caller where it ends:
      // 16 for a signed one with 4-byte sizes, 12 for an unsigned one. It is left unwritten on
      // failure.
      length = shortest + skip;
      return std::nullopt;
    }
    // The earlier mismatch is kept, so when a signature was present the text reports the values
    // read after it, not the shifted ones of the second pass.
    if (!first) first = std::move(mismatch);
  }
  // Without a mismatch to report, no reading fitted: there were fewer bytes than the shortest
  // descriptor.
  if (first) return first;
  return fmt::format("Failed to parse data descriptor for entry '{}'.", entry.name);
}

}  // namespace qor::scene::archival
