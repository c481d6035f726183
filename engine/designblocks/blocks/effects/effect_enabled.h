// Whether an effect is on: "enabled" is false while the block carries
// DisabledTag; a document's false adds it.
#pragma once

#include <optional>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::designblocks::renderblocks {

bool effectEnabled(entities::SceneEntitiesService& entities, ecs::Entity entity);
void applyEffectEnabled(entities::SceneEntitiesService& entities, ecs::Entity entity, std::optional<bool> enabled);

}  // namespace qor::designblocks::renderblocks
