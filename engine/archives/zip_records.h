// The records of a ZIP archive that the streaming reader keeps: one entry
// per central directory record, and the answer of each reading step.
#pragma once

#include <cstdint>
#include <string>

namespace qor::scene::archival {

// Ok: the step is done. NeedMoreData: bytes were asked of the data
// provider; repeat the step later. Error: the archive is unusable and the
// reader's errorMessage says why.
enum class ZipReadStatus : std::int32_t { Ok = 0, NeedMoreData = 1, Error = 2 };

struct ZipStreamEntry {
  std::string name;
  std::uint64_t localHeaderOffset = 0;
  // 0 until the local header has been read.
  std::uint64_t dataOffset = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc32 = 0;
  std::uint16_t flags = 0;
  // 0 (stored) or 8 (deflate).
  std::uint16_t compressionMethod = 0;
  bool isDirectory = false;
  bool localHeaderRead = false;
  bool hasDataDescriptor = false;
  // The local header carries a ZIP64 extra field: the data descriptor's
  // sizes are 8 bytes each.
  bool localZip64 = false;
  // Where the next record begins (the next entry's local header or the
  // central directory): the entry's header, data and descriptor end there.
  std::uint64_t nextRecordOffset = 0;
};

}  // namespace qor::scene::archival
