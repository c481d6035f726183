// A ZIP writer of stored (uncompressed) entries over a buffer writer: each
// entry's local header is written first and its CRC-32 and sizes are
// patched in once its bytes are written; closing writes the central
// directory and the end records. ZIP64 records are written where a size,
// an offset or the entry count reaches its 16- or 32-bit marker.
//
// Operations answer 0 or a negative error number: -102 for a call out of
// order or with bad arguments, -116 when the buffer writer could not store
// bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::resource {
class BufferWriter;
}  // namespace qor::resource

namespace qor::scene::archival {

inline constexpr int kZipParamError = -102;
inline constexpr int kZipExistError = -107;
inline constexpr int kZipSupportError = -109;
inline constexpr int kZipWriteError = -116;

// A seekable output stream over a buffer writer: every write goes to the
// current position.
struct BufferWriterZipStream {
  resource::BufferWriter* sink = nullptr;
  std::int64_t position = 0;
  std::int64_t length = 0;
  bool isOpen = false;

  int open();
  // The length written, or -102 without a sink, -116 when the sink failed.
  std::int64_t write(const void* data, std::int64_t size);
  std::int64_t tell() const { return position; }
  // Origins 0 (set), 1 (current), 2 (end); -102 for another origin or a
  // negative result, which leaves the position alone.
  int seek(std::int64_t offset, int origin);
  int close();
};

class StoredZipWriter {
 public:
  explicit StoredZipWriter(BufferWriterZipStream& stream);

  int open();
  // Opens an entry whose size is announced (0 for a directory).
  int openEntry(const std::string& name, std::uint64_t announcedSize);
  // The count written, or a negative error number.
  std::int64_t writeEntry(const void* data, std::uint64_t size);
  int closeEntry();
  // Writes the central directory and the end records.
  int close();
  bool entryOpen() const { return current_.has_value(); }

 private:
  struct Entry {
    std::string name;
    std::uint64_t headerOffset = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    bool zip64Sizes = false;
  };

  int writeBytes(const std::vector<std::uint8_t>& bytes);
  int writeCentralDirectory(std::uint64_t& size);

  BufferWriterZipStream& stream_;
  std::vector<Entry> entries_;
  std::optional<Entry> current_;
  bool opened_ = false;
  bool closed_ = false;
};

}  // namespace qor::scene::archival
