// A growable run of bytes whose storage of half a megabyte and more comes
// from the large buffers' kept blocks (huge_page_blocks.h): an upload into
// an engine buffer reuses the memory of the one before it instead of
// faulting in fresh pages. Its operations copy and fill with memcpy and
// memset, and resizeUnset grows it without writing the new bytes, for a
// caller that writes them itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "engine/utils/huge_page_blocks.h"

namespace qor::utils {

class ByteBuffer {
 public:
  using value_type = std::uint8_t;
  using iterator = std::uint8_t*;
  using const_iterator = const std::uint8_t*;
  using size_type = std::size_t;

  ByteBuffer() noexcept = default;
  ByteBuffer(const std::uint8_t* first, const std::uint8_t* last) { append(first, std::size_t(last - first)); }
  ByteBuffer(std::initializer_list<std::uint8_t> bytes) { append(bytes.begin(), bytes.size()); }
  ByteBuffer(std::size_t size, std::uint8_t value) { assign(size, value); }
  ByteBuffer(const ByteBuffer& other) { append(other.data_, other.size_); }
  ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }
  ByteBuffer& operator=(const ByteBuffer& other);
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ~ByteBuffer();

  std::uint8_t* data() noexcept { return data_; }
  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  iterator begin() noexcept { return data_; }
  iterator end() noexcept { return data_ + size_; }
  const_iterator begin() const noexcept { return data_; }
  const_iterator end() const noexcept { return data_ + size_; }
  std::uint8_t& operator[](std::size_t i) noexcept { return data_[i]; }
  std::uint8_t operator[](std::size_t i) const noexcept { return data_[i]; }
  std::uint8_t front() const noexcept { return data_[0]; }
  std::uint8_t back() const noexcept { return data_[size_ - 1]; }

  // Each throws std::bad_alloc when memory cannot be had, leaving the bytes
  // as they were.
  // New storage is on `fresh` pages where no kept block serves (the pages
  // at hand for bytes someone waits to copy in).
  void reserve(std::size_t capacity, FreshPages fresh = FreshPages::Huge);
  // New bytes are `value`, or for resizeUnset left unset.
  void resize(std::size_t size, std::uint8_t value = 0);
  void resizeUnset(std::size_t size);
  void assign(const std::uint8_t* first, const std::uint8_t* last);
  void assign(std::size_t size, std::uint8_t value);
  // From a contiguous range of any one-byte type (a string's characters).
  template <std::contiguous_iterator It>
    requires(sizeof(std::iter_value_t<It>) == 1)
  void assign(It first, It last) {
    const auto* from = reinterpret_cast<const std::uint8_t*>(std::to_address(first));
    assign(from, from + (last - first));
  }
  // Inserts the bytes before `at`.
  iterator insert(const_iterator at, const std::uint8_t* first, const std::uint8_t* last);
  void clear() noexcept { size_ = 0; }
  void swap(ByteBuffer& other) noexcept;

  friend bool operator==(const ByteBuffer& a, const ByteBuffer& b) noexcept;

 private:
  void append(const std::uint8_t* bytes, std::size_t size);
  // Room for `size` bytes: the same storage, or one of at least twice the
  // capacity (exactly `size` when `exact`) holding the bytes so far.
  void makeRoom(std::size_t size, bool exact, FreshPages fresh = FreshPages::Huge);

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace qor::utils
