#include "engine/serialize/aside_reading.h"

#include <cstdint>
#include <vector>

namespace qor::editor {

AsideReading::AsideReading(ecs::Registry& registry) : registry_(registry) {
  registry_.swapContents(aside_);
  hold_.emplace(registry_, &updates_);
}

AsideReading::~AsideReading() { end(); }

void AsideReading::end() {
  if (!reading_) return;
  // When the exchange throws, nothing was exchanged: the reading stays in
  // the registry, the old contents aside, and the signals stay held.
  registry_.swapContents(aside_);
  hold_.reset();
  reading_ = false;
}

void AsideReading::reverseOrder() {
  if (reading_) return;
  aside_.reverseOrder();
  // A held update names the packed position its entity stood at, where the
  // replay finds it without the storage's index: the reversed storage holds
  // that entity at the mirrored position.
  for (ecs::Registry::HeldUpdate& update : updates_) {
    const ecs::StorageBase* storage = aside_.storage(update.type);
    if (storage != nullptr && update.at < storage->size()) {
      update.at = static_cast<std::uint32_t>(storage->size() - 1 - update.at);
    }
  }
}

bool AsideReading::moveIn(std::span<const ecs::Entity> first) {
  if (reading_) return false;
  for (const ecs::Entity e : first) {
    if (!aside_.valid(e)) return false;
  }
  std::vector<ecs::Entity> made;
  made.reserve(aside_.alive());
  std::vector<bool> madeIndex;
  auto make = [&](ecs::Entity e) {
    made.push_back(registry_.create(e));
    const std::uint32_t index = ecs::entityIndex(e);
    if (index >= madeIndex.size()) madeIndex.resize(index + 1, false);
    madeIndex[index] = true;
    return made.back() == e;
  };
  bool sameIds = true;
  for (const ecs::Entity e : first) {
    if (!(sameIds = make(e))) break;
  }
  if (sameIds && made.size() < aside_.alive()) {
    for (const ecs::Entity e : aside_.entities()) {
      const std::uint32_t index = ecs::entityIndex(e);
      if (index < madeIndex.size() && madeIndex[index]) continue;
      if (!(sameIds = make(e))) break;
    }
  }
  if (sameIds && registry_.adoptComponents(aside_)) {
    for (const ecs::Registry::HeldUpdate& update : updates_) {
      if (ecs::StorageBase* storage = registry_.storage(update.type)) {
        storage->notifyUpdateIfStored(update.entity, update.at);
      }
    }
    updates_.clear();
    return true;
  }
  registry_.destroyBatch(made);
  return false;
}

}  // namespace qor::editor
