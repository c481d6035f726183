// Reading a ZIP archive from a data provider that may still be receiving
// it, without ever needing it whole: the end records (with their ZIP64
// forms), the central directory, each entry's local header and data
// descriptor. Every step is non-blocking: when the bytes it needs have not
// arrived it asks the provider for them and answers NeedMoreData, and the
// caller repeats the step later.
//
// Calling order: locateEndOfCentralDirectory until Ok, parseCentralDirectory
// until Ok, then for each entry readLocalHeader until Ok, the entry's data
// (ensureRange and readExact), and readDataDescriptor after its compressed
// bytes for an entry that has one. Failures are plain texts in
// errorMessage. Offsets and lengths from the archive are checked by
// subtraction, so no sum of them can overflow, and nothing is allocated by
// a length the archive declares before the bytes are there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/archives/archive_limits.h"
#include "engine/archives/zip_records.h"

namespace qor::scene::archival {

class ArchiveDataProvider;

class ZipStreamReader {
 public:
  // Makes [offset, offset + length) readable now, or asks for the larger of
  // length and prefetch (within the archive) unless that range was the last
  // one asked for.
  ZipReadStatus ensureRange(ArchiveDataProvider& provider, std::uint64_t archiveSize, std::uint64_t offset,
                            std::uint64_t length, std::uint64_t prefetch);
  // ensureRange, then exactly `length` bytes into `destination`.
  ZipReadStatus readExact(ArchiveDataProvider& provider, std::uint64_t archiveSize, std::uint64_t offset,
                          std::uint64_t length, void* destination, std::uint64_t prefetch);
  // Grows the vector to at least `length` (only once the range lies in the
  // archive) and reads into it.
  ZipReadStatus readIntoBuffer(ArchiveDataProvider& provider, std::uint64_t archiveSize, std::uint64_t offset,
                               std::uint64_t length, std::vector<std::uint8_t>& buffer, std::uint64_t prefetch = 0);
  ZipReadStatus locateEndOfCentralDirectory(ArchiveDataProvider& provider);
  ZipReadStatus readZip64EndOfCentralDirectory(ArchiveDataProvider& provider, std::uint64_t endRecordOffset);
  // The entries sorted by local header offset, checked against each other
  // and against `limits` (archive_limits.h).
  ZipReadStatus parseCentralDirectory(ArchiveDataProvider& provider);
  // The entry's local header, which must agree with its central record
  // (zip_local_header.h); sets its data offset.
  ZipReadStatus readLocalHeader(ArchiveDataProvider& provider, ZipStreamEntry& entry);
  // The descriptor after the entry's `compressedBytesRead` bytes of data,
  // which must agree with its central record.
  ZipReadStatus readDataDescriptor(ArchiveDataProvider& provider, ZipStreamEntry& entry,
                                   std::uint64_t compressedBytesRead);

  bool endOfCentralDirectoryFound = false;
  bool centralDirectoryParsed = false;
  // Set by the caller before the first step.
  std::uint64_t archiveSize = 0;
  std::uint64_t centralDirectoryOffset = 0;
  std::uint64_t centralDirectorySize = 0;
  std::uint64_t entryCount = 0;
  // The range last asked of the provider; all ones when none.
  std::uint64_t requestedOffset = ~std::uint64_t(0);
  std::uint64_t requestedLength = 0;
  // Holds the archive's tail, then the ZIP64 end record, then the central
  // directory; only grows.
  std::vector<std::uint8_t> readBuffer;
  // The local header being checked.
  std::vector<std::uint8_t> localHeaderBuffer;
  std::vector<ZipStreamEntry> entries;
  std::string errorMessage;
  ArchiveLimits limits;
  // Set when the archive is refused for its limits rather than its records:
  // the error that names the setting (errorMessage holds its words).
  std::optional<Error> beyondLimit;

 private:
  ZipReadStatus fail(std::string message);
  ZipReadStatus failBeyond(std::string what, std::uint64_t value, std::uint64_t limit, std::string_view setting);
  ZipReadStatus parseCentralRecord(std::uint64_t position, std::uint64_t& recordLength);
  void forgetRequest();
};

}  // namespace qor::scene::archival
