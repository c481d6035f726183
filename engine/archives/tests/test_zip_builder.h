// ZIP archives made byte by byte for the tests: stored or deflated entries,
// with or without data descriptors, and the offsets of their records, so
// that a test can damage exactly one field.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/memory_data_provider.h"
#include "engine/resources/resource.h"
#include "engine/types/data.h"

namespace qor::scene::archival::testing {

// One entry to build. `zeros` has an effect only together with `deflate`, where it takes
// precedence over `content`; a stored entry is written from `content` alone.
struct TestEntry {
  std::string name;
  std::string content;
  // Instead of `content`: this many zero bytes, deflated without ever being
  // held whole.
  std::uint64_t zeros = 0;
  bool deflate = false;
  // Sets flag bit 3 in the local and the central record and puts a data descriptor after the
  // entry's data.
  bool descriptor = false;
  // The signature in front of a descriptor is optional in ZIP; without it the descriptor starts
  // directly with the CRC-32. It has no effect unless `descriptor` is set.
  bool descriptorSignature = true;
  // The name the local header gives instead of `name`.
  std::string localName;
  // With a descriptor: the local header holds the CRC-32 and sizes too
  // (else zeros).
  bool localValues = false;
  // The local header's sizes at 0xFFFFFFFF with a ZIP64 extra field holding
  // them (zeros with a descriptor), and a descriptor of 8-byte sizes.
  bool zip64Local = false;
};

// The finished bytes with the positions of their records. The three vectors run parallel to the
// entries given to buildZip. The put methods overwrite in place and so keep the offsets true;
// inserting bytes would shift whatever follows.
struct TestZip {
  std::string bytes;
  std::vector<std::uint64_t> localHeaders;
  std::vector<std::uint64_t> dataOffsets;
  std::vector<std::uint64_t> centralRecords;
  std::uint64_t centralDirectory = 0;
  std::uint64_t endRecord = 0;

