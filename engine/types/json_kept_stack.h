// The memory a document builds its values on while it is parsed, kept from
// one parse to the next. A document gives its stack back at the end of each
// parse and grows it afresh in the next, by half again at each step; the
// elements of a streamed array are parsed one after the other into one
// document, and each of them took several of these steps (a block of a
// scene document, a few kilobytes of stack) and a fresh allocation each.
// This stack keeps the largest memory any parse needed and hands it out
// again; it is freed with the stack.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include <rapidjson/document.h>

namespace qor::types {

// An allocator of RapidJSON's kind for a document's stack only: it holds one
// block at a time, so that every request gets that block (moved to a larger
// one where it does not fit, its contents copied over).
class JsonKeptStack {
 public:
  static constexpr bool kNeedFree = false;

  void* Malloc(std::size_t size) { return Realloc(nullptr, 0, size); }
  void* Realloc(void* original, std::size_t originalSize, std::size_t newSize) {
    if (newSize == 0) return nullptr;
    if (newSize > capacity_) {
      const std::size_t capacity = std::max(newSize, 2 * capacity_);
      // Left unset: the parse writes what it reads back.
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      if (original != nullptr) std::memcpy(larger.get(), original, std::min(originalSize, capacity_));
      memory_ = std::move(larger);
      capacity_ = capacity;
    }
    return memory_.get();
  }
  // The block stays until the allocator goes.
  static void Free(void*) {}

  std::size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<char[]> memory_;
  std::size_t capacity_ = 0;
};

// A document whose stack is a JsonKeptStack, built through Populate (or its
// handler calls) only: a parse through its own reader would give the
// reader's stack the same block as the document's, so those parses are
// hidden.
class JsonElementDocument
    : public rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>, JsonKeptStack> {
 public:
  using GenericDocument::GenericDocument;
  void Parse(auto&&...) = delete;
  void ParseInsitu(auto&&...) = delete;
  void ParseStream(auto&&...) = delete;
};

}  // namespace qor::types
