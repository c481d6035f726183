// The positions of a list of assets by their ids: an open table of 32-bit
// positions into the list, which holds the ids itself, each beside 32 bits
// of its id's hash, so that a look-up reads the id of an asset only where
// the bits agree. A set of id strings took a node, a copy of the id and a
// bucket for every asset (about 70 bytes); the table takes 12 to 23. The
// list is handed to every call that reads ids; the index is valid while
// the ids at its positions stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/model/assets/asset_records.h"

namespace qor::assets {

class AssetIdIndex {
 public:
  // The position in `assets` of the asset with the id.
  std::optional<std::size_t> find(std::string_view id, std::span<const AssetDefinition> assets) const;
  bool contains(std::string_view id, std::span<const AssetDefinition> assets) const {
    return find(id, assets).has_value();
  }
  // Indexes assets[position], whose id is not indexed yet.
  void add(std::size_t position, std::span<const AssetDefinition> assets);
  // Indexes assets[position] unless its id is indexed already (false).
  bool addNew(std::size_t position, std::span<const AssetDefinition> assets);
  // Forgets assets[position], which is about to leave the list: the
  // positions after it move one down.
  void remove(std::size_t position, std::span<const AssetDefinition> assets);
  // Room for `count` ids without growing.
  void reserve(std::size_t count, std::span<const AssetDefinition> assets);
  // Indexes every asset of `assets` (their ids told apart already).
  void rebuild(std::span<const AssetDefinition> assets);
  void clear();
  std::size_t size() const { return size_; }

 private:
  // A slot: the position in the low 32 bits, the hash's high 32 above.
  static constexpr std::uint64_t kEmpty = UINT64_MAX;
  // Positions below 2^31, so that the table never takes more than 2^32 slots.
  static constexpr std::size_t kMaxPositions = std::size_t{1} << 31;
  static std::uint32_t positionOf(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }
  // Room for `count` ids at the most the table fills (seven tenths).
  static std::size_t slotsFor(std::size_t count);
  void resize(std::size_t slots);
  void place(std::uint64_t entry);
  void makeRoomForOneMore();
  void eraseSlot(std::size_t hole);

  std::vector<std::uint64_t> slots_;
  std::size_t size_ = 0;
};

}  // namespace qor::assets
