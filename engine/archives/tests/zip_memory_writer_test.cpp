#include "engine/archives/zip_memory_archive.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/archives/archive_data_provider.h"
#include "engine/archives/tests/test_zip_builder.h"
#include "engine/archives/zip_stream_reader.h"

namespace qor::scene::archival::testing {
namespace memory_writer {

struct File {
  std::string name;
  std::string bytes;
};

// The archive of `files` as the writer made it when the library deflated
// every entry itself (with its default level, 9), folders first.
std::string libraryDeflated(const std::vector<File>& files) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  EXPECT_NE(archive, nullptr);
  if (archive == nullptr) return {};
  zip_source_keep(target);
  std::set<std::string> folders;
  for (const File& file : files) {
    for (std::size_t slash = file.name.find('/'); slash != std::string::npos; slash = file.name.find('/', slash + 1)) {
      const std::string folder = file.name.substr(0, slash + 1);
      if (folders.insert(folder).second) zip_dir_add(archive, folder.c_str(), ZIP_FL_ENC_UTF_8);
    }
    zip_source_t* source = zip_source_buffer(archive, file.bytes.data(), file.bytes.size(), 0);
    EXPECT_GE(zip_file_add(archive, file.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
  }
  EXPECT_EQ(zip_close(archive), 0);
  zip_stat_t stat;
  zip_stat_init(&stat);
  zip_source_stat(target, &stat);
  std::string bytes(stat.size, '\0');
  zip_source_open(target);
  zip_source_read(target, bytes.data(), bytes.size());
  zip_source_close(target);
  zip_source_free(target);
  return bytes;
}

// zlib's raw deflate at level 9, as the library runs it.
EntryDeflate zlibLevel9() {
  EntryDeflate zlib;
  zlib.levelBits = 2;
  zlib.deflate = [](std::span<const std::uint8_t> input) -> std::optional<DeflatedBytes> {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    const uLong bound = deflateBound(&stream, uLong(input.size()));
    DeflatedBytes out{std::make_unique<std::uint8_t[]>(bound), 0};
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = uInt(input.size());
    stream.next_out = out.bytes.get();
    stream.avail_out = uInt(bound);
    const int result = ::deflate(&stream, Z_FINISH);
    out.size = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
  };
  return zlib;
}

std::string written(const std::vector<File>& files, EntryDeflate deflate) {
  auto writer = ZipMemoryWriter::create(std::move(deflate));
  EXPECT_TRUE(writer.hasValue());
  if (!writer.hasValue()) return {};
  for (const File& file : files) EXPECT_TRUE(writer->addFile(file.name, file.bytes.data(), file.bytes.size()));
  auto archive = writer->close();
  EXPECT_TRUE(archive.hasValue());
  if (!archive.hasValue()) return {};
  return {reinterpret_cast<const char*>(archive->bytes.get()), archive->size};
}

// Entries of random bytes, of text and of both, of sizes around the
// library's first read (8 KiB): it stores an entry whose stream ends
// within one read but is no shorter than the entry (8,186 random bytes
// deflate to 8,191, 8,187 to 8,192, which fills the read).
std::vector<File> seededFiles(std::uint32_t seed) {
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // Seed 0: the edges themselves, in random bytes.
  if (seed == 0) {
    std::vector<File> edges;
    for (const std::size_t size : {0, 1, 8186, 8187}) {
      File file{"edges/" + std::to_string(size) + ".bin", std::string(size, '\0')};
      for (char& byte : file.bytes) byte = char(next());
      edges.push_back(std::move(file));
    }
    return edges;
  }
  const std::vector<std::size_t> sizes{0, 1, 2, 100, 8186, 8187, 8191, 8192, 8193, 20000, 300000};
  std::vector<File> files;
  const std::size_t count = 3 + next() % 6;
  for (std::size_t i = 0; i < count; ++i) {
    File file;
    file.name = (next() % 2 ? "fonts/" : next() % 2 ? "images/a/" : "") + std::to_string(i) + ".bin";
    const std::size_t size = sizes[next() % sizes.size()];
    const std::uint32_t kind = next() % 3;
    while (file.bytes.size() < size) {
      if (kind == 0 || (kind == 2 && next() % 2)) file.bytes += char(next());
      else file.bytes += "\"graphic\": {\"width\": " + std::to_string(next() % 100) + "}, ";
    }
    file.bytes.resize(size);
    files.push_back(std::move(file));
  }
  return files;
}

// With the library's deflate in its place, the writer writes what the
// library wrote itself, byte for byte: only the deflate stream (and the
// level bits that describe it) is the writer's own.
TEST(ZipMemoryWriter, WritesTheLibrarysArchiveByteForByteWithTheLibrarysDeflate) {
  for (std::uint32_t seed = 0; seed <= 40; ++seed) {
    const std::vector<File> files = seededFiles(seed);
    std::string ours;
    std::string library;
    // Both within one second, so that their entries' times agree.
    for (int attempt = 0; attempt < 5; ++attempt) {
      const std::time_t before = std::time(nullptr);
      ours = written(files, zlibLevel9());
      library = libraryDeflated(files);
      if (std::time(nullptr) == before) break;
    }
    ASSERT_FALSE(library.empty());
    EXPECT_EQ(ours, library) << "seed " << seed;
  }
}

types::Data dataOf(const std::string& bytes) {
  types::Data data(std::make_unique<std::byte[]>(bytes.size()), std::uint32_t(bytes.size()));
  std::memcpy(data.bytes.get(), bytes.data(), bytes.size());
  return data;
}

// The central directory as a load reads it.
std::vector<ZipStreamEntry> records(const types::Data& archive) {
  DefaultArchiveDataProvider provider;
  provider.setCurrentResource(resourceOver(std::make_shared<compute::MemoryDataProvider>(archive)), 0);
  ZipStreamReader reader;
  reader.archiveSize = archive.size;
  EXPECT_EQ(reader.locateEndOfCentralDirectory(provider), ZipReadStatus::Ok) << reader.errorMessage;
  EXPECT_EQ(reader.parseCentralDirectory(provider), ZipReadStatus::Ok) << reader.errorMessage;
  return reader.entries;
}

// An archive deflated by libdeflate holds what the library's holds: the
// same entries in the same order, each of the same method, size, CRC-32
// and flags (the level bits apart), which read back to the same bytes.
TEST(ZipMemoryWriter, DeflatesItsEntriesIntoTheEntriesOfTheLibrarysArchive) {
  for (std::uint32_t seed = 0; seed <= 40; ++seed) {
    const std::vector<File> files = seededFiles(seed);
    const types::Data ours = dataOf(written(files, archiveEntryDeflate()));
    const types::Data library = dataOf(libraryDeflated(files));
    const std::vector<ZipStreamEntry> read = records(ours);
    const std::vector<ZipStreamEntry> expected = records(library);
    ASSERT_EQ(read.size(), expected.size()) << "seed " << seed;
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].name, expected[i].name) << "seed " << seed;
      EXPECT_EQ(read[i].compressionMethod, expected[i].compressionMethod) << read[i].name << ", seed " << seed;
      EXPECT_EQ(read[i].uncompressedSize, expected[i].uncompressedSize) << read[i].name;
      EXPECT_EQ(read[i].crc32, expected[i].crc32) << read[i].name;
      EXPECT_EQ(read[i].flags & ~6, expected[i].flags & ~6) << read[i].name;
    }
    std::map<std::string, std::string> contents;
    for (const File& file : files) contents[file.name] = file.bytes;
    auto reader = ZipMemoryReader::open(ours);
    ASSERT_TRUE(reader.has_value());
    for (std::size_t i = 0; i < reader->entries().size(); ++i) {
      const std::string& name = reader->entries()[i].name;
      std::string bytes;
      const auto failure = reader->readEntry(i, 4096, [&](const std::uint8_t* data, std::size_t size) {
        bytes.append(reinterpret_cast<const char*>(data), size);
        return true;
      }, "sink");
      EXPECT_FALSE(failure.has_value()) << *failure;
      EXPECT_EQ(bytes, name.back() == '/' ? "" : contents.at(name)) << name;
    }
  }
}

}  // namespace memory_writer
}  // namespace qor::scene::archival::testing
