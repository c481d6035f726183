// What the render-block types share: the components a new render block of
// a kind starts with, and the props a document read writes into.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::designblocks::renderblocks {

// RenderBlockTag and `kindTag` when missing, then empty
// RenderBlockConnections (added or replaced).
template <typename KindTag>
void addRenderBlockComponents(entities::SceneEntitiesService& entities, ecs::Entity entity) {
  auto& registry = entities.registry;
  registry.getOrEmplace<RenderBlockTag>(entity);
  registry.getOrEmplace<KindTag>(entity);
  registry.emplaceOrReplace<RenderBlockConnections>(entity);
}

// The props of `entity`, added with their defaults when missing (without
// an event on values written later).
template <typename Props>
Props& propsForReading(entities::SceneEntitiesService& entities, ecs::Entity entity) {
  auto& registry = entities.registry;
  if (Props* props = registry.tryGet<Props>(entity)) return *props;
  return registry.emplace<Props>(entity);
}

}  // namespace qor::designblocks::renderblocks
