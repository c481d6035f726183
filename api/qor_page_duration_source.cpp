// The page duration source: the one block of a page whose end is the page's
// end. It is marked by PageDurationSourceTag; after setPageDurationSource at
// most one block of a page carries the mark (a new page carries it itself).
#include <cmath>
#include <vector>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/scene/scene_components.h"

namespace qor {

namespace {

using ecs::Entity;
using designblocks::PageDurationSourceTag;

// The block itself when it carries Mark; else the entity its Ref names (the
// walk stops there, even at the null entity); else the same for its parent.
// The null entity when the walk runs out of parents. The walk is bounded by
// the number of entities, so a parent cycle cannot hang it.
template <typename Mark, typename Ref>
Entity findOwning(const ecs::Registry& registry, Entity block) {
  Entity current = block;
  for (std::size_t steps = registry.alive() + 1; steps > 0; --steps) {
    if (!registry.valid(current)) return ecs::nullEntity;
    if (registry.allOf<Mark>(current)) return current;
    if (const auto* ref = registry.tryGet<Ref>(current)) return ref->value;
    const auto* parent = registry.tryGet<scene::Parent>(current);
    if (parent == nullptr) return ecs::nullEntity;
    current = parent->value;
  }
  return ecs::nullEntity;
}

Entity findOwningPage(const ecs::Registry& registry, Entity block) {
  return findOwning<designblocks::Page, designblocks::PageRef>(registry, block);
}

Entity findOwningScene(const ecs::Registry& registry, Entity block) {
  return findOwning<scene::SceneTag, scene::SceneRef>(registry, block);
}

// The marked entities, last stored first: removing the mark while walking
// this copy is safe.
std::vector<Entity> markedLastToFirst(const ecs::Registry& registry) {
  std::vector<Entity> out;
  if (const auto* storage = registry.findStorage<PageDurationSourceTag>()) {
    out.assign(storage->packed().rbegin(), storage->packed().rend());
  }
  return out;
}

}  // namespace

QORResult<bool> QOR::supportsPageDurationSource(Block page, Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto& registry = entities.registry;
  const auto* duration = registry.tryGet<designblocks::Duration>(toEntity(block));
  // A block without an end cannot end its page; NaN passes on.
  if (duration == nullptr || std::isinf(duration->value)) return false;
  const Entity pageEntity = toEntity(page);
  if (!registry.valid(pageEntity) || !registry.allOf<designblocks::Page>(pageEntity)) {
    return Error(ErrorId::EDITOR_BLOCK_NOT_A_PAGE);
  }
  if (findOwningPage(registry, toEntity(block)) != pageEntity) return Error(ErrorId::EDITOR_BLOCK_NOT_ATTACHED_TO_PAGE);
  return true;
}

QORResult<void> QOR::setPageDurationSource(Block page, Block source) {
  auto supported = supportsPageDurationSource(page, source);
  if (!supported.hasValue()) return supported.error();
  if (!supported.value()) return Error(ErrorId::EDITOR_BLOCK_NO_DURATION_AS_PAGE_SOURCE);
  auto& registry = getServices().get<entities::SceneEntitiesService>().registry;
  const Entity block = toEntity(source);
  const Entity owner = findOwningPage(registry, block);
  if (registry.valid(owner)) {
    for (const Entity other : markedLastToFirst(registry)) {
      if (other != block && findOwningPage(registry, other) == owner) registry.remove<PageDurationSourceTag>(other);
    }
  }
  registry.getOrEmplace<PageDurationSourceTag>(block);
  return {};
}

QORResult<void> QOR::removePageDurationSource(Block block) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  auto& registry = entities.registry;
  const Entity entity = toEntity(block);
  const bool isScene = registry.allOf<scene::SceneTag>(entity);
  const bool isPage = registry.allOf<designblocks::Page>(entity);
  if (isScene || isPage) {
    for (const Entity other : markedLastToFirst(registry)) {
      const Entity owner = isScene ? findOwningScene(registry, other) : findOwningPage(registry, other);
      if (owner == entity) registry.remove<PageDurationSourceTag>(other);
    }
  }
  if (registry.allOf<PageDurationSourceTag>(entity)) registry.remove<PageDurationSourceTag>(entity);
  return {};
}

QORResult<bool> QOR::isPageDurationSource(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<PageDurationSourceTag>(toEntity(block));
}

}  // namespace qor
