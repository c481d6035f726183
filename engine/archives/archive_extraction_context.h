// What a streamed archive load keeps while it reads and inflates the
// archive entry by entry: the reader's state (zip_stream_reader.h), the
// entry in progress, and what the finished entries became.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <zlib.h>

#include "engine/archives/archive_document_load.h"
#include "engine/archives/zip_stream_reader.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/buffer_writer.h"

namespace qor::scene::archival {

enum class ExtractedEntryKind : std::int32_t { SceneDocument = 0, BlocksDocument = 1, Resource = 2, None = 3 };

struct ArchiveExtractionContext : ZipStreamReader {
  ArchiveExtractionContext() = default;
  ~ArchiveExtractionContext();
  ArchiveExtractionContext(const ArchiveExtractionContext&) = delete;
  ArchiveExtractionContext& operator=(const ArchiveExtractionContext&) = delete;

  // Ends the inflater if it is active.
  void endInflater();

  bool entryInProgress = false;
  bool allEntriesProcessed = false;
  std::uint64_t entryDataOffset = 0;
  std::uint64_t currentEntryIndex = 0;
  std::string currentEntryName;
  ExtractedEntryKind currentEntryKind = ExtractedEntryKind::None;
  std::uint32_t currentEntryMimeType = 19;
  // The entry's bytes go to currentEntryWriter instead of currentEntryData.
  bool currentEntryToFile = false;
  // Uncompressed bytes delivered, stored bytes consumed.
  std::uint64_t currentEntryBytesWritten = 0;
  std::uint64_t currentEntryBytesRead = 0;
  bool currentEntryDeflated = false;
  // The CRC-32 of the bytes delivered so far.
  std::uint32_t currentEntryCrc = 0;
  std::vector<std::uint8_t> chunkBuffer;
  std::vector<std::uint8_t> inflateInput;
  resource::BufferBytes currentEntryData;
  bool readAheadActive = false;
  std::uint64_t readAheadEnd = 0;
  std::unique_ptr<resource::BufferWriter> currentEntryWriter;
  z_stream inflater{};
  bool inflaterActive = false;
  bool inflaterFinished = false;
  std::string documentEntryName;
  std::string compressedDocumentEntryName;
  std::string foreignDocumentEntryName;
  std::string resourceKeyPrefix;
  // 0 none, 1 zstd.
  std::uint8_t documentCompression = 0;
  std::string document;
  bool documentFound = false;
  // The buffers and keys of the finished resource entries.
  ExtractedResources extracted;
  bool callbackInProgress = false;
};

}  // namespace qor::scene::archival
