// Feeds arbitrary bytes to the streaming ZIP reader: the end records, the
// central directory, every entry's local header, its stored bytes and its
// data descriptor, read from a provider whose ranges arrive only after they
// were asked for. Built only with clang and libFuzzer (see scripts/fuzz.sh).
//
// With QOR_FUZZ_WRITE_SEEDS=<dir> in the environment the program instead
// writes a few archives of its own into <dir> (stored and deflated entries,
// data descriptors, a comment, ZIP64 end records) and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/archives/archive_buffer_writer.h"
#include "engine/archives/archive_data_provider.h"
#include "engine/archives/tests/test_zip_builder.h"
#include "engine/archives/zip_stream_reader.h"
#include "engine/resources/buffer_writer.h"

namespace {

using namespace qor::scene::archival;
using testing::TestEntry;

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void writeSeeds(const std::string& dir) {
  writeFile(dir + "/stored.zip", testing::buildZip({{.name = "scene.scene", .content = "QOR1e30="},
                                                    {.name = "images/", .content = ""},
                                                    {.name = "images/1.png", .content = std::string(300, 'p')}})
                                     .bytes);
  writeFile(dir + "/deflated.zip",
            testing::buildZip({{.name = "blocks.blocks", .content = std::string(500, 'b'), .deflate = true},
                               {.name = "fonts/2.ttf", .content = "font", .deflate = true, .descriptor = true},
                               {.name = "x", .content = "y", .descriptor = true, .descriptorSignature = false}},
                              "a comment")
                .bytes);
  ArchiveBufferWriter writer(std::make_unique<qor::resource::MemoryBufferWriter>());
  (void)writer.initialize();
  for (int i = 0; i < 70; ++i) (void)writer.addSerializedData(std::to_string(i), "entry");
  if (auto archive = writer.finalize(); archive.hasValue()) writeFile(dir + "/writer.zip", testing::toText(*archive));
}

// Repeats a step while it waits for bytes; each repetition lets the asked
// range arrive.
template <typename Step>
ZipReadStatus untilSettled(Step step) {
  ZipReadStatus status = step();
  for (int round = 0; round < 8 && status == ZipReadStatus::NeedMoreData; ++round) status = step();
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("QOR_FUZZ_WRITE_SEEDS")) {
    writeSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto trickle = std::make_shared<testing::TrickleProvider>(std::string(reinterpret_cast<const char*>(data), size));
  trickle->automatic = true;
  DefaultArchiveDataProvider provider;
  provider.setCurrentResource(testing::resourceOver(trickle), 0);
  ZipStreamReader reader;
  reader.archiveSize = size;
  reader.limits.maxEntryCount = 1000;
  reader.limits.maxTotalSize = 16 << 20;
  if (untilSettled([&] { return reader.locateEndOfCentralDirectory(provider); }) != ZipReadStatus::Ok) return 0;
  if (untilSettled([&] { return reader.parseCentralDirectory(provider); }) != ZipReadStatus::Ok) return 0;
  std::vector<std::uint8_t> chunk(4096);
  for (ZipStreamEntry& entry : reader.entries) {
    if (untilSettled([&] { return reader.readLocalHeader(provider, entry); }) != ZipReadStatus::Ok) return 0;
    const std::uint64_t stored = entry.compressionMethod == 8 ? entry.compressedSize : entry.uncompressedSize;
    for (std::uint64_t done = 0; done < stored;) {
      const std::uint64_t length = std::min<std::uint64_t>(chunk.size(), stored - done);
      const auto read = [&] {
        return reader.readExact(provider, size, entry.dataOffset + done, length, chunk.data(), length);
      };
      if (untilSettled(read) != ZipReadStatus::Ok) return 0;
      done += length;
    }
    if (entry.hasDataDescriptor &&
        untilSettled([&] { return reader.readDataDescriptor(provider, entry, stored); }) != ZipReadStatus::Ok) {
      return 0;
    }
  }
  return 0;
}