  // Little-endian, as all ZIP fields are: 0x1234 becomes 0x34, 0x12. Both bytes must already exist
  // in `bytes`.
  void put16(std::uint64_t at, std::uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
  }
  void put32(std::uint64_t at, std::uint32_t value) {
    put16(at, std::uint16_t(value));
    put16(at + 2, std::uint16_t(value >> 16));
  }
};

// Keeps the low 16 bits of the value, so 0x12345 is written as 0x45, 0x23.
inline void append16(std::string& out, std::uint32_t value) {
  out += char(value & 0xFF);
  out += char((value >> 8) & 0xFF);
}
inline void append32(std::string& out, std::uint32_t value) {
  append16(out, value & 0xFFFF);
  append16(out, value >> 16);
}

// The entry's data as it lies in the archive, with the CRC-32 and the size of the content before
// compression.
struct EncodedEntry {
  std::string stored;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
};

// Stored content is copied as it is; otherwise it runs through one raw deflate stream, fed in
// pieces so that a huge run of zeros never has to be in memory.
inline EncodedEntry encode(const TestEntry& entry) {
  EncodedEntry encoded;
  // With a null buffer crc32 gives its starting value, which the later calls carry on from piece
  // by piece.
  encoded.crc = std::uint32_t(crc32(0, Z_NULL, 0));
  if (!entry.deflate) {
    encoded.stored = entry.content;
    encoded.size = entry.content.size();
    encoded.crc = std::uint32_t(crc32(encoded.crc, reinterpret_cast<const Bytef*>(entry.content.data()),
                                      uInt(entry.content.size())));
    return encoded;
  }
  z_stream stream{};
  // Negative window bits make a raw deflate stream without zlib's header and checksum, the form
  // ZIP entries hold.
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::vector<Bytef> out(1 << 16);
  std::vector<Bytef> zeros(1 << 20, 0);
  // Hands one piece of input to zlib and collects the output. A completely filled output buffer
  // may mean that more is pending, so the loop runs until deflate leaves room in it.
  auto pump = [&](const Bytef* input, std::size_t size, int flush) {
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = uInt(size);
    do {
      stream.next_out = out.data();
      stream.avail_out = uInt(out.size());
      deflate(&stream, flush);
      encoded.stored.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
    } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
  };
  if (entry.zeros > 0) {
    for (std::uint64_t left = entry.zeros; left > 0;) {
      // 2.5 MiB of zeros, for example, go in as pieces of 1, 1 and 0.5 MiB, all taken from the
      // same buffer.
      const std::size_t piece = std::size_t(std::min<std::uint64_t>(left, zeros.size()));
      encoded.crc = std::uint32_t(crc32(encoded.crc, zeros.data(), uInt(piece)));
      pump(zeros.data(), piece, Z_NO_FLUSH);
      left -= piece;
    }
    encoded.size = entry.zeros;
  } else {
    encoded.crc = std::uint32_t(crc32(encoded.crc, reinterpret_cast<const Bytef*>(entry.content.data()),
                                      uInt(entry.content.size())));
    pump(reinterpret_cast<const Bytef*>(entry.content.data()), entry.content.size(), Z_NO_FLUSH);
    encoded.size = entry.content.size();
  }
  // Finishing writes the last block and what zlib still holds back; without it the stream would be
  // cut short. It has to come after all input and before deflateEnd.
  pump(nullptr, 0, Z_FINISH);
  deflateEnd(&stream);
  return encoded;
}

// Writes the local headers with their data first, then the central directory, the end record and
// the comment. Each position is noted just before its record is appended, so offsets can be used
// by the records that come later.
inline TestZip buildZip(const std::vector<TestEntry>& entries, const std::string& comment = "") {
  TestZip zip;
  std::vector<EncodedEntry> encoded;
  for (const TestEntry& entry : entries) {
    encoded.push_back(encode(entry));
    const EncodedEntry& e = encoded.back();
    const std::uint16_t method = entry.deflate ? 8 : 0;
    // With a descriptor the local header leaves CRC-32 and sizes at zero, unless the test asks for
    // the values in both places.
    const bool zeros = entry.descriptor && !entry.localValues;
    const std::string& localName = entry.localName.empty() ? entry.name : entry.localName;
    zip.localHeaders.push_back(zip.bytes.size());
    append32(zip.bytes, 0x04034b50);
    append16(zip.bytes, entry.zip64Local ? 45 : 20);
    append16(zip.bytes, entry.descriptor ? 0x0008 : 0);
    append16(zip.bytes, method);
    append32(zip.bytes, 0);
    append32(zip.bytes, zeros ? 0 : e.crc);
    // The ZIP64 marker goes before the zeros: with both options the header holds 0xFFFFFFFF and
    // the extra field holds the zeros.
    append32(zip.bytes, entry.zip64Local ? 0xFFFFFFFF : zeros ? 0 : std::uint32_t(e.stored.size()));
    append32(zip.bytes, entry.zip64Local ? 0xFFFFFFFF : zeros ? 0 : std::uint32_t(e.size));
    append16(zip.bytes, std::uint32_t(localName.size()));
    // 20 bytes: a 2-byte id, a 2-byte length and two 8-byte sizes.
    append16(zip.bytes, entry.zip64Local ? 20 : 0);
    zip.bytes += localName;
    if (entry.zip64Local) {
      append16(zip.bytes, 1);
      append16(zip.bytes, 16);
      // The ZIP64 field lists the uncompressed size first, the reverse of the header's order. The
      // upper halves are written as zero, so sizes must stay below 4 GiB.
      append32(zip.bytes, zeros ? 0 : std::uint32_t(e.size));
      append32(zip.bytes, 0);
      append32(zip.bytes, zeros ? 0 : std::uint32_t(e.stored.size()));
      append32(zip.bytes, 0);
    }
    zip.dataOffsets.push_back(zip.bytes.size());
    zip.bytes += e.stored;
    // The order is CRC-32, compressed size, uncompressed size. That makes 12 bytes, 4 more with
    // the signature and 8 more with ZIP64 sizes.
    if (entry.descriptor) {
      if (entry.descriptorSignature) append32(zip.bytes, 0x08074b50);
      append32(zip.bytes, e.crc);
      append32(zip.bytes, std::uint32_t(e.stored.size()));
      if (entry.zip64Local) append32(zip.bytes, 0);
      append32(zip.bytes, std::uint32_t(e.size));
      if (entry.zip64Local) append32(zip.bytes, 0);
    }
  }
  zip.centralDirectory = zip.bytes.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TestEntry& entry = entries[i];
    const EncodedEntry& e = encoded[i];
    zip.centralRecords.push_back(zip.bytes.size());
    append32(zip.bytes, 0x02014b50);
    append16(zip.bytes, 20);
    append16(zip.bytes, 20);
    append16(zip.bytes, entry.descriptor ? 0x0008 : 0);
    append16(zip.bytes, entry.deflate ? 8 : 0);
    append32(zip.bytes, 0);
    // The central record holds the real values in 32-bit fields whatever the local header says,
    // and the entry's `name` rather than its `localName`.
    append32(zip.bytes, e.crc);
    append32(zip.bytes, std::uint32_t(e.stored.size()));
    append32(zip.bytes, std::uint32_t(e.size));
    append16(zip.bytes, std::uint32_t(entry.name.size()));
    append16(zip.bytes, 0);
    append16(zip.bytes, 0);
    append16(zip.bytes, 0);
    append16(zip.bytes, 0);
    append32(zip.bytes, 0);
    append32(zip.bytes, std::uint32_t(zip.localHeaders[i]));
    zip.bytes += entry.name;
  }
  // Measured before the end record is appended, so that it covers the central records only.
  const std::uint64_t directorySize = zip.bytes.size() - zip.centralDirectory;
  zip.endRecord = zip.bytes.size();
  append32(zip.bytes, 0x06054b50);
  append16(zip.bytes, 0);
  append16(zip.bytes, 0);
  append16(zip.bytes, std::uint32_t(entries.size()));
  append16(zip.bytes, std::uint32_t(entries.size()));
  append32(zip.bytes, std::uint32_t(directorySize));
  append32(zip.bytes, std::uint32_t(zip.centralDirectory));
  append16(zip.bytes, std::uint32_t(comment.size()));
  zip.bytes += comment;
  return zip;
}

