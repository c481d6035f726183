/*
 * Compares a scene's props with the copy kept at the previous look, with the page size levelled
 * out on both sides. The keeping and the comparing both go through changedForPages, which stores
 * the new copy as it answers, so asking twice about a scene that has props, with no write in
 * between, gives false the second time.
 */
#include "engine/designblocks/systems/scene_props_reads.h"

#include <algorithm>

#include "engine/ecs/registry.h"

namespace qor::designblocks {

namespace {

// The props as pages and texts read them.
SceneProps asPagesRead(SceneProps props) {
  // Each copy carries the default page size, so props that differ only there compare equal.
  props.pageDimensions = SceneProps{}.pageDimensions;
  return props;
}

const SceneProps* propsOf(const ecs::Registry& registry, ecs::Entity scene) {
  return registry.valid(scene) ? registry.tryGet<SceneProps>(scene) : nullptr;
}

}  // namespace

void ScenePropsReads::keep(const ecs::Registry& registry, ecs::Entity scene) {
  (void)changedForPages(registry, scene);
}

void ScenePropsReads::keepEvery(const ecs::Registry& registry) {
  seen_.clear();
  if (const auto* storage = registry.findStorage<SceneProps>()) {
    for (const ecs::Entity scene : storage->packed()) keep(registry, scene);
  }
}

bool ScenePropsReads::changedForPages(const ecs::Registry& registry, ecs::Entity scene) {
  const SceneProps* props = propsOf(registry, scene);
  const auto kept = std::find_if(seen_.begin(), seen_.end(), [&](const auto& entry) { return entry.first == scene; });
  if (props == nullptr) {
    // With the entry gone, props given to this scene later count as changed.
    if (kept != seen_.end()) seen_.erase(kept);
    return true;
  }
  SceneProps read = asPagesRead(*props);
  if (kept == seen_.end()) {
    seen_.emplace_back(scene, std::move(read));
    return true;
  }
  const bool changed = !(kept->second == read);
  kept->second = std::move(read);
  return changed;
}

void ScenePropsReads::forget(ecs::Entity scene) {
  std::erase_if(seen_, [&](const auto& entry) { return entry.first == scene; });
}

}  // namespace qor::designblocks
