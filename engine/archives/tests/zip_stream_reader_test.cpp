/*
 * Runs ZipStreamReader over small archives, whole or with chosen fields overwritten, and checks
 * its statuses, entries and error messages. Bytes come from buildZip or from records put together
 * here, and mostly pass through readDirectory, which locates the end record and then parses the
 * central directory; failureOf does the same for archives that must be refused. Tests of late
 * bytes, local headers and descriptors drive a reader themselves in the same order, since a local
 * header is read for an entry that parsing has produced. Many messages are compared in full, so
 * rewording one in the reader fails here.
 */
#include "engine/archives/zip_stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/archives/archive_data_provider.h"
#include "engine/archives/archive_limits.h"
#include "engine/archives/tests/test_zip_builder.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::scene::archival::testing {
namespace {

// What is left of a reading: copies, so they outlive the reader and the provider.
struct Read {
  ZipReadStatus status;
  std::string message;
  std::vector<ZipStreamEntry> entries;
};

// Locates and parses the central directory of bytes complete in memory.
Read readDirectory(const std::string& bytes, ArchiveLimits limits = {}) {
  DefaultArchiveDataProvider provider;
  provider.setCurrentResource(resourceOver(std::make_shared<compute::MemoryDataProvider>(toData(bytes))), 0);
  ZipStreamReader reader;
  reader.archiveSize = bytes.size();
  reader.limits = limits;
  ZipReadStatus status = reader.locateEndOfCentralDirectory(provider);
  // If locating fails, parsing is skipped and the message tells of the first failure.
  if (status == ZipReadStatus::Ok) status = reader.parseCentralDirectory(provider);
  return {status, reader.errorMessage, reader.entries};
}

// Reports an archive that was accepted by mistake as a failed check, and still returns the message
// for the caller to compare.
std::string failureOf(const std::string& bytes, ArchiveLimits limits = {}) {
  const Read read = readDirectory(bytes, limits);
  EXPECT_EQ(read.status, ZipReadStatus::Error);
  return read.message;
}

// The fixed 22 bytes of an end record with an empty comment. The count goes into both count fields
// so that they agree, and the directory is said to start at offset 0.
std::string endRecordOnly(std::uint16_t entries = 0, std::uint32_t directorySize = 0) {
  std::string bytes;
  append32(bytes, 0x06054b50);
  append16(bytes, 0);
  append16(bytes, 0);
  append16(bytes, entries);
  append16(bytes, entries);
  append32(bytes, directorySize);
  append32(bytes, 0);
  append16(bytes, 0);
  return bytes;
}

TEST(ZipStreamReaderTest, EndRecordsAndCentralDirectory) {
  // 21 bytes are one short of the smallest end record; 100 bytes are enough but hold no signature.
  EXPECT_EQ(failureOf(std::string(21, 'x')), "Archive is too small to be a valid ZIP file.");
  EXPECT_EQ(failureOf(std::string(100, 'x')), "Failed to locate ZIP end of central directory.");
  const Read empty = readDirectory(endRecordOnly());
  EXPECT_EQ(empty.status, ZipReadStatus::Ok);
  EXPECT_TRUE(empty.entries.empty());
  // A count with an empty directory lists nothing and is no error.
  EXPECT_EQ(readDirectory(endRecordOnly(5, 0)).status, ZipReadStatus::Ok);

  // The longest comment still finds the record; a signature inside the
  // comment whose own comment would run past the end is passed over.
  std::string comment(65535, 'c');
  std::string fake;
  append32(fake, 0x06054b50);
  // Searching back from the end meets this signature before the real one. Its comment length is
  // read from two letters 'c', 0x6363 or 25,443, while only 78 bytes follow its 22, so it cannot
  // be the end record.
  comment.replace(comment.size() - 100, fake.size(), fake);
  const TestZip zip = buildZip({{.name = "a.txt", .content = "hello"}}, comment);
  const Read found = readDirectory(zip.bytes);
  ASSERT_EQ(found.status, ZipReadStatus::Ok) << found.message;
  ASSERT_EQ(found.entries.size(), 1u);
  EXPECT_EQ(found.entries[0].name, "a.txt");
}

TEST(ZipStreamReaderTest, RecordsThatDoNotAddUp) {
  TestZip three = buildZip({{.name = "a", .content = "1"}, {.name = "b", .content = "2"}, {.name = "c", .content = "3"}});
  // Offsets 8 and 10 hold the count on this disk and the total. Both are changed, so they agree
  // with each other and only the three parsed records contradict them.
  three.put16(three.endRecord + 8, 2);
  three.put16(three.endRecord + 10, 2);
  EXPECT_EQ(failureOf(three.bytes), "ZIP entry count mismatch. Expected 2, parsed 3.");

  TestZip counts = buildZip({{.name = "a", .content = "1"}});
  // Here just one of the two counts changes, so the end record contradicts itself.
  counts.put16(counts.endRecord + 8, 2);
  EXPECT_EQ(failureOf(counts.bytes), "Central directory entry counts do not match.");

  TestZip method = buildZip({{.name = "a", .content = "1"}});
  // Offset 10 of a central record is the compression method.
  method.put16(method.centralRecords[0] + 10, 12);
  EXPECT_EQ(failureOf(method.bytes), "ZIP entry uses unsupported compression method 12.");

  TestZip disks = buildZip({{.name = "a", .content = "1"}});
  disks.put16(disks.endRecord + 4, 1);
  EXPECT_EQ(failureOf(disks.bytes), "Multi-disk ZIP archives are not supported.");

  TestZip past = buildZip({{.name = "a", .content = "1"}});
  // Offset 16 is where the directory starts. Put at the archive's very end, a directory of any
  // length runs past it.
  past.put32(past.endRecord + 16, std::uint32_t(past.bytes.size()));
  EXPECT_EQ(failureOf(past.bytes), "Central directory extends past end of archive.");

  TestZip stored = buildZip({{.name = "a", .content = "12"}});
  // Offset 20 is the compressed size. A stored entry's two sizes must be equal, and here 1 stands
  // against 2.
  stored.put32(stored.centralRecords[0] + 20, 1);
  EXPECT_EQ(failureOf(stored.bytes), "Stored entry reports mismatching compressed and uncompressed sizes.");
}

// A central record whose three 32-bit fields are all markers, with a
// ZIP64 extra field of `values` 8-byte values.
std::string zip64Record(int values) {
  std::string bytes;
  const std::string name = "big";
  append32(bytes, 0x02014b50);
  append16(bytes, 45);
  append16(bytes, 45);
  append16(bytes, 0);
  append16(bytes, 8);
  append32(bytes, 0);
  append32(bytes, 0);
  // Compressed size, uncompressed size and, further down, the local header offset are markers.
  // Each calls for a value in the extra field, in the order uncompressed size, compressed size,
  // offset, so `values` decides which one is missing first.
  append32(bytes, 0xFFFFFFFF);
  append32(bytes, 0xFFFFFFFF);
  append16(bytes, std::uint32_t(name.size()));
  // The id and length take 4 bytes and each value 8: three values make 28.
  append16(bytes, std::uint32_t(4 + 8 * values));
  append16(bytes, 0);
  append16(bytes, 0);
  append16(bytes, 0);
  append32(bytes, 0);
  append32(bytes, 0xFFFFFFFF);
  bytes += name;
  append16(bytes, 1);
  append16(bytes, std::uint32_t(8 * values));
  for (int i = 0; i < values; ++i) {
    // Near 2^64: the uncompressed size.
    append32(bytes, 0xFFFFFFF0);
    // The upper half comes second, giving 2^64 - 16.
    append32(bytes, 0xFFFFFFFF);
  }
  return bytes;
}

// The record is the whole directory and starts at offset 0, with no local header or data in front
// of it.
std::string withDirectory(const std::string& record) {
  std::string bytes = record;
  std::string end;
  append32(end, 0x06054b50);
  append16(end, 0);
  append16(end, 0);
  append16(end, 1);
  append16(end, 1);
  append32(end, std::uint32_t(record.size()));
  append32(end, 0);
  append16(end, 0);
  return bytes + end;
}

TEST(ZipStreamReaderTest, Zip64Fields) {
  // Two values cover both sizes and leave the offset without one; a single value covers just the
  // uncompressed size.
  EXPECT_EQ(failureOf(withDirectory(zip64Record(2))), "ZIP64 extra field missing local header offset.");
  EXPECT_EQ(failureOf(withDirectory(zip64Record(1))), "ZIP64 extra field missing compressed size.");
  // Three values: a size near 2^64 is more than an entry may hold.
  ArchiveLimits unlimited{~0ull, ~0ull, ~0ull, ~0ull};
  const std::string huge = withDirectory(zip64Record(3));
  // The size is printed as a floating-point number, in which 2^64 - 16 rounds to 2^64. The limit
  // is the default of 1 GiB.
  EXPECT_EQ(failureOf(huge), "Archive entry 'big' size 1.8446744073709552e+19 is above the limit of 1073741824 set by "
                            "\"archival/maxEntrySize\".");
  // Without limits its records still do not fit the archive.
  EXPECT_EQ(failureOf(huge, unlimited), "Entry 'big' overlaps the central directory.");

  // An end record with markers needs its ZIP64 locator.
  std::string marked = endRecordOnly(0xFFFF);
  // The locator takes the 20 bytes before the end record. Here the record is at offset 0, so there
  // are none; the zeros put in front next give the room but not the signature.
  EXPECT_EQ(failureOf(marked), "Archive is missing the ZIP64 locator preceding the EOCD.");
  marked = std::string(20, '\0') + marked;
  EXPECT_EQ(failureOf(marked), "ZIP64 locator signature not found before EOCD.");
}

TEST(ZipStreamReaderTest, EntriesComeSortedAndMayNotOverlap) {
  TestZip zip = buildZip({{.name = "first", .content = "aaaa"}, {.name = "second", .content = "bbbb"}});
  // List the records in reverse order.
  const std::string first = zip.bytes.substr(zip.centralRecords[0], zip.centralRecords[1] - zip.centralRecords[0]);
  // The last central record ends where the end record begins.
  const std::string second = zip.bytes.substr(zip.centralRecords[1], zip.endRecord - zip.centralRecords[1]);
  std::string reversed = zip.bytes;
  // Swapping the records keeps their total length, so the directory offset and size in the end
  // record still hold.
  reversed.replace(zip.centralRecords[0], first.size() + second.size(), second + first);
  const Read read = readDirectory(reversed);
  ASSERT_EQ(read.status, ZipReadStatus::Ok) << read.message;
  ASSERT_EQ(read.entries.size(), 2u);
  // The order follows the positions of the local headers, not the order of the listing.
  EXPECT_EQ(read.entries[0].name, "first");
  EXPECT_EQ(read.entries[1].name, "second");

  // Two records naming the same bytes, and a record reaching into the
  // central directory.
  TestZip shared = zip;
  // Offset 42 is the position of the local header; both records now name the first one.
  shared.put32(shared.centralRecords[1] + 42, std::uint32_t(shared.localHeaders[0]));
  EXPECT_EQ(failureOf(shared.bytes), "Entries 'first' and 'second' overlap.");
  TestZip long_ = zip;
  // The entry is stored, so both sizes have to change together, or the check for unequal sizes
  // would refuse it first. 400 bytes reach far beyond the 4 that lie before the directory.
  long_.put32(long_.centralRecords[1] + 20, 400);
  long_.put32(long_.centralRecords[1] + 24, 400);
  EXPECT_EQ(failureOf(long_.bytes), "Entry 'second' overlaps the central directory.");
}

TEST(ZipStreamReaderTest, LimitsAreCheckedBeforeAnythingIsInflated) {
  // 64 MiB of zeros in fewer than 100,000 bytes is a ratio above 670, against a limit of 250. The
  // limit on the size of an entry, 1 GiB, is not reached, so the ratio alone refuses it.
  const TestZip bomb = buildZip({{.name = "zeros.bin", .zeros = 64ull << 20, .deflate = true}});
  EXPECT_LT(bomb.bytes.size(), 100000u);
  EXPECT_EQ(failureOf(bomb.bytes).find("Archive entry 'zeros.bin' compression ratio (its size over its compressed size) "),
            0u);
  EXPECT_NE(failureOf(bomb.bytes).find(" is above the limit of 250 set by \"archival/maxCompressionRatio\"."),
            std::string::npos);
  ArchiveLimits small;
  small.maxEntrySize = 1000;
  EXPECT_EQ(failureOf(buildZip({{.name = "a", .content = std::string(1001, 'a')}}).bytes, small),
            "Archive entry 'a' size 1001 is above the limit of 1000 set by \"archival/maxEntrySize\".");
  ArchiveLimits few;
  few.maxEntryCount = 2;
  EXPECT_EQ(failureOf(buildZip({{.name = "a"}, {.name = "b"}, {.name = "c"}}).bytes, few),
            "The number of archive entries 3 is above the limit of 2 set by \"archival/maxEntryCount\".");
  // Entries each within their limit, together above the total.
  ArchiveLimits total;
  total.maxTotalSize = 1500;
  const std::string pair =
      buildZip({{.name = "a", .content = std::string(1000, 'a')}, {.name = "b", .content = std::string(1000, 'b')}}).bytes;
  EXPECT_EQ(failureOf(pair, total),
            "The archive entries' total size 2000 is above the limit of 1500 set by \"archival/maxTotalSize\".");
  // Exactly the total of both entries: the limit itself is still allowed.
  total.maxTotalSize = 2000;
  EXPECT_EQ(readDirectory(pair, total).status, ZipReadStatus::Ok);
  // A name is refused by its length as its record is read (3,000 names of
  // 65,000 bytes held a frame 2 s): at the limit it is read.
  ArchiveLimits names;
  names.maxEntryNameLength = 40;
  EXPECT_EQ(failureOf(buildZip({{.name = "a"}, {.name = std::string(41, 'n')}}).bytes, names),
            "Archive entry name length 41 is above the limit of 40 set by \"archival/maxEntryNameLength\".");
  EXPECT_EQ(readDirectory(buildZip({{.name = std::string(40, 'n')}}).bytes, names).status, ZipReadStatus::Ok);
}

TEST(ZipStreamReaderTest, TheLimitsComeFromTheSettingsAndZeroLiftsOne) {
  settings::QORSettings settings;
  const ArchiveLimits defaults = archiveLimits(settings);
  EXPECT_EQ(defaults.maxEntrySize, 1ull << 30);
  EXPECT_EQ(defaults.maxTotalSize, 1ull << 30);
  EXPECT_EQ(defaults.maxCompressionRatio, 250u);
  EXPECT_EQ(defaults.maxEntryCount, 10000u);
  EXPECT_EQ(defaults.maxEntryNameLength, 4096u);
  // One positive value, two zeros and a negative one: the positive value is taken over, while zero
  // and -1 both become the largest 64-bit number, which no count or size can exceed.
  settings.archival.maxTotalSize = 1500;
  settings.archival.maxEntryNameLength = 0;
  settings.archival.maxEntryCount = 0;
  settings.archival.maxEntrySize = -1;
  const ArchiveLimits set = archiveLimits(settings);
  EXPECT_EQ(set.maxTotalSize, 1500u);
  EXPECT_EQ(set.maxEntryCount, ~0ull);
  EXPECT_EQ(set.maxEntrySize, ~0ull);
  EXPECT_EQ(set.maxEntryNameLength, ~0ull);
}

TEST(ZipStreamReaderTest, FirstReadAsksForTheTailOnceUntilItArrives) {
  std::string bytes = buildZip({{.name = "a", .content = "x"}}).bytes;
  // The padding makes the archive longer than the tail that is read, so the request has to start
  // in the middle. It also shifts the records away from the offsets written in them, which does
  // not matter as only the end record is looked for.
  bytes = std::string(70000, 'p') + bytes;
  auto trickle = std::make_shared<TrickleProvider>(bytes);
  DefaultArchiveDataProvider provider;
  provider.setCurrentResource(resourceOver(trickle), 0);
  ZipStreamReader reader;
  reader.archiveSize = bytes.size();
  EXPECT_EQ(reader.locateEndOfCentralDirectory(provider), ZipReadStatus::NeedMoreData);
  ASSERT_EQ(trickle->requests.size(), 1u);
  // 65,557 bytes are the 22 of the end record and the longest comment of 65,535, so the tail is
  // certain to hold the record.
  EXPECT_EQ(trickle->requests[0], std::make_pair(bytes.size() - 65557, std::uint64_t(bytes.size())));
  EXPECT_EQ(reader.locateEndOfCentralDirectory(provider), ZipReadStatus::NeedMoreData);
  // The range is still on its way, so asking again must not add a second request.
  EXPECT_EQ(trickle->requests.size(), 1u);
  // This only allows the delivery. The test does not call update() itself, so the bytes arrive
  // during the reader's next call, by way of the provider.
  trickle->release();
  EXPECT_EQ(reader.locateEndOfCentralDirectory(provider), ZipReadStatus::Ok);
}

TEST(ZipStreamReaderTest, LocalHeadersAndDescriptors) {
  TestZip zip = buildZip({{.name = "d.txt", .content = "descr", .descriptor = true, .descriptorSignature = false},
                          {.name = "s.txt", .content = "stored"}});
  DefaultArchiveDataProvider provider;
  provider.setCurrentResource(resourceOver(std::make_shared<compute::MemoryDataProvider>(toData(zip.bytes))), 0);
  ZipStreamReader reader;
  reader.archiveSize = zip.bytes.size();
  ASSERT_EQ(reader.locateEndOfCentralDirectory(provider), ZipReadStatus::Ok);
  ASSERT_EQ(reader.parseCentralDirectory(provider), ZipReadStatus::Ok);
  // A reference into the reader's list: reading the local header fills in the entry's data offset
  // there.
  ZipStreamEntry& described = reader.entries[0];
  ASSERT_EQ(reader.readLocalHeader(provider, described), ZipReadStatus::Ok);
  EXPECT_EQ(described.dataOffset, zip.dataOffsets[0]);
  // The 5 is the number of compressed bytes read, the length of "descr"; the descriptor is looked
  // for right behind them.
  EXPECT_EQ(reader.readDataDescriptor(provider, described, 5), ZipReadStatus::Ok);
  EXPECT_EQ(described.uncompressedSize, 5u);

  TestZip damaged = zip;
  // The descriptor (no signature: CRC, compressed, uncompressed) says 4.
  damaged.put32(damaged.dataOffsets[0] + 5 + 4, 4);
  // Breaks the signature of the second local header; the next line changes the first one's method,
  // at offset 8, from stored to deflated.
  damaged.put32(damaged.localHeaders[1], 0x12345678);
  damaged.put16(damaged.localHeaders[0] + 8, 8);
  ZipStreamReader again;
  again.archiveSize = damaged.bytes.size();
  DefaultArchiveDataProvider other;
  other.setCurrentResource(resourceOver(std::make_shared<compute::MemoryDataProvider>(toData(damaged.bytes))), 0);
  ASSERT_EQ(again.locateEndOfCentralDirectory(other), ZipReadStatus::Ok);
  // The central directory is untouched, so parsing succeeds; the damage shows only when the local
  // headers are read.
  ASSERT_EQ(again.parseCentralDirectory(other), ZipReadStatus::Ok);
  EXPECT_EQ(again.readLocalHeader(other, again.entries[0]), ZipReadStatus::Error);
  EXPECT_EQ(again.errorMessage, "Entry 'd.txt' reports mismatching compression methods (central=0 local=8).");
  EXPECT_EQ(again.readLocalHeader(other, again.entries[1]), ZipReadStatus::Error);
  EXPECT_EQ(again.errorMessage, "Entry 's.txt' has an invalid local header signature.");
  // Reading this entry's local header failed, so its data offset is set by hand to reach the check
  // of the descriptor.
  again.entries[0].dataOffset = damaged.dataOffsets[0];
  EXPECT_EQ(again.readDataDescriptor(other, again.entries[0], 5), ZipReadStatus::Error);
  EXPECT_EQ(again.errorMessage, "Entry 'd.txt' data descriptor reports compressed size 4 but 5 bytes were read.");
}

}  // namespace
}  // namespace qor::scene::archival::testing
