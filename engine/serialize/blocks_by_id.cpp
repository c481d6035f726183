#include "engine/serialize/blocks_by_id.h"

#include <bit>
#include <stdexcept>

#include <fmt/format.h>

namespace qor::serialize {

namespace {

// Document ids are mostly runs of entity indices (the low 20 bits), some
// with a version above them. The index picks the first slot and the version,
// spread by a multiplicative hash, shifts it: a run of ids fills a run of
// slots, and the look-ups that follow the document's order walk the table in
// order instead of reaching a cold line for every block.
std::size_t homeOf(std::uint32_t id, std::size_t mask) {
  const std::uint32_t version = id >> 20;
  return static_cast<std::size_t>(id + version * 0x9E3779B1u) & mask;
}

// Past a taken slot a look-up goes on by a stride of the id's own, odd so
// that it reaches every slot of the table. Stepping to the next slot instead
// would walk an id that lands in a run of held ids (one that is not held, as
// every empty reference of a block, or one held past the run) to the run's
// end: all of a document's blocks at worst, for each of them. A stride of a
// quarter to three quarters of the table leaves a run, which covers half of
// it at most, in a step or two; a short one would walk the run too.
std::size_t strideOf(std::uint32_t id, std::size_t mask) {
  std::uint32_t mixed = (id ^ (id >> 16)) * 0x85EBCA6Bu;
  mixed ^= mixed >> 13;
  const std::size_t quarter = (mask + 1) / 4;
  return ((static_cast<std::size_t>(mixed) & (mask >> 1)) + quarter) | 1u;
}

}  // namespace

// The index of the first slot on `id`'s way that `stop` takes. At most half
// the slots are taken: a probe that stops at a free one ends.
template <typename Stop>
std::size_t BlocksById::probe(std::uint32_t id, Stop&& stop) const {
  const std::size_t mask = slots_.size() - 1;
  const std::size_t stride = strideOf(id, mask);
  std::size_t at = homeOf(id, mask);
  while (!stop(slots_[at])) at = (at + stride) & mask;
  return at;
}

const BlocksById::Slot* BlocksById::slotOf(std::uint32_t id) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[probe(id, [&](const Slot& s) { return s.pos == kFree || s.id == id; })];
  return slot.pos == kFree ? nullptr : &slot;
}

std::size_t BlocksById::slotsReadFor(std::uint32_t id) const {
  if (slots_.empty()) return 0;
  std::size_t read = 0;
  probe(id, [&](const Slot& s) {
    ++read;
    return s.pos == kFree || s.id == id;
  });
  return read;
}

BlocksById::Slot& BlocksById::placeOf(std::uint32_t id) {
  if ((entries_.size() + 1) * 2 > slots_.size()) grow(std::max<std::size_t>(16, slots_.size() * 2));
  return slots_[probe(id, [&](const Slot& s) { return s.pos == kFree || s.id == id; })];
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
  for (const Slot& slot : old) {
    if (slot.pos == kFree) continue;
    slots_[probe(slot.id, [](const Slot& s) { return s.pos == kFree; })] = slot;
  }
}

}  // namespace qor::serialize
