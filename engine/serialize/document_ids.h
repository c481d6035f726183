// The ids of the blocks a document holds, as its structure check collects
// them: a set of 32-bit ids kept in one open-addressed table, so that adding
// and finding an id reads one or two neighbouring slots instead of a list
// node of its own (a document of 90,000 blocks asks for each id a few
// times).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::serialize {

class DocumentIds {
 public:
  // Adds the id; false when it was there already.
  bool insert(std::uint32_t id);
  bool contains(std::uint32_t id) const;
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Makes room for `count` ids in all without growing again.
  void reserve(std::size_t count);
  void swap(DocumentIds& other) noexcept;

 private:
  // Marks an empty slot; the id itself is kept apart.
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  std::size_t slotOf(std::uint32_t id) const;
  void grow(std::size_t slots);

  std::vector<std::uint32_t> slots_;
  std::size_t size_ = 0;
  bool holdsEmptyMarker_ = false;
};

}  // namespace qor::serialize
