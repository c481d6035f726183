/*
 * Manages one owned block of the large buffer allocator, with the text's size and the block's room
 * kept beside the pointer. The three travel together: a move or detach empties its source, and
 * adopt builds an owner from them again. When room has to grow the block, the text moves, so
 * pointers taken earlier no longer hold.
 */
#include "engine/types/kept_text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/utils/huge_page_blocks.h"

namespace qor::types {

namespace {

char* takeBlock(std::size_t reserve) {
  auto* data = static_cast<char*>(utils::allocateLargeBuffer(std::max<std::size_t>(reserve, 1)));
  if (data == nullptr) throw std::bad_alloc();
  return data;
}

}  // namespace

// Records a room of at least 1, as takeBlock asks for, so that the block is released with the size
// it was taken with.
KeptText::KeptText(std::size_t reserve) : data_(takeBlock(reserve)), reserved_(std::max<std::size_t>(reserve, 1)) {}

KeptText::~KeptText() { releaseKeptText(data_, reserved_); }

KeptText::KeptText(KeptText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      reserved_(std::exchange(other.reserved_, 0)) {}

KeptText& KeptText::operator=(KeptText&& other) noexcept {
  if (this == &other) return *this;
  releaseKeptText(data_, reserved_);
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  reserved_ = std::exchange(other.reserved_, 0);
  return *this;
}

KeptText KeptText::adopt(char* data, std::size_t size, std::size_t reserved) noexcept {
  KeptText text;
  text.data_ = data;
  text.size_ = size;
  text.reserved_ = reserved;
  return text;
}

char* KeptText::room(std::size_t size) {
  if (size <= reserved_ && data_ != nullptr) return data_;
  // Doubling is left out where it would overflow. A room of 64 asked for 100 bytes grows to 128,
  // and asked for 200 it grows to 200.
  const std::size_t reserve = std::max(size, reserved_ > std::size_t(-1) / 2 ? size : reserved_ * 2);
  // Taken before the old block is freed, so a std::bad_alloc leaves the text as it was.
  char* grown = takeBlock(reserve);
  if (size_ > 0) std::memcpy(grown, data_, size_);
  releaseKeptText(data_, reserved_);
  data_ = grown;
  reserved_ = std::max<std::size_t>(reserve, 1);
  return data_;
}

void KeptText::resize(std::size_t size) noexcept { size_ = std::min(size, reserved_); }

char* KeptText::detach() noexcept {
  size_ = 0;
  reserved_ = 0;
  return std::exchange(data_, nullptr);
}

void releaseKeptText(char* data, std::size_t reserved) noexcept {
  if (data != nullptr) utils::releaseLargeBuffer(data, reserved);
}

}  // namespace qor::types
