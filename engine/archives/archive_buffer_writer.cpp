/*
 * Builds a zip archive in a resource buffer and hands out a copy of its bytes. Calls go in order:
 * initialize, then entries, then finalize. An entry is written either whole in one call or as a
 * resource, which is begun, fed in chunks and finished, with one resource at a time. The zip
 * writer's status codes are turned into errors that carry the code.
 */
#include "engine/archives/archive_buffer_writer.h"

#include <cstring>
#include <new>
#include <optional>

#include "engine/archives/stored_zip_writer.h"
#include "engine/resources/buffer_writer.h"
#include "engine/utils/string_utils.h"

namespace qor::scene::archival {

struct ArchiveBufferWriter::State {
  std::unique_ptr<resource::BufferWriter> buffer;
  std::optional<StoredZipWriter> zipWriter;
  std::unique_ptr<BufferWriterZipStream> outputStream;
  // The name as the caller gave it; not empty means a resource has been begun.
  std::string currentResource;
  std::string currentEntryName;
  // Set once the zip entry has really opened, so chunks are refused after a failed open.
  bool entryOpen = false;
  bool initialized = false;
};

namespace {

// The default argument is evaluated where zipError is called, so the error records the failing
// step's place, not this helper.
Error zipError(ErrorId id, int code, std::source_location location = std::source_location::current()) {
  return Error(id, {{"zipErrorCode", std::int64_t(code)}}, location);
}

}  // namespace

ArchiveBufferWriter::ArchiveBufferWriter(std::unique_ptr<resource::BufferWriter> buffer)
    : state(std::make_unique<State>()) {
  // A null buffer is accepted here and reported by initialize.
  state->buffer = std::move(buffer);
}

ArchiveBufferWriter::~ArchiveBufferWriter() {
  // The zip writer refers to the stream, and the stream to the buffer, so they go in that order.
  // Left to the members' own order, the stream would be destroyed before the zip writer.
  state->zipWriter.reset();
  state->outputStream.reset();
  if (state->buffer) state->buffer->close();
}

Result<void> ArchiveBufferWriter::initialize() {
  if (state->initialized) return makeError(ErrorId::SCENE_ARCHIVE_WRITER_ALREADY_INITIALIZED);
  state->outputStream = std::make_unique<BufferWriterZipStream>();
  // A plain pointer: the buffer stays owned by the state and has to outlive the stream.
  state->outputStream->sink = state->buffer.get();
  if (state->buffer == nullptr) return makeError(ErrorId::SCENE_ZIP_WRITER_CREATE_FAILED);
  state->zipWriter.emplace(*state->outputStream);
  if (const int status = state->zipWriter->open(); status != 0) {
    return zipError(ErrorId::SCENE_ZIP_WRITER_OPEN_FAILED, status);
  }
  // Set last, so after a failed open the other methods still answer that the writer is not
  // initialized.
  state->initialized = true;
  return {};
}

Result<void> ArchiveBufferWriter::addSerializedData(const std::string& name, const std::string& data) {
  if (!state->initialized) return makeError(ErrorId::SCENE_ARCHIVE_WRITER_NOT_INITIALIZED);
  state->currentEntryName = name;
  // The entry's full size is passed before any of its bytes.
  if (const int status = state->zipWriter->openEntry(name, data.size()); status != 0) {
    return zipError(ErrorId::SCENE_ZIP_ENTRY_OPEN_FAILED, status);
  }
  // writeEntry signals failure by a negative result, unlike open and close, where any nonzero
  // status is a failure.
  if (const auto written = state->zipWriter->writeEntry(data.data(), data.size()); written < 0) {
    (void)state->zipWriter->closeEntry();
    return zipError(ErrorId::SCENE_ZIP_ENTRY_WRITE_FAILED, int(written));
  }
  if (const int status = state->zipWriter->closeEntry(); status != 0) {
    return zipError(ErrorId::SCENE_ZIP_ENTRY_CLOSE_FAILED, status);
  }
  state->currentEntryName.clear();
  return {};
}

Result<void> ArchiveBufferWriter::addDirectoryEntry(const std::string& name) {
  if (!state->initialized) return makeError(ErrorId::SCENE_ARCHIVE_WRITER_NOT_INITIALIZED);
  // Zip marks a directory by a trailing slash: "images" becomes "images/", while "images/" and an
  // empty name stay as they are.
  state->currentEntryName = !name.empty() && name.back() != '/' ? name + "/" : name;
  if (const int status = state->zipWriter->openEntry(state->currentEntryName, 0); status != 0) {
    return zipError(ErrorId::SCENE_ZIP_DIRECTORY_ENTRY_OPEN_FAILED, status);
  }
  if (const int status = state->zipWriter->closeEntry(); status != 0) {
    return zipError(ErrorId::SCENE_ZIP_DIRECTORY_ENTRY_CLOSE_FAILED, status);
  }
  state->currentEntryName.clear();
  return {};
}

// The size goes to the zip writer up front, so the caller must know the total before sending the
// first chunk.
Result<void> ArchiveBufferWriter::beginResource(const std::string& name, std::uint64_t size) {
  if (!state->initialized) return makeError(ErrorId::SCENE_ARCHIVE_WRITER_NOT_INITIALIZED);
  if (!state->currentResource.empty()) return makeError(ErrorId::SCENE_ARCHIVE_RESOURCE_ALREADY_BEGUN);
  state->currentResource = name;
  // "{{scene_root}}/images/a.png" is stored as "images/a.png", relative to the archive's root.
  state->currentEntryName = utils::replaceAll(name, "{{scene_root}}/", "");
  if (const int status = state->zipWriter->openEntry(state->currentEntryName, size); status != 0) {
    return zipError(ErrorId::SCENE_ZIP_STREAMING_ENTRY_OPEN_FAILED, status);
  }
  state->entryOpen = true;
  return {};
}

// A chunk's size is 32 bits wide, so a larger resource has to come in several calls.
Result<void> ArchiveBufferWriter::writeResourceChunk(const void* data, std::uint32_t size) {
  if (state->currentResource.empty() || !state->entryOpen) return makeError(ErrorId::SCENE_ARCHIVE_NO_RESOURCE_BEGUN);
  if (const auto written = state->zipWriter->writeEntry(data, size); written < 0) {
    return zipError(ErrorId::SCENE_ZIP_CHUNK_WRITE_FAILED, int(written));
  }
  return {};
}

Result<void> ArchiveBufferWriter::finishResource() {
  if (state->currentResource.empty() || !state->entryOpen) return makeError(ErrorId::SCENE_ARCHIVE_NO_RESOURCE_BEGUN);
  if (!state->initialized) return makeError(ErrorId::SCENE_ARCHIVE_WRITER_NOT_INITIALIZED);
  if (const int status = state->zipWriter->closeEntry(); status != 0) {
    return zipError(ErrorId::SCENE_ZIP_STREAMING_ENTRY_CLOSE_FAILED, status);
  }
  // Cleared only after a successful close; an empty name is what lets the next beginResource
  // through.
  state->currentResource.clear();
  state->currentEntryName.clear();
  state->entryOpen = false;
  return {};
}

Result<types::Data> ArchiveBufferWriter::finalize() {
  if (!state->initialized) return makeError(ErrorId::SCENE_ARCHIVE_WRITER_NOT_INITIALIZED);
  if (const int status = state->zipWriter->close(); status != 0) {
    return zipError(ErrorId::SCENE_ZIP_WRITER_CLOSE_FAILED, status);
  }
  // Read after close, because a zip's central directory is written at the end and counts towards
  // the size.
  const std::uint64_t size = state->buffer->size();
  // The result's size is a 32-bit number; the largest archive accepted has 4294967294 bytes.
  if (size >= 0xFFFFFFFFull) return makeError(ErrorId::SCENE_ARCHIVE_RESOURCES_TOO_LARGE);
  // The nothrow form gives null when memory runs out, which is reported as an error instead of
  // thrown.
  std::unique_ptr<std::byte[]> copy(new (std::nothrow) std::byte[size]);
  if (!copy) return makeError(ErrorId::SCENE_ARCHIVE_RESOURCES_TOO_LARGE);
  // The result owns its own copy, since the destructor closes the buffer. An empty buffer is not
  // read at all.
  if (size > 0) std::memcpy(copy.get(), state->buffer->data(), size);
  return types::Data(std::move(copy), std::uint32_t(size));
}

}  // namespace qor::scene::archival