// Copies the text into a buffer that the result owns.
inline types::Data toData(const std::string& text) {
  auto bytes = std::make_unique<std::byte[]>(text.size());
  if (!text.empty()) std::memcpy(bytes.get(), text.data(), text.size());
  return types::Data(std::move(bytes), std::uint32_t(text.size()));
}

inline std::string toText(const types::Data& data) {
  return data.size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data.bytes.get()), data.size);
}

// Bytes served by ranges that arrive one update after they were asked for;
// the ranges asked for are recorded.
class TrickleProvider final : public compute::IResourceDataProvider {
 public:
  explicit TrickleProvider(std::string content) : bytes(std::move(content)) {}

  // Whole buffers are tested at once: resources of megabytes are asked for
  // range by range on every update.
  bool isRangeAvailable(std::uint64_t start, std::uint64_t end) const override {
    // Tested first, so that the flags are not read outside their range.
    if (end > bytes.size() || start > end) return false;
    // An empty range counts as available. Otherwise one flag of 0 refuses the range: with flags 1,
    // 1, 0 the range [0, 2) is available and [0, 3) is not.
    return start == end || std::memchr(arrived.data() + start, 0, std::size_t(end - start)) == nullptr;
  }
  bool isOffsetAvailable(std::uint64_t offset) const override { return offset < bytes.size() && arrived[offset] != 0; }
  void readAsync(std::uint64_t, std::uint64_t, compute::ReadCallback) override {}
  void prefetch(std::uint64_t start, std::uint64_t end) override { requests.emplace_back(start, end); }
  // The span points into `bytes`, so it holds only while that string is left unchanged.
  compute::ByteSpan getAvailableSpan(std::uint64_t start, std::uint64_t end) const override {
    if (!isRangeAvailable(start, end)) return {};
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()) + start, std::size_t(end - start)};
  }
  Result<types::Data> getData() const override { return toData(bytes); }
  std::uint64_t getSize() const override { return bytes.size(); }
  bool supportsRangeReads() const override { return true; }
  // Stays false even once each byte has arrived.
  bool isComplete() const override { return false; }
  // Each update delivers what was released (with `automatic`, everything
  // asked for before it).
  void update() override {
    // Taken at the start of the update, so a range asked for afterwards waits for the next one.
    if (automatic) deliverable = requests.size();
    for (std::size_t i = delivered; i < requests.size() && i < deliverable; ++i) {
      // Ranges may reach past the end of the content; the part beyond it is dropped, and a range
      // that starts there delivers nothing.
      const std::uint64_t end = std::min<std::uint64_t>(requests[i].second, bytes.size());
      if (requests[i].first < end) std::memset(arrived.data() + requests[i].first, 1, std::size_t(end - requests[i].first));
    }
    delivered = std::min(requests.size(), deliverable);
  }
  // Lets the ranges asked for so far arrive at the next update.
  void release() { deliverable = requests.size(); }

  // Has to be declared before `arrived`, whose initializer uses the size of this string.
  std::string bytes;
  // One byte per byte of `bytes`: 1 once it has arrived.
  std::vector<char> arrived = std::vector<char>(bytes.size(), 0);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> requests;
  // Requests before this index have been delivered; those from here up to `deliverable` arrive at
  // the next update.
  std::size_t delivered = 0;
  std::size_t deliverable = 0;
  bool automatic = false;
};

// The resource is marked ready even if its provider has no bytes yet, so a test can watch a reader
// wait.
inline resource::Resource resourceOver(std::shared_ptr<compute::IResourceDataProvider> provider) {
  resource::Resource resource;
  resource.state = resource::ResourceState::Ready;
  resource.data = std::move(provider);
  return resource;
}

}  // namespace qor::scene::archival::testing
