// A value per entity index, kept in pages of slots that are made when an
// index on them is first written: reaching a higher index makes that page
// (and lengthens the short list of pages), where one vector of slots would
// copy every slot below it, and a slot stays where it is as others are made.
// An index no page holds reads as the empty value.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace qor::ecs {

template <typename T>
class EntitySlots {
 public:
  // About 64 KB of slots to a page (at least 64 slots).
  static constexpr std::size_t kPageSize =
      std::max<std::size_t>(64, std::bit_floor(std::size_t{65536} / std::max<std::size_t>(sizeof(T), 1)));

  EntitySlots() = default;
  // Slots not written hold `empty`.
  explicit EntitySlots(T empty) : empty_(std::move(empty)) {}

  // The slot of the index, or null when no page holds it.
  T* find(std::uint32_t index) {
    const std::size_t page = index / kPageSize;
    if (page >= pages_.size() || pages_[page].empty()) return nullptr;
    return &pages_[page][index % kPageSize];
  }
  const T* find(std::uint32_t index) const { return const_cast<EntitySlots*>(this)->find(index); }

  // The slot of the index, its page made (every slot empty) when missing.
  T& at(std::uint32_t index) {
    const std::size_t page = index / kPageSize;
    if (page >= pages_.size()) pages_.resize(page + 1);
    std::vector<T>& slots = pages_[page];
    if (slots.empty()) {
      if constexpr (std::is_copy_constructible_v<T>) {
        slots.assign(kPageSize, empty_);
      } else {
        slots.resize(kPageSize);
      }
    }
    return slots[index % kPageSize];
  }

  // Calls `f` with every slot of the pages made, in the order of their
  // indexes.
  template <typename F>
  void forEach(F&& f) {
    for (std::vector<T>& slots : pages_) {
      for (T& slot : slots) f(slot);
    }
  }

  // Sets every slot of the pages made to the empty value.
  void reset() {
    forEach([this](T& slot) { slot = empty_; });
  }

 private:
  T empty_{};
  std::vector<std::vector<T>> pages_;
};

}  // namespace qor::ecs
