/*
 * Decides whether an entity may be used as a block and turns a refusal into an error that carries
 * the block's number; an empty optional means that the check passed.
 */
#include "engine/scene/block_checks.h"

#include <cstdint>

#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/scene/scene_components.h"

namespace qor::scene {

namespace {

// Goes through the unsigned 32-bit value, so an id with its top bit set is reported as a positive
// number.
std::int64_t blockNumber(ecs::Entity block) { return static_cast<std::int64_t>(static_cast<std::uint32_t>(block)); }

}  // namespace

bool isKnownBlock(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  // The validity test comes first, so the component lookups run for a live entity only.
  return registry.valid(block) && registry.allOf<designblocks::DesignBlockType>(block) &&
         !registry.allOf<designblocks::GeneratedDesignBlockTag>(block);
}

std::optional<Error> unknownBlockError(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  if (isKnownBlock(entities, block)) return std::nullopt;
  return Error(ErrorId::BLOCK_UNKNOWN, {{"block", blockNumber(block)}});
}

std::optional<Error> notAttachedToSceneError(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  if (entities.registry.anyOf<SceneRef, SceneTag>(block)) return std::nullopt;
  return Error(ErrorId::BLOCK_NOT_ATTACHED_TO_SCENE, {{"block", blockNumber(block)}});
}

}  // namespace qor::scene
