#include "engine/assets/asset_id_index.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>

namespace qor::assets {

namespace {

// The 32 bits of an id's hash that a slot keeps; they also pick the slot a
// look-up starts from (the table has at most 2^32 slots), so that the table
// grows without reading the ids again.
std::uint64_t hashBitsOf(std::string_view id) { return std::hash<std::string_view>()(id) >> 32; }
std::uint64_t hashBitsOfSlot(std::uint64_t slot) { return slot >> 32; }
std::size_t homeOf(std::uint64_t hashBits, std::size_t mask) { return static_cast<std::size_t>(hashBits) & mask; }

}  // namespace

std::size_t AssetIdIndex::slotsFor(std::size_t count) {
  return std::bit_ceil(std::max<std::size_t>(count + count / 2 + count / 8 + 1, 16));
}

std::optional<std::size_t> AssetIdIndex::find(std::string_view id, std::span<const AssetDefinition> assets) const {
  if (size_ == 0) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t bits = hashBitsOf(id);
  for (std::size_t slot = homeOf(bits, mask);; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == kEmpty) return std::nullopt;
    if (hashBitsOfSlot(entry) == bits && assets[positionOf(entry)].id == id) return positionOf(entry);
  }
}

void AssetIdIndex::makeRoomForOneMore() {
  if (slotsFor(size_ + 1) > slots_.size()) resize(slotsFor(size_ + 1));
}

void AssetIdIndex::add(std::size_t position, std::span<const AssetDefinition> assets) {
  if (position >= kMaxPositions) throw std::length_error("too many assets to index");
  makeRoomForOneMore();
  place(hashBitsOf(assets[position].id) << 32 | position);
  ++size_;
}

bool AssetIdIndex::addNew(std::size_t position, std::span<const AssetDefinition> assets) {
  if (position >= kMaxPositions) throw std::length_error("too many assets to index");
  makeRoomForOneMore();
  const std::string_view id = assets[position].id;
  const std::uint64_t bits = hashBitsOf(id);
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = homeOf(bits, mask);
  for (; slots_[slot] != kEmpty; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (hashBitsOfSlot(entry) == bits && assets[positionOf(entry)].id == id) return false;
  }
  slots_[slot] = bits << 32 | position;
  ++size_;
  return true;
}

void AssetIdIndex::remove(std::size_t position, std::span<const AssetDefinition> assets) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = homeOf(hashBitsOf(assets[position].id), mask);
  while (positionOf(slots_[hole]) != position) hole = (hole + 1) & mask;
  eraseSlot(hole);
  --size_;
  for (std::uint64_t& entry : slots_) {
    if (entry != kEmpty && positionOf(entry) > position) --entry;
  }
}

void AssetIdIndex::reserve(std::size_t count, std::span<const AssetDefinition> /*assets*/) {
  if (slotsFor(count) > slots_.size()) resize(slotsFor(count));
}

void AssetIdIndex::rebuild(std::span<const AssetDefinition> assets) {
  clear();
  reserve(assets.size(), assets);
  for (std::size_t position = 0; position < assets.size(); ++position) add(position, assets);
}

void AssetIdIndex::clear() {
  slots_ = {};
  size_ = 0;
}

void AssetIdIndex::resize(std::size_t slots) {
  std::vector<std::uint64_t> old(slots, kEmpty);
  old.swap(slots_);
  for (const std::uint64_t entry : old) {
    if (entry != kEmpty) place(entry);
  }
}

void AssetIdIndex::place(std::uint64_t entry) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = homeOf(hashBitsOfSlot(entry), mask);
  while (slots_[slot] != kEmpty) slot = (slot + 1) & mask;
  slots_[slot] = entry;
}

// Empties a slot; the entries after it that belong before it move into it,
// so that no look-up meets an empty slot before its entry.
void AssetIdIndex::eraseSlot(std::size_t hole) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t next = (hole + 1) & mask; slots_[next] != kEmpty; next = (next + 1) & mask) {
    const std::size_t home = homeOf(hashBitsOfSlot(slots_[next]), mask);
    const bool staysAfterHole = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (staysAfterHole) continue;
    slots_[hole] = slots_[next];
    hole = next;
  }
  slots_[hole] = kEmpty;
}

}  // namespace qor::assets
