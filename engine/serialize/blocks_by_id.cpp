#include "engine/serialize/blocks_by_id.h"

#include <bit>
#include <stdexcept>

#include <fmt/format.h>

namespace qor::serialize {

namespace {

// Document ids are mostly runs of entity indices (the low 20 bits), some
// with a version above them. The index picks the slot and the version, spread
// by a multiplicative hash, shifts it: a run of ids fills a run of slots, and
// the look-ups that follow the document's order walk the table in order
// instead of reaching a cold line for every block.
std::size_t hashOf(std::uint32_t id, std::size_t mask) {
  const std::uint32_t version = id >> 20;
  return static_cast<std::size_t>(id + version * 0x9E3779B1u) & mask;
}

}  // namespace

const BlocksById::Slot* BlocksById::slotOf(std::uint32_t id) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hashOf(id, mask);; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.pos == kFree) return nullptr;
    if (slot.id == id) return &slot;
  }
}

BlocksById::Slot& BlocksById::placeOf(std::uint32_t id) {
  // At most half the slots are taken: a probe always ends at a free one.
  if ((entries_.size() + 1) * 2 > slots_.size()) grow(std::max<std::size_t>(16, slots_.size() * 2));
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hashOf(id, mask);; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.pos == kFree || slot.id == id) return slot;
  }
}

bool BlocksById::emplace(std::uint32_t id, ecs::Entity block) {
  Slot& slot = placeOf(id);
  if (slot.pos != kFree) return false;
  slot = Slot{id, static_cast<std::uint32_t>(entries_.size())};
  entries_.push_back(Entry{id, block});
  return true;
}

void BlocksById::assign(std::uint32_t id, ecs::Entity block) {
  Slot& slot = placeOf(id);
  if (slot.pos != kFree) {
    entries_[slot.pos].block = block;
    return;
  }
  slot = Slot{id, static_cast<std::uint32_t>(entries_.size())};
  entries_.push_back(Entry{id, block});
}

ecs::Entity BlocksById::find(std::uint32_t id) const {
  const Slot* slot = slotOf(id);
  return slot == nullptr ? ecs::nullEntity : entries_[slot->pos].block;
}

ecs::Entity BlocksById::at(std::uint32_t id) const {
  const Slot* slot = slotOf(id);
  if (slot == nullptr) throw std::out_of_range(fmt::format("no block was read under the id {}", id));
  return entries_[slot->pos].block;
}

void BlocksById::reserve(std::size_t count) {
  entries_.reserve(count);
  const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, count * 2));
  if (slots > slots_.size()) grow(slots);
}

void BlocksById::grow(std::size_t slots) {
  std::vector<Slot> old(slots, Slot{});
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.pos == kFree) continue;
    std::size_t at = hashOf(slot.id, mask);
    while (slots_[at].pos != kFree) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace qor::serialize
