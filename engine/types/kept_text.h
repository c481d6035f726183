// A large text written into a block of the kept large buffers
// (huge_page_blocks.h), not a string of its own: a server that saves one
// large document after another writes each into the pages of the last one
// freed, where a fresh string faults in and clears every page anew. The
// block is reserved larger than the text is likely to be; only the pages
// written cost, and a text that outgrows it moves to a block twice as large.
#pragma once

#include <cstddef>
#include <string_view>

namespace qor::types {

class KeptText {
 public:
  KeptText() = default;
  // An empty text with room for `reserve` bytes; std::bad_alloc when the
  // memory cannot be had.
  explicit KeptText(std::size_t reserve);
  ~KeptText();
  KeptText(KeptText&& other) noexcept;
  KeptText& operator=(KeptText&& other) noexcept;
  KeptText(const KeptText&) = delete;
  KeptText& operator=(const KeptText&) = delete;

  // Takes a block given up by detach() back, with the text's size.
  static KeptText adopt(char* data, std::size_t size, std::size_t reserved) noexcept;

  // The start of room for `size` bytes, keeping the text's bytes: a larger
  // block (twice the room, or `size`) and a copy of the text only where the
  // room falls short.
  char* room(std::size_t size);
  // The text's new size, within the room.
  void resize(std::size_t size) noexcept;

  const char* data() const noexcept { return data_; }
  char* data() noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t reserved() const noexcept { return reserved_; }
  bool holdsBlock() const noexcept { return data_ != nullptr; }
  std::string_view view() const noexcept { return {data_, size_}; }

  // Gives the block up to a new owner, who frees it with releaseKeptText and
  // the room reserved(); the text is left empty without a block.
  char* detach() noexcept;

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t reserved_ = 0;
};

// Frees a block of KeptText::detach, keeping it for the next large buffer.
void releaseKeptText(char* data, std::size_t reserved) noexcept;

}  // namespace qor::types
