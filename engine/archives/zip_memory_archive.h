// The ZIP library (libzip) over archives held whole in memory: reading the
// entries of an archive's bytes, and writing a new archive into memory
// (its entries deflated in one call each, deflated_entry_source.h).
// Nothing touches the file system.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/archives/entry_deflating.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::scene::archival {

struct ZipMemoryEntry {
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc32 = 0;
};

class ZipMemoryReader {
 public:
  // Nothing when the bytes are no ZIP archive. The bytes must outlive the
  // reader.
  static std::optional<ZipMemoryReader> open(const types::Data& bytes);
  ZipMemoryReader(ZipMemoryReader&&) noexcept;
  ~ZipMemoryReader();

  // The entries in the archive's order, as its central directory lists them.
  const std::vector<ZipMemoryEntry>& entries() const { return entries_; }
  // Hands the entry's inflated bytes to `sink` in pieces of at most
  // `chunkSize`; the text of what went wrong (a read error, or bytes that
  // do not match the entry's size and CRC-32), or nothing. A sink that
  // answers false stops the read with `sinkFailure`.
  std::optional<std::string> readEntry(std::size_t index, std::size_t chunkSize,
                                       const std::function<bool(const std::uint8_t*, std::size_t)>& sink,
                                       const std::string& sinkFailure);

 private:
  struct Handle;
  explicit ZipMemoryReader(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
  std::vector<ZipMemoryEntry> entries_;
};

class ZipMemoryWriter {
 public:
  // "SCENE.ZIP_CREATE_FAILED" when the archive cannot be made. Entries not
  // stored are deflated by `deflate`.
  static Result<ZipMemoryWriter> create(EntryDeflate deflate = archiveEntryDeflate());
  ZipMemoryWriter(ZipMemoryWriter&&) noexcept;
  ~ZipMemoryWriter();

  // Adds (or replaces) a file entry, deflated (but stored where its stream
  // would end within the library's first read of 8 KiB without being
  // shorter, as the library's own deflate does) or stored as it is.
  // The bytes are referenced, not copied: they must stay alive until close.
  // Each folder of the name gets a directory entry first.
  bool addFile(const std::string& name, const void* bytes, std::uint64_t size, bool stored = false);
  // Closes the archive and returns its bytes: "SCENE.ARCHIVE_RESOURCES_TOO_LARGE"
  // when memory ran out (or the archive reaches 4 GiB),
  // "SCENE.ARCHIVE_CREATE_FAILED" for any other failure.
  Result<types::Data> close();

 private:
  struct Handle;
  explicit ZipMemoryWriter(std::unique_ptr<Handle> handle);
  bool addDirectories(const std::string& name);
  std::unique_ptr<Handle> handle_;
};

}  // namespace qor::scene::archival
