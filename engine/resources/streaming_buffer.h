// The bytes of a resource that arrives in ranges: each range written at its
// offset, with the list of ranges that have arrived (sorted, disjoint and
// never touching).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace qor::compute {

struct StreamingBuffer {
  using Range = std::pair<std::uint64_t, std::uint64_t>;  // [begin, end)

  StreamingBuffer() = default;
  // Sized and zero-filled.
  explicit StreamingBuffer(std::uint64_t size);

  // Sizes an unsized buffer (cutting or zero-extending its bytes); a sized
  // one keeps its size.
  void setSize(std::uint64_t size);
  // Copies the bytes in and records their range. A sized buffer takes no
  // bytes past its size; an unsized one grows geometrically.
  void write(std::uint64_t offset, const std::uint8_t* data, std::uint64_t length);
  // Every byte of [start, end) has arrived (always for an empty range).
  bool covers(std::uint64_t start, std::uint64_t end) const;
  // The bytes that have arrived.
  std::uint64_t arrivedBytes() const;

  std::uint64_t totalSize = 0;
  bool sized = false;
  std::vector<std::uint8_t> bytes;
  std::vector<Range> ranges;
};

}  // namespace qor::compute
