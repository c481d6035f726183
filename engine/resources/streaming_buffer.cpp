/*
 * Collects bytes that may arrive in any order and before the total size is known, merging each
 * write into a sorted list of arrived ranges. Until the size is set, the byte vector can be longer
 * than what has arrived, so only the ranges tell which bytes are real.
 */
#include "engine/resources/streaming_buffer.h"

#include <algorithm>
#include <cstring>

namespace qor::compute {

StreamingBuffer::StreamingBuffer(std::uint64_t size) : totalSize(size), sized(true), bytes(size) {}

void StreamingBuffer::setSize(std::uint64_t size) {
  if (sized) return;
  totalSize = size;
  sized = true;
  if (size > 0) bytes.resize(size);
  // Ranges wholly past the end go before the clipping, which would turn them inside out: at size
  // 100, [120, 150) is dropped and [50, 150) becomes [50, 100).
  std::erase_if(ranges, [size](const Range& range) { return range.first >= size; });
  for (Range& range : ranges) range.second = std::min(range.second, size);
}

void StreamingBuffer::write(std::uint64_t offset, const std::uint8_t* data, std::uint64_t length) {
  if (length == 0 || offset + length < offset) return;
  const std::uint64_t end = offset + length;
  if (sized && end > totalSize) return;
  if (!sized && end > bytes.size()) {
    bytes.resize(std::max<std::uint64_t>({2 * bytes.size(), end, 65536}));
  }
  std::memcpy(bytes.data() + offset, data, length);
  // The first range that ends at or after the new one's start may touch it.
  auto first = std::lower_bound(ranges.begin(), ranges.end(), offset,
                                [](const Range& range, std::uint64_t at) { return range.second < at; });
  auto last = first;
  Range merged{offset, end};
  // Touching counts as overlap: writing [10, 20) between [0, 10) and [20, 30) leaves the single
  // range [0, 30).
  while (last != ranges.end() && last->first <= end) {
    merged.first = std::min(merged.first, last->first);
    merged.second = std::max(merged.second, last->second);
    ++last;
  }
  first = ranges.erase(first, last);
  ranges.insert(first, merged);
}

bool StreamingBuffer::covers(std::uint64_t start, std::uint64_t end) const {
  if (start >= end) return true;
  // Since stored ranges never touch, one range alone must hold the whole span.
  auto found = std::upper_bound(ranges.begin(), ranges.end(), start,
                                [](std::uint64_t at, const Range& range) { return at < range.second; });
  return found != ranges.end() && found->first <= start && end <= found->second;
}

std::uint64_t StreamingBuffer::arrivedBytes() const {
  std::uint64_t sum = 0;
  for (const Range& range : ranges) sum += range.second - range.first;
  return sum;
}

}  // namespace qor::compute
