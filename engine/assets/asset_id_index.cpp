#include "engine/assets/asset_id_index.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>

namespace qor::assets {

namespace {

std::size_t slotOf(std::string_view id, std::size_t mask) { return std::hash<std::string_view>()(id) & mask; }

}  // namespace

std::optional<std::size_t> AssetIdIndex::find(std::string_view id, std::span<const AssetDefinition> assets) const {
  if (size_ == 0) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = slotOf(id, mask);; slot = (slot + 1) & mask) {
    const std::uint32_t position = slots_[slot];
    if (position == kEmpty) return std::nullopt;
    if (assets[position].id == id) return position;
  }
}

void AssetIdIndex::add(std::size_t position, std::span<const AssetDefinition> assets) {
  if (position >= kEmpty) throw std::length_error("too many assets to index");
  // At most half the slots are taken, so that a look-up ends soon.
  if ((size_ + 1) * 2 > slots_.size()) resize(std::bit_ceil(std::max<std::size_t>((size_ + 1) * 2, 16)), assets);
  place(static_cast<std::uint32_t>(position), assets);
  ++size_;
}

void AssetIdIndex::remove(std::size_t position, std::span<const AssetDefinition> assets) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slotOf(assets[position].id, mask);
  while (slots_[hole] != position) hole = (hole + 1) & mask;
  // The entries after the hole that belong before it move into it, so that
  // no look-up meets an empty slot before its entry.
  for (std::size_t next = (hole + 1) & mask; slots_[next] != kEmpty; next = (next + 1) & mask) {
    const std::size_t home = slotOf(assets[slots_[next]].id, mask);
    const bool staysAfterHole = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (staysAfterHole) continue;
    slots_[hole] = slots_[next];
    hole = next;
  }
  slots_[hole] = kEmpty;
  --size_;
  for (std::uint32_t& taken : slots_) {
    if (taken != kEmpty && taken > position) --taken;
  }
}

void AssetIdIndex::reserve(std::size_t count, std::span<const AssetDefinition> assets) {
  if (count * 2 > slots_.size()) resize(std::bit_ceil(count * 2), assets);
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

void AssetIdIndex::resize(std::size_t slots, std::span<const AssetDefinition> assets) {
  std::vector<std::uint32_t> old(slots, kEmpty);
  old.swap(slots_);
  for (const std::uint32_t position : old) {
    if (position != kEmpty) place(position, assets);
  }
}

void AssetIdIndex::place(std::uint32_t position, std::span<const AssetDefinition> assets) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = slotOf(assets[position].id, mask);
  while (slots_[slot] != kEmpty) slot = (slot + 1) & mask;
  slots_[slot] = position;
}

}  // namespace qor::assets
