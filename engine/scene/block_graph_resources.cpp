/*
 * Walks blocks and passes their resource URIs to callbacks. Each walk ends in
 * iterateBlockResources, which leaves it to the block's registered type to know where its URIs
 * are. Callbacks may change the registry during a walk, so lists are copied before they are
 * visited and entities are tested for being live right before their turn.
 */
#include "engine/scene/block_graph_resources.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/types/uri.h"

namespace qor::scene {

void forEachBlockInGraph(core::ServiceRegistry& services, ecs::Entity block,
                         const std::function<void(ecs::Entity)>& visit) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  auto visitLive = [&](ecs::Entity entity) {
    if (registry.valid(entity)) visit(entity);
  };
  visitLive(block);
  // The visit above may have destroyed the block, and its components must not be read after that.
  if (!registry.valid(block)) return;
  if (const auto* fill = std::as_const(registry).tryGet<designblocks::Fill>(block)) visitLive(fill->value);
  if (const auto* shape = std::as_const(registry).tryGet<designblocks::DesignBlockShape>(block)) visitLive(shape->value);
  if (const auto* effects = std::as_const(registry).tryGet<designblocks::DesignBlockEffectsStack>(block)) {
    // Iterates over a copy, because a visitor that changes or removes the effects component would
    // otherwise invalidate the loop. An effect destroyed by an earlier visit is then skipped by
    // visitLive.
    const std::vector<ecs::Entity> stack = effects->effects;
    for (const ecs::Entity effect : stack) visitLive(effect);
  }
  if (const auto* animations = std::as_const(registry).tryGet<animation::BlockAnimations>(block)) {
    // Three ids are read across three visits, so they are copied out before the first visitor can
    // touch the component.
    const animation::BlockAnimations copy = *animations;
    visitLive(copy.in);
    visitLive(copy.loop);
    visitLive(copy.out);
  }
}

void iterateBlockResources(core::ServiceRegistry& services, ecs::Entity block, const ResourceReadFn& read,
                           const ResourceRewriteFn& rewrite) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto* type = std::as_const(entities.registry).tryGet<designblocks::DesignBlockType>(block);
  // An entity without a type has no handler to ask, so it is passed over silently.
  if (type == nullptr) return;
  auto& blockType = services.get<designblocks::DesignBlocksRegistry>().get(type->key);
  blockType.iterateResources(entities, block, read, rewrite);
}

void iterateResourcesInGraph(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                             const ResourceReadFn& read, const ResourceRewriteFn& rewrite) {
  for (const ecs::Entity block : blocks) {
    forEachBlockInGraph(services, block,
                        [&](ecs::Entity visited) { iterateBlockResources(services, visited, read, rewrite); });
  }
}

void iterateSceneResources(core::ServiceRegistry& services, const ResourceReadFn& read,
                           const ResourceRewriteFn& rewrite) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* storage = registry.findStorage<designblocks::DesignBlockType>();
  if (storage == nullptr) return;
  // The blocks are gathered first and visited afterwards, since a callback that creates or
  // destroys blocks would change the storage under the loop.
  std::vector<ecs::Entity> blocks;
  // The index is tested before it is lowered: a size of 3 gives 2, 1, 0, and an empty storage
  // gives no pass.
  for (std::size_t i = storage->size(); i-- > 0;) {
    const ecs::Entity block = storage->at(i);
    if (!registry.allOf<designblocks::GeneratedDesignBlockTag>(block)) blocks.push_back(block);
  }
  for (const ecs::Entity block : blocks) {
    // A callback for an earlier block may have destroyed this one since the list was made.
    if (registry.valid(block)) iterateBlockResources(services, block, read, rewrite);
  }
}

std::set<std::string> resourceSchemesInGraph(core::ServiceRegistry& services, ecs::Entity block) {
  std::set<std::string> schemes;
  auto collect = [&schemes](const std::string& text) {
    if (text.empty()) return;
    auto uri = types::URI::fromString(text);
    if (!uri.hasValue()) return;
    const std::string_view scheme = uri.value().getScheme();
    // The set stores its own string, so the entry does not depend on the URI object, which ends
    // with this call. A scheme named by several resources is kept once.
    if (!scheme.empty()) schemes.emplace(scheme);
  };
  forEachBlockInGraph(services, block, [&](ecs::Entity visited) {
    // The rewrite callback is left empty, so this walk only reads.
    iterateBlockResources(services, visited, collect, {});
  });
  return schemes;
}

}  // namespace qor::scene
