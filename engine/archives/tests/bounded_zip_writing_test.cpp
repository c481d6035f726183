/*
 * Writes archives with writeZipWithinLimits and checks that they can be loaded under the same
 * limits and still hold the original bytes. Test data goes through entriesOf to the writer, then
 * loadCheck parses the result's central directory as a load would and readBack inflates it through
 * a second reader. Whether an entry was stored or deflated is told from its sizes alone: equal
 * sizes mean stored, a much smaller compressed size means deflated.
 */
#include "engine/archives/bounded_zip_writing.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/archives/archive_data_provider.h"
#include "engine/archives/tests/test_zip_builder.h"
#include "engine/archives/zip_memory_archive.h"
#include "engine/archives/zip_stream_reader.h"

namespace qor::scene::archival::testing {
namespace {

// The status and message of reading the archive's central directory as a
// load does, under `limits`.
std::pair<ZipReadStatus, std::string> loadCheck(const types::Data& archive, const ArchiveLimits& limits) {
  DefaultArchiveDataProvider provider;
  provider.setCurrentResource(resourceOver(std::make_shared<compute::MemoryDataProvider>(archive)), 0);
  ZipStreamReader reader;
  // The size and the limits have to be in place before the first call: the end record is searched
  // from the archive's end, and the entries are judged against the limits.
  reader.archiveSize = archive.size;
  reader.limits = limits;
  ZipReadStatus status = reader.locateEndOfCentralDirectory(provider);
  // Parsing needs the directory position that locating found, so a failure there is returned with
  // its own message.
  if (status == ZipReadStatus::Ok) status = reader.parseCentralDirectory(provider);
  return {status, reader.errorMessage};
}

// Each entry's name with its compressed and inflated sizes, and its bytes.
struct Written {
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> sizes;
  std::map<std::string, std::string> contents;
};

// An archive that does not open fails the test and gives an empty result, so a caller's later at()
// throws instead of comparing made-up values.
Written readBack(const types::Data& archive) {
  auto reader = ZipMemoryReader::open(archive);
  EXPECT_TRUE(reader.has_value());
  Written written;
  if (!reader) return written;
  for (std::size_t i = 0; i < reader->entries().size(); ++i) {
    const ZipMemoryEntry& entry = reader->entries()[i];
    written.sizes[entry.name] = {entry.compressedSize, entry.size};
    std::string& text = written.contents[entry.name];
    // The sink appends, so the text comes out whole however many pieces the reader hands over.
    const auto failure = reader->readEntry(i, 1 << 16, [&](const std::uint8_t* bytes, std::size_t size) {
      text.append(reinterpret_cast<const char*>(bytes), size);
      return true;
    }, "sink");
    EXPECT_FALSE(failure.has_value()) << *failure;
  }
  return written;
}

// A linear congruential generator modulo 2^32: the same seed gives the same bytes, so a failure
// repeats. The top byte is taken because the low bits of such a generator repeat after short
// periods.
std::string pseudoRandom(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = char(seed >> 24);
  }
  return bytes;
}

// The entries point into the strings of `files` and do not own the bytes, so `files` must outlive
// them.
std::vector<ZipEntryBytes> entriesOf(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<ZipEntryBytes> entries;
  for (const auto& [name, bytes] : files) entries.push_back({name, bytes.data(), bytes.size(), name});
  return entries;
}

TEST(BoundedZipWriting, StoresTheEntriesThatWouldInflateBeyondTheRatioAndDeflatesTheRest) {
  // 2 MiB of one letter deflates about a thousand times; the text of words
  // about three times; random bytes not at all.
  std::string words;
  while (words.size() < (3u << 20)) words += pseudoRandom(8, std::uint32_t(words.size())) + " ";
  // Six letters carry about 2.6 bits each, which is why this text shrinks to about a third. A byte
  // of 200 becomes 'c' (200 % 6 = 2); spaces stay.
  for (char& c : words) c = c == ' ' ? ' ' : char('a' + (std::uint8_t(c) % 6));
  const std::vector<std::pair<std::string, std::string>> files{
      {"scene.scene", std::string(2u << 20, 'a')}, {"words.txt", words}, {"images/1.bin", pseudoRandom(1 << 20, 7)}};
  const ArchiveLimits limits;
  const auto entries = entriesOf(files);

  // Written as the library deflates everything, the load refuses it.
  auto plain = ZipMemoryWriter::create();
  ASSERT_TRUE(plain.hasValue());
  for (const ZipEntryBytes& entry : entries) ASSERT_TRUE(plain->addFile(entry.name, entry.bytes, entry.size));
  auto deflated = plain->close();
  ASSERT_TRUE(deflated.hasValue());
  const auto refused = loadCheck(deflated.value(), limits);
  EXPECT_EQ(refused.first, ZipReadStatus::Error);
  // Only both ends of the message are compared, as the ratio between them depends on the deflate
  // stream.
  EXPECT_TRUE(refused.second.starts_with("Archive entry 'scene.scene' compression ratio")) << refused.second;
  EXPECT_TRUE(refused.second.ends_with("set by \"archival/maxCompressionRatio\".")) << refused.second;

  auto archive = writeZipWithinLimits(entries, limits);
  ASSERT_TRUE(archive.hasValue());
  const auto accepted = loadCheck(archive.value(), limits);
  EXPECT_EQ(accepted.first, ZipReadStatus::Ok) << accepted.second;
  const Written written = readBack(archive.value());
  for (const auto& [name, bytes] : files) EXPECT_EQ(written.contents.at(name), bytes) << name;
  EXPECT_EQ(written.sizes.at("scene.scene").first, written.sizes.at("scene.scene").second);
  // Shows that one entry over the ratio does not cause the others to be stored too.
  EXPECT_LT(written.sizes.at("words.txt").first, words.size() / 2);
}

TEST(BoundedZipWriting, StoresEveryEntryWhenSmallEntriesTogetherInflateBeyondTheRatio) {
  // Entries of up to 1 MiB may grow more than the ratio, an archive may not.
  std::vector<std::pair<std::string, std::string>> files;
  // At exactly 1 MiB no entry breaks the ratio alone, but 4 MiB deflated about a thousand times is
  // far above it. Different letters would reveal swapped contents.
  for (int i = 0; i < 4; ++i) files.emplace_back("fonts/" + std::to_string(i) + ".bin", std::string(1u << 20, char('a' + i)));
  const ArchiveLimits limits;
  auto archive = writeZipWithinLimits(entriesOf(files), limits);
  ASSERT_TRUE(archive.hasValue());
  const auto accepted = loadCheck(archive.value(), limits);
  EXPECT_EQ(accepted.first, ZipReadStatus::Ok) << accepted.second;
  const Written written = readBack(archive.value());
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(written.contents.at(name), bytes) << name;
    EXPECT_EQ(written.sizes.at(name).first, bytes.size()) << name;
  }
}

TEST(BoundedZipWriting, DeflatesEverythingWithoutARatioLimit) {
  const std::vector<std::pair<std::string, std::string>> files{{"scene.scene", std::string(2u << 20, 'a')}};
  ArchiveLimits limits;
  limits.maxCompressionRatio = std::numeric_limits<std::uint64_t>::max();
  auto archive = writeZipWithinLimits(entriesOf(files), limits);
  ASSERT_TRUE(archive.hasValue());
  const Written written = readBack(archive.value());
  // 2 MiB in under 64 KiB is a ratio above 32, which a stored entry could not reach.
  EXPECT_LT(written.sizes.at("scene.scene").first, 64u << 10);
  EXPECT_EQ(written.contents.at("scene.scene"), files[0].second);
}

}  // namespace
}  // namespace qor::scene::archival::testing
