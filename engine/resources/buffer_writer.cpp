/*
 * Stores bytes at caller-chosen offsets, either in a vector or in a mapped temporary file. Both
 * writers reject an end offset that would overflow, grow to cover the write and then copy. The
 * first failure clears `valid`, and each later write returns at once.
 */
#include "engine/resources/buffer_writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace qor::resource {

namespace {

constexpr std::uint64_t kFirstMapping = 64ull << 20;
// Larger files are refused (their mapping length could not double).
constexpr std::uint64_t kLargestFile = 1ull << 46;

}  // namespace

void MemoryBufferWriter::writeAt(std::uint64_t offset, const void* data, std::uint64_t size) {
  if (!valid) return;
  if (size > std::numeric_limits<std::uint64_t>::max() - offset) {
    valid = false;
    return;
  }
  const std::uint64_t end = offset + size;
  try {
    // Fills any gap with zeros. A resize that throws leaves the earlier bytes in place, so they
    // stay readable although the writer turns invalid.
    if (end > bytes.size()) bytes.resize(end, 0);
  } catch (const std::bad_alloc&) {
    valid = false;
    return;
  } catch (const std::length_error&) {
    valid = false;
    return;
  }
  if (size > 0) std::memcpy(bytes.data() + offset, data, size);
}

FileBufferWriter::FileBufferWriter(const std::string& directory) {
  std::string folder = directory;
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp != nullptr ? tmp : "/tmp";
  }
  char path[4096];
  std::snprintf(path, sizeof(path), "%s/bufferwriterXXXXXX", folder.c_str());
  // Replaces the X characters in `path` with the name it chose, which the unlink below needs; the
  // open descriptor keeps the file alive without a name.
  fd = ::mkstemp(path);
  if (fd < 0) return;
  ::unlink(path);
  valid = true;
}

FileBufferWriter::~FileBufferWriter() {
  unmap();
  if (fd >= 0) ::close(fd);
}

// Leaves mappedLength as it is, because writeAt doubles from it after unmapping.
void FileBufferWriter::unmap() {
  if (mapping != nullptr) ::munmap(mapping, mappedLength);
  mapping = nullptr;
}

void FileBufferWriter::writeAt(std::uint64_t offset, const void* data, std::uint64_t size) {
  if (!valid) return;
  if (size > std::numeric_limits<std::uint64_t>::max() - offset) {
    valid = false;
    return;
  }
  const std::uint64_t end = offset + size;
  if (end > kLargestFile) {
    valid = false;
    return;
  }
  if (end > mappedLength) {
    unmap();
    // A first write ending at 200 MiB goes from 64 to 128 to 256 MiB. Growth may move the mapping,
    // so pointers from an earlier data() call no longer hold.
    std::uint64_t length = mappedLength == 0 ? kFirstMapping : mappedLength * 2;
    while (length < end) length *= 2;
    // The file must reach the new length before it is mapped, since touching a page past its end
    // raises SIGBUS. Earlier bytes reappear in the new mapping because it is shared with the same
    // file.
    if (::ftruncate(fd, off_t(length)) != 0) {
      valid = false;
      return;
    }
    void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
      valid = false;
      return;
    }
    mapping = mapped;
    mappedLength = length;
  }
  // The file grows sparsely; the blocks written now are reserved first, so
  // that a full disk makes the writer invalid instead of faulting the copy.
  if (size > 0 && ::posix_fallocate(fd, off_t(offset), off_t(size)) != 0) {
    valid = false;
    unmap();
    return;
  }
  if (size > 0) std::memcpy(static_cast<std::uint8_t*>(mapping) + offset, data, size);
  if (end > extent) extent = end;
}

}  // namespace qor::resource
