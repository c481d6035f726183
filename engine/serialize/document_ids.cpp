/*
 * Keeps ids in a table with linear probing: a hash picks the first slot, and the search steps on,
 * wrapping at the end, until it meets the id or an empty slot. insert makes room before it probes,
 * so an empty slot is left to end each search.
 */
#include "engine/serialize/document_ids.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace qor::serialize {

namespace {

// At most half the slots are used, so that a probe ends soon.
constexpr std::size_t kMinSlots = 16;

// A power of two lets a mask wrap the index: 8 ids take 16 slots, 9 take 32.
std::size_t slotsFor(std::size_t count) { return std::bit_ceil(std::max(kMinSlots, count * 2)); }

}  // namespace

std::size_t DocumentIds::slotOf(std::uint32_t id) const {
  // Documents number their blocks mostly in runs: a multiplicative hash
  // spreads neighbouring ids over the table.
  const std::uint64_t mixed = std::uint64_t{id} * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(mixed >> 32) & (slots_.size() - 1);
}

bool DocumentIds::contains(std::uint32_t id) const {
  if (id == kEmpty) return holdsEmptyMarker_;
  // Without a table, the mask size() - 1 would wrap around and the probe would read out of bounds.
  if (slots_.empty()) return false;
  for (std::size_t at = slotOf(id);; at = (at + 1) & (slots_.size() - 1)) {
    if (slots_[at] == id) return true;
    if (slots_[at] == kEmpty) return false;
  }
}

bool DocumentIds::insert(std::uint32_t id) {
  if (id == kEmpty) {
    if (holdsEmptyMarker_) return false;
    holdsEmptyMarker_ = true;
    ++size_;
    return true;
  }
  if (slots_.size() < slotsFor(size_ + 1)) grow(slotsFor(size_ + 1));
  for (std::size_t at = slotOf(id);; at = (at + 1) & (slots_.size() - 1)) {
    if (slots_[at] == id) return false;
    if (slots_[at] == kEmpty) {
      slots_[at] = id;
      ++size_;
      return true;
    }
  }
}

void DocumentIds::reserve(std::size_t count) {
  if (slots_.size() < slotsFor(count)) grow(slotsFor(count));
}

// `slots` must be a power of two larger than the number of stored ids. These are distinct, so
// rehashing looks just for an empty slot.
void DocumentIds::grow(std::size_t slots) {
  std::vector<std::uint32_t> old(slots, kEmpty);
  old.swap(slots_);
  for (const std::uint32_t id : old) {
    if (id == kEmpty) continue;
    std::size_t at = slotOf(id);
    while (slots_[at] != kEmpty) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = id;
  }
}

void DocumentIds::swap(DocumentIds& other) noexcept {
  slots_.swap(other.slots_);
  std::swap(size_, other.size_);
  std::swap(holdsEmptyMarker_, other.holdsEmptyMarker_);
}

}  // namespace qor::serialize
