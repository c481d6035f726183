/*
 * Keeps the mark that names the block whose end is the page's end, as a tag in the scene registry.
 * Setting it first runs the same check that callers can ask for on its own, then clears the other
 * marks of the owning page and places the new one. The owner of a block is not remembered here:
 * each call finds it again by walking up the parents, so marks are compared by where their blocks
 * are now.
 */
#include "engine/operations/page_duration_source.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/block_checks.h"

namespace qor::operations {

namespace {

using designblocks::PageDurationSourceTag;
using ecs::Entity;

// The block itself when it carries Mark; else the entity its Ref names (the
// walk stops there, even at the null entity); else the same for its parent.
// The null entity when the walk runs out of parents. The walk is bounded by
// the number of entities, so a parent cycle cannot hang it.
template <typename Mark, typename Ref>
Entity findOwning(const ecs::Registry& registry, Entity block) {
  Entity current = block;
  // One step more than there are entities leaves room for the missing parent above the last one:
  // with three live entities in a chain, the fourth step meets the invalid parent and ends the
  // walk.
  for (std::size_t steps = registry.alive() + 1; steps > 0; --steps) {
    if (!registry.valid(current)) return ecs::nullEntity;
    // The mark is tested before the reference, so a page that also refers to another page still
    // owns itself.
    if (registry.allOf<Mark>(current)) return current;
    // The referenced entity is returned without a validity check, so callers must test or compare
    // it before they use it.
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
  // A registry that has no storage for the tag yet gives an empty list.
  if (const auto* storage = registry.findStorage<PageDurationSourceTag>()) {
    out.assign(storage->packed().rbegin(), storage->packed().rend());
  }
  return out;
}

}  // namespace

Result<bool> supportsPageDurationSource(core::ServiceRegistry& services, Entity page, Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  const auto& registry = entities.registry;
  // The duration is judged before the page, so a block without one gets false, not an error, even
  // when `page` is no page.
  const auto* duration = registry.tryGet<designblocks::Duration>(block);
  // A block without an end cannot end its page; NaN passes on.
  if (duration == nullptr || std::isinf(duration->value)) return false;
  if (!registry.valid(page) || !registry.allOf<designblocks::Page>(page)) {
    return Error(ErrorId::EDITOR_BLOCK_NOT_A_PAGE);
  }
  // A page is its own owner, so a page with a finite duration passes as its own source.
  if (findOwningPage(registry, block) != page) return Error(ErrorId::EDITOR_BLOCK_NOT_ATTACHED_TO_PAGE);
  return true;
}

Result<void> setPageDurationSource(core::ServiceRegistry& services, Entity page, Entity source) {
  // Everything that can fail is settled before the first mark changes, so an error leaves the
  // marks as they were.
  auto supported = supportsPageDurationSource(services, page, source);
  if (!supported.hasValue()) return std::move(supported).error();
  if (!supported.value()) return Error(ErrorId::EDITOR_BLOCK_NO_DURATION_AS_PAGE_SOURCE);
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const Entity owner = findOwningPage(registry, source);
  if (registry.valid(owner)) {
    for (const Entity other : markedLastToFirst(registry)) {
      // The source is left out so that a mark it already has stays in place. The page itself is
      // not: it owns itself, so its own mark goes when one of its blocks takes over.
      if (other != source && findOwningPage(registry, other) == owner) registry.remove<PageDurationSourceTag>(other);
    }
  }
  // Setting the same source twice is no error, as an existing tag is kept.
  registry.getOrEmplace<PageDurationSourceTag>(source);
  return {};
}

Result<bool> isPageDurationSource(core::ServiceRegistry& services, Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  return entities.registry.allOf<PageDurationSourceTag>(block);
}

Result<void> removePageDurationSource(core::ServiceRegistry& services, Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  auto& registry = entities.registry;
  const bool isScene = registry.allOf<scene::SceneTag>(block);
  const bool isPage = registry.allOf<designblocks::Page>(block);
  if (isScene || isPage) {
    for (const Entity other : markedLastToFirst(registry)) {
      // A block that is both a scene and a page is treated as a scene, which reaches the marks of
      // all its pages.
      const Entity owner = isScene ? findOwningScene(registry, other) : findOwningPage(registry, other);
      if (owner == block) registry.remove<PageDurationSourceTag>(other);
    }
  }
  // A page or scene found as its own owner may have lost its mark in the loop above, hence the new
  // test. For other blocks this is the only removal, and a block without the mark still succeeds.
  if (registry.allOf<PageDurationSourceTag>(block)) registry.remove<PageDurationSourceTag>(block);
  return {};
}

}  // namespace qor::operations
