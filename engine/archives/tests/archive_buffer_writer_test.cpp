/*
 * Writes archives with ArchiveBufferWriter into memory and reads them back, so the bytes are
 * judged mostly by what readers find in them. contentsOf turns an archive into name and content
 * pairs through ZipMemoryReader, and the large archive also goes through ZipStreamReader. The last
 * test leaves archives aside and holds the memory and file buffer writers to the same offset and
 * growth behaviour.
 */
#include "engine/archives/archive_buffer_writer.h"

#include <gtest/gtest.h>

#include "engine/archives/tests/test_zip_builder.h"
#include "engine/archives/zip_memory_archive.h"
#include "engine/archives/zip_stream_reader.h"
#include "engine/archives/archive_data_provider.h"
#include "engine/resources/buffer_writer.h"

namespace qor::scene::archival::testing {
namespace {

std::string messageOf(const Error& error) {
  std::string text = error.getMessage();
  // One trailing newline is dropped so that the tests can compare the plain sentence.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The names and contents of an archive as the ZIP library reads it.
std::vector<std::pair<std::string, std::string>> contentsOf(const types::Data& archive) {
  std::vector<std::pair<std::string, std::string>> contents;
  auto reader = ZipMemoryReader::open(archive);
  // This check matters on its own: an unreadable archive returns the same empty list as one
  // without entries.
  EXPECT_TRUE(reader.has_value());
  if (!reader) return contents;
  for (std::size_t i = 0; i < reader->entries().size(); ++i) {
    std::string bytes;
    const auto failure = reader->readEntry(
        i, 7,
        [&bytes](const std::uint8_t* data, std::size_t size) {
          bytes.append(reinterpret_cast<const char*>(data), size);
          return true;
        },
        "");
    EXPECT_FALSE(failure.has_value()) << *failure;
    contents.emplace_back(reader->entries()[i].name, bytes);
  }
  return contents;
}

ArchiveBufferWriter newWriter() { return ArchiveBufferWriter(std::make_unique<resource::MemoryBufferWriter>()); }

TEST(ArchiveBufferWriterTest, WritesTheDocumentDirectoriesAndChunkedResources) {
  ArchiveBufferWriter writer = newWriter();
  EXPECT_EQ(messageOf(writer.addDirectoryEntry("x").error()), "Archive not initialized.");
  ASSERT_TRUE(writer.initialize().hasValue());
  EXPECT_EQ(messageOf(writer.initialize().error()), "Archive already initialized.");
  ASSERT_TRUE(writer.addSerializedData("scene.scene", "QOR1document").hasValue());
  ASSERT_TRUE(writer.addDirectoryEntry("images").hasValue());
  ASSERT_TRUE(writer.beginResource("{{scene_root}}/images/a.png", 6).hasValue());
  // The announced 6 bytes arrive as two chunks of 3. The refused second begin must leave the first
  // resource open, which the chunks after it show.
  EXPECT_EQ(messageOf(writer.beginResource("other", 1).error()), "Resource already begun.");
  ASSERT_TRUE(writer.writeResourceChunk("abc", 3).hasValue());
  ASSERT_TRUE(writer.writeResourceChunk("def", 3).hasValue());
  ASSERT_TRUE(writer.finishResource().hasValue());
  EXPECT_EQ(messageOf(writer.writeResourceChunk("x", 1).error()), "No resource begun or entry not open.");
  ASSERT_TRUE(writer.beginResource("empty", 0).hasValue());
  ASSERT_TRUE(writer.finishResource().hasValue());
  auto archive = writer.finalize();
  ASSERT_TRUE(archive.hasValue());
  EXPECT_EQ(toText(archive.value()).substr(0, 4), "PK\x03\x04");
  // The directory gains a trailing slash, the {{scene_root}}/ prefix is gone, and entries keep the
  // order in which they were added.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"scene.scene", "QOR1document"}, {"images/", ""}, {"images/a.png", "abcdef"}, {"empty", ""}};
  EXPECT_EQ(contentsOf(archive.value()), expected);
}

TEST(ArchiveBufferWriterTest, AnArchiveWithoutEntriesListsNone) {
  ArchiveBufferWriter writer = newWriter();
  ASSERT_TRUE(writer.initialize().hasValue());
  auto archive = writer.finalize();
  ASSERT_TRUE(archive.hasValue());
  // The end record alone: a 4-byte signature, four 2-byte fields, two 4-byte fields and a 2-byte
  // comment length, 4 + 8 + 8 + 2 = 22.
  EXPECT_EQ(archive->size, 22u);
  EXPECT_TRUE(contentsOf(archive.value()).empty());
}

TEST(ArchiveBufferWriterTest, ManyEntriesGetZip64EndRecords) {
  ArchiveBufferWriter writer = newWriter();
  ASSERT_TRUE(writer.initialize().hasValue());
  // One more than a 16-bit count can express (65535), so the true count has to come from the ZIP64
  // record.
  constexpr int kEntries = 65536;
  for (int i = 0; i < kEntries; ++i) ASSERT_TRUE(writer.addSerializedData(std::to_string(i), "x").hasValue());
  auto archive = writer.finalize();
  ASSERT_TRUE(archive.hasValue());
  // The streaming reader and the ZIP library both find every entry.
  DefaultArchiveDataProvider provider;
  provider.setCurrentResource(resourceOver(std::make_shared<compute::MemoryDataProvider>(archive.value())), 0);
  ZipStreamReader reader;
  reader.archiveSize = archive->size;
  reader.limits.maxEntryCount = kEntries;
  // Locating comes first, because parsing needs the directory's place from it.
  ASSERT_EQ(reader.locateEndOfCentralDirectory(provider), ZipReadStatus::Ok) << reader.errorMessage;
  ASSERT_EQ(reader.parseCentralDirectory(provider), ZipReadStatus::Ok) << reader.errorMessage;
  EXPECT_EQ(reader.entries.size(), std::size_t(kEntries));
  EXPECT_EQ(reader.entryCount, std::uint64_t(kEntries));
  auto opened = ZipMemoryReader::open(archive.value());
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->entries().size(), std::size_t(kEntries));
}

TEST(BufferWriterTest, WritesAtOffsetsAndGrowsWithZeros) {
  resource::MemoryBufferWriter memory;
  resource::FileBufferWriter file("");
  ASSERT_TRUE(file.isValid());
  for (resource::BufferWriter* writer : {static_cast<resource::BufferWriter*>(&memory),
                                         static_cast<resource::BufferWriter*>(&file)}) {
    // Writing 2 bytes at offset 4 of an empty buffer gives size 6 and zeros in the gap; the
    // expected text needs its explicit length because it begins with zero bytes.
    writer->writeAt(4, "ab", 2);
    EXPECT_EQ(writer->size(), 6u);
    EXPECT_EQ(std::string(static_cast<const char*>(writer->data()), 6), std::string("\0\0\0\0ab", 6));
    writer->writeAt(1, "z", 1);
    EXPECT_EQ(writer->size(), 6u);
    // Even a write of no bytes extends the buffer to its offset.
    writer->writeAt(10, "", 0);
    EXPECT_EQ(writer->size(), 10u);
  }
  // A write past the first 64 MiB remaps; the bytes stay.
  file.writeAt(64ull << 20, "q", 1);
  EXPECT_EQ(file.size(), (64ull << 20) + 1);
  // The pointer is asked for again because a remap can move the bytes.
  EXPECT_EQ(static_cast<const char*>(file.data())[4], 'a');
  resource::FileBufferWriter missing("/nonexistent/folder");
  EXPECT_FALSE(missing.isValid());
  // Without a file behind it the writer ignores the write, so size and data stay empty.
  missing.writeAt(0, "x", 1);
  EXPECT_EQ(missing.size(), 0u);
  EXPECT_EQ(missing.data(), nullptr);
}

}  // namespace
}  // namespace qor::scene::archival::testing
