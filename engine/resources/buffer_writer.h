// Growable byte sinks written at explicit offsets, for producers that place
// their own writes (a ZIP writer's output stream, an archive entry extracted
// piece by piece): in an ordinary heap buffer, or in a memory-mapped
// temporary file that has no name on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::resource {

class BufferWriter {
 public:
  virtual ~BufferWriter() = default;
  // Copies `size` bytes to `offset`, growing the sink as needed; a gap
  // between the old end and the offset reads as zero bytes.
  virtual void writeAt(std::uint64_t offset, const void* data, std::uint64_t size) = 0;
  // One past the highest byte ever written.
  virtual std::uint64_t size() const = 0;
  // Byte 0 of the contents; null while nothing is allocated.
  virtual const void* data() const = 0;
  virtual bool isExternal() const { return false; }
  virtual std::int32_t pendingWrites() const { return 0; }
  // False once the writer could not store bytes; later writes are dropped.
  virtual bool isValid() const = 0;
  // Called by the owner right before it destroys the writer.
  virtual void close() {}
};

class MemoryBufferWriter final : public BufferWriter {
 public:
  void writeAt(std::uint64_t offset, const void* data, std::uint64_t size) override;
  std::uint64_t size() const override { return bytes.size(); }
  const void* data() const override { return bytes.empty() ? nullptr : bytes.data(); }
  // False once memory for a write could not be had.
  bool isValid() const override { return valid; }

 private:
  std::vector<std::uint8_t> bytes;
  bool valid = true;
};

// The file lives only as long as the writer: its name is removed as soon as
// it is made. The mapping grows from 64 MiB by doubling.
class FileBufferWriter final : public BufferWriter {
 public:
  // In `directory`; empty means TMPDIR when set (even when empty), else
  // "/tmp". A file that cannot be made leaves the writer invalid.
  explicit FileBufferWriter(const std::string& directory);
  ~FileBufferWriter() override;
  FileBufferWriter(const FileBufferWriter&) = delete;
  FileBufferWriter& operator=(const FileBufferWriter&) = delete;

  void writeAt(std::uint64_t offset, const void* data, std::uint64_t size) override;
  // 0 and null once invalid, so that nobody reads bytes no longer mapped.
  std::uint64_t size() const override { return valid ? extent : 0; }
  const void* data() const override { return valid ? mapping : nullptr; }
  bool isValid() const override { return valid; }

 private:
  void unmap();

  int fd = -1;
  bool valid = false;
  std::uint64_t mappedLength = 0;
  void* mapping = nullptr;
  std::uint64_t extent = 0;
};

}  // namespace qor::resource
