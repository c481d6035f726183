// One ZIP archive built in memory, entry by entry: the document as one
// entry, each resource streamed into its own entry in chunks, then the
// finished archive as one byte buffer. Every entry is stored, with the
// current time.
//
// Calling order: initialize; then any sequence of addSerializedData,
// addDirectoryEntry and resource triples (beginResource, writeResourceChunk
// any number of times, finishResource), never nested; then finalize once.
// A failed operation leaves the writer as it was; the ZIP writer's negative
// error number is the error's "zipErrorCode".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::resource {
class BufferWriter;
}  // namespace qor::resource

namespace qor::scene::archival {

class ArchiveBufferWriter {
 public:
  explicit ArchiveBufferWriter(std::unique_ptr<resource::BufferWriter> buffer);
  ~ArchiveBufferWriter();
  ArchiveBufferWriter(const ArchiveBufferWriter&) = delete;
  ArchiveBufferWriter& operator=(const ArchiveBufferWriter&) = delete;

  // "SCENE.ARCHIVE_WRITER_ALREADY_INITIALIZED" the second time.
  Result<void> initialize();
  // Every operation below fails with "SCENE.ARCHIVE_WRITER_NOT_INITIALIZED"
  // before initialize.
  Result<void> addSerializedData(const std::string& name, const std::string& data);
  // The name with a "/" appended when it lacks one (an empty name stays).
  Result<void> addDirectoryEntry(const std::string& name);
  // The entry is the name without "{{scene_root}}/"; "SCENE.ARCHIVE_RESOURCE_ALREADY_BEGUN"
  // while another resource is open.
  Result<void> beginResource(const std::string& name, std::uint64_t size);
  // "SCENE.ARCHIVE_NO_RESOURCE_BEGUN" without an open resource.
  Result<void> writeResourceChunk(const void* data, std::uint32_t size);
  Result<void> finishResource();
  // A copy of the archive's bytes; an archive of 4 GiB or more, or one whose
  // copy cannot be allocated, gives "SCENE.ARCHIVE_RESOURCES_TOO_LARGE".
  Result<types::Data> finalize();

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace qor::scene::archival
