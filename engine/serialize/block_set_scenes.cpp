/*
 * Tells a scene by its type key alone; the scan over a list stops at the first scene and words its
 * refusal through the same function a caller holding just an id can use.
 */
#include "engine/serialize/block_set_scenes.h"

#include <fmt/format.h>

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/scene_props.h"

namespace qor::serialize {

bool isSceneBlock(const ecs::Registry& registry, ecs::Entity block) {
  // An entity the registry does not hold, or one without a type, counts as no scene.
  const auto* type = registry.valid(block) ? registry.tryGet<designblocks::DesignBlockType>(block) : nullptr;
  return type != nullptr && type->key == designblocks::kSceneTypeKey;
}

std::string sceneInBlockSetWords(std::uint64_t id) {
  return fmt::format("block {} is a scene, which a block set cannot hold", id);
}

std::optional<std::string> sceneInBlockSet(const ecs::Registry& registry, const std::vector<ecs::Entity>& blocks) {
  for (const ecs::Entity block : blocks) {
    if (isSceneBlock(registry, block)) return sceneInBlockSetWords(ecs::toIntegral(block));
  }
  return std::nullopt;
}

}  // namespace qor::serialize
