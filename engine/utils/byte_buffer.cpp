/*
 * Keeps the bytes in a single block from allocateLargeBuffer that is replaced as a whole when it
 * grows. makeRoom does the allocating and touches the members only once the new block is there, so
 * growth that fails leaves the old one in use. Where a second buffer is filled and swapped in, its
 * destructor releases the old storage.
 */
#include "engine/utils/byte_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/utils/huge_page_blocks.h"

namespace qor::utils {

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this != &other) assign(other.begin(), other.end());
  return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  // Takes the old storage and leaves this buffer empty, so `other` is empty after the swap and the
  // old block is released on return.
  ByteBuffer gone(std::move(*this));
  swap(other);
  return *this;
}

ByteBuffer::~ByteBuffer() {
  if (data_ != nullptr) releaseLargeBuffer(data_, capacity_);
}

void ByteBuffer::makeRoom(std::size_t size, bool exact, FreshPages fresh) {
  if (size <= capacity_) return;
  // At capacity 100, a need of 120 gives 200 and a need of 300 gives 300. Above half of SIZE_MAX
  // doubling would overflow, so the need itself is taken.
  const std::size_t capacity = exact ? size : std::max(size, capacity_ > SIZE_MAX / 2 ? size : 2 * capacity_);
  auto* data = static_cast<std::uint8_t*>(allocateLargeBuffer(capacity, fresh));
  if (data == nullptr) throw std::bad_alloc();
  if (size_ > 0) std::memcpy(data, data_, size_);
  if (data_ != nullptr) releaseLargeBuffer(data_, capacity_);
  data_ = data;
  capacity_ = capacity;
}

void ByteBuffer::reserve(std::size_t capacity, FreshPages fresh) { makeRoom(capacity, true, fresh); }

void ByteBuffer::resize(std::size_t size, std::uint8_t value) {
  const std::size_t old = size_;
  resizeUnset(size);
  if (size > old) std::memset(data_ + old, value, size - old);
}

void ByteBuffer::resizeUnset(std::size_t size) {
  makeRoom(size, false);
  size_ = size;
}

void ByteBuffer::assign(const std::uint8_t* first, const std::uint8_t* last) {
  const auto size = std::size_t(last - first);
  if (size > capacity_) {
    // Filled aside, so that a failed allocation keeps the old bytes and growth does not copy bytes
    // about to be replaced.
    ByteBuffer fresh;
    fresh.append(first, size);
    swap(fresh);
    return;
  }
  // memmove, since the range may be part of this buffer.
  if (size > 0) std::memmove(data_, first, size);
  size_ = size;
}

void ByteBuffer::assign(std::size_t size, std::uint8_t value) {
  clear();
  resize(size, value);
}

ByteBuffer::iterator ByteBuffer::insert(const_iterator at, const std::uint8_t* first, const std::uint8_t* last) {
  // Kept as an offset because growth replaces the storage that `at` points into.
  const auto offset = std::size_t(at - data_);
  const auto count = std::size_t(last - first);
  if (count == 0) return data_ + offset;
  if (size_ + count > capacity_) {
    // Into new storage: the bytes may lie in this buffer's.
    ByteBuffer grown;
    grown.makeRoom(std::max(size_ + count, 2 * capacity_), true);
    if (offset > 0) std::memcpy(grown.data_, data_, offset);
    std::memcpy(grown.data_ + offset, first, count);
    if (size_ > offset) std::memcpy(grown.data_ + offset + count, data_ + offset, size_ - offset);
    grown.size_ = size_ + count;
    swap(grown);
    return data_ + offset;
  }
  // The tail goes first to open the gap: inserting 3 bytes at offset 2 of 5 moves bytes 2..4 to
  // 5..7.
  std::memmove(data_ + offset + count, data_ + offset, size_ - offset);
  std::memmove(data_ + offset, first, count);
  size_ += count;
  return data_ + offset;
}

void ByteBuffer::swap(ByteBuffer& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
}

void ByteBuffer::append(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return;
  // Exact for an empty buffer, so a copy carries no spare capacity.
  makeRoom(size_ + size, size_ == 0);
  std::memcpy(data_ + size_, bytes, size);
  size_ += size;
}

bool operator==(const ByteBuffer& a, const ByteBuffer& b) noexcept {
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
}

}  // namespace qor::utils
