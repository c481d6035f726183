// Shared, immutable byte buffers and the received-range list of streaming
// buffers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/result/result.h"

namespace qor::types {

// Copies share the bytes; the buffer is released with the last copy. Nobody
// writes into the bytes once the buffer has been handed out, so copies may
// be read from several threads at once.
struct Data {
  std::shared_ptr<std::byte[]> bytes;
  std::uint32_t size = 0;

  Data() = default;
  // Takes ownership of an array made with new[] holding `size` bytes.
  Data(std::unique_ptr<std::byte[]> array, std::uint32_t size);

  // Loads a file of the local file system (a path, not a URI) into memory.
  // Only regular files below 4 GiB are read. Errors: "UTILS.FILE_OPEN_FAILED",
  // "UTILS.FILE_SIZE_FAILED", "UTILS.FILE_TOO_LARGE",
  // "UTILS.FILE_ALLOC_FAILED", "UTILS.FILE_READ_FAILED" (also for anything
  // that is not a regular file, and for a file that shrinks while it is
  // read). No descriptor outlives the call. With `stop`, the file is read
  // in pieces of kReadPiece bytes, and once `stop` is set the read ends
  // with "UTILS.FILE_READ_FAILED" before the next piece.
  static Result<Data> fromFile(const char* path, const std::atomic<bool>* stop = nullptr);
  static constexpr std::size_t kReadPiece = std::size_t(4) << 20;
};

// Sorted, disjoint, non-touching half-open byte ranges [begin, end).
struct ByteRanges {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;

  // Records [begin, end), merging it with every range it overlaps or
  // touches. An empty or inverted range changes nothing.
  void add(std::size_t begin, std::size_t end);
};

}  // namespace qor::types
