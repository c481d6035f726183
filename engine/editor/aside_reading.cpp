/*
 * Lets new contents be built in the registry while the former ones wait aside, then moves the
 * result in under the same entity ids or not at all. Construction swaps the contents out, end()
 * swaps them back, and moveIn() refuses until end() has run.
 */
#include "engine/editor/aside_reading.h"

#include <cstdint>
#include <vector>

namespace qor::editor {

AsideReading::AsideReading(ecs::Registry& registry) : registry_(registry) {
  registry_.swapContents(aside_);
  hold_.emplace(registry_);
}

AsideReading::~AsideReading() { end(); }

void AsideReading::end() {
  if (!hold_) return;
  // The order matters: the first swap keeps what was read in read_, the second brings the former
  // contents back.
  registry_.swapContents(read_);
  registry_.swapContents(aside_);
  hold_.reset();
}

bool AsideReading::moveIn(std::span<const ecs::Entity> first) {
  if (hold_) return false;
  std::vector<ecs::Entity> made;
  made.reserve(read_.alive());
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
    if (!read_.valid(e)) continue;
    if (!(sameIds = make(e))) break;
  }
  if (sameIds && made.size() < read_.alive()) {
    for (const ecs::Entity e : read_.entities()) {
      const std::uint32_t index = ecs::entityIndex(e);
      if (index < madeIndex.size() && madeIndex[index]) continue;
      if (!(sameIds = make(e))) break;
    }
  }
  if (sameIds && registry_.adoptComponents(read_)) return true;
  // Takes back the entities made above, so a failed move leaves none of them behind.
  registry_.destroyBatch(made);
  return false;
}

}  // namespace qor::editor
