// The blocks a load made, by the ids the document gave them: one
// open-addressed table of (id, position) slots over the entries in the order
// they were added, so that adding and finding an id reads one or two
// slots instead of a list node of its own, and a walk goes through one array
// in the document's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ecs/entity.h"

namespace qor::serialize {

class BlocksById {
 public:
  struct Entry {
    std::uint32_t id;
    ecs::Entity block;
  };

  // Adds the block under `id` unless the id has one; whether it was added.
  bool emplace(std::uint32_t id, ecs::Entity block);
  // Adds the block under `id`, or makes it the id's block in place of the one
  // it had (which keeps its place in the order).
  void assign(std::uint32_t id, ecs::Entity block);
  // The block of `id`, null when the id has none.
  ecs::Entity find(std::uint32_t id) const;
  bool contains(std::uint32_t id) const { return slotOf(id) != nullptr; }
  // The block of an id that has one; throws std::out_of_range otherwise.
  ecs::Entity at(std::uint32_t id) const;

  // How many slots a look-up of `id` reads: what finding an id costs, a
  // few slots for any id, held or not, however the held ids run.
  std::size_t slotsReadFor(std::uint32_t id) const;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Makes room for `count` ids in all without growing again.
  void reserve(std::size_t count);

  // The entries in the order their ids were first added.
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  std::span<const Entry> entries() const { return entries_; }

 private:
  static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
  struct Slot {
    std::uint32_t id = 0;
    std::uint32_t pos = kFree;
  };
  template <typename Stop>
  std::size_t probe(std::uint32_t id, Stop&& stop) const;
  const Slot* slotOf(std::uint32_t id) const;
  // The slot of `id`, or the free slot where it would go.
  Slot& placeOf(std::uint32_t id);
  void grow(std::size_t slots);

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
};

}  // namespace qor::serialize
