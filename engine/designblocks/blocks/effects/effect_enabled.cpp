/*
 * Keeps an effect's on/off state purely as the presence of DisabledTag, so an untouched entity
 * counts as enabled.
 */
#include "engine/designblocks/blocks/effects/effect_enabled.h"

#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"

namespace qor::designblocks::renderblocks {

bool effectEnabled(entities::SceneEntitiesService& entities, ecs::Entity entity) {
  return !entities.registry.allOf<DisabledTag>(entity);
}

void applyEffectEnabled(entities::SceneEntitiesService& entities, ecs::Entity entity, std::optional<bool> enabled) {
  // Absent and true change nothing; the allOf test stops a repeated false from emplacing the tag
  // twice.
  if (enabled.has_value() && !*enabled && !entities.registry.allOf<DisabledTag>(entity)) {
    entities.registry.emplace<DisabledTag>(entity);
  }
}

}  // namespace qor::designblocks::renderblocks
