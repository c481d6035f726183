/*
 * Reads a block's parent and children from the Parent and Children components, and places blocks
 * under a parent. Both ways of placing run checkChildPlacement first and leave the change itself
 * to DesignBlockActions: addToParent links the child, and insertChild then moves it to the wanted
 * index.
 */
#include "engine/operations/block_hierarchy.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_checks.h"
#include "engine/scene/tree_depth.h"

namespace qor::operations {

namespace {

using entities::SceneEntitiesService;

// The checks that insertChild and appendChild share, in their order; the
// depth the child's subtree would reach is checked last (a parent inside
// the child's subtree is refused by the move itself).
std::optional<Error> checkChildPlacement(core::ServiceRegistry& services, ecs::Entity parent, ecs::Entity child) {
  const auto& entities = services.get<SceneEntitiesService>();
  // The first failing check decides the error, so an unknown parent is reported before an unknown
  // child. The scope is asked of the child and not of the parent that receives it.
  if (auto error = scene::unknownBlockError(entities, parent)) return error;
  if (auto error = scene::unknownBlockError(entities, child)) return error;
  if (auto error = checkScope(services, child, "editor/add")) return error;
  if (auto error = refuseRenderBlock(entities.registry, parent, ErrorId::BLOCK_TYPE_NO_ADDING_CHILDREN)) return error;
  if (auto error = refuseRenderBlock(entities.registry, child, ErrorId::BLOCK_TYPE_NOT_A_CHILD)) return error;
  return scene::checkPlacementDepth(services, parent, child);
}

// Goes by the parent's list and not by the child's Parent component; a parent without a list has
// no children.
bool isListedChild(const ecs::Registry& registry, ecs::Entity parent, ecs::Entity child) {
  const auto* children = registry.tryGet<scene::Children>(parent);
  return children != nullptr &&
         std::find(children->value.begin(), children->value.end(), child) != children->value.end();
}

}  // namespace

Result<bool> hasParent(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // Render blocks are not refused here, unlike in getParent.
  return entities.registry.allOf<scene::Parent>(block);
}

Result<ecs::Entity> getParent(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = refuseRenderBlock(entities.registry, block, ErrorId::BLOCK_TYPE_NO_PARENT)) return std::move(*error);
  const auto* parent = entities.registry.tryGet<scene::Parent>(block);
  // Having no parent is an error and not a null result, so callers that expect such blocks can ask
  // hasParent first.
  if (parent == nullptr) return Error(ErrorId::BLOCK_NO_PARENT);
  return parent->value;
}

Result<std::vector<ecs::Entity>> getChildren(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  if (auto error = refuseRenderBlock(registry, block, ErrorId::BLOCK_TYPE_NO_CHILDREN)) return std::move(*error);
  std::vector<ecs::Entity> children;
  // A block without the component gives an empty list and no error.
  if (const auto* list = registry.tryGet<scene::Children>(block)) {
    for (const ecs::Entity child : list->value) {
      // Positions in the result can differ from those in the stored list: for a, g, b with g
      // generated the result is a, b, and b moves from position 2 to 1.
      if (!registry.allOf<designblocks::GeneratedDesignBlockTag>(child)) children.push_back(child);
    }
  }
  return children;
}

Result<void> insertChild(core::ServiceRegistry& services, ecs::Entity parent, ecs::Entity child, std::uint32_t index) {
  if (auto error = checkChildPlacement(services, parent, child)) return std::move(*error);
  auto& entities = services.get<SceneEntitiesService>();
  const ecs::Registry& registry = entities.registry;
  const auto* children = registry.tryGet<scene::Children>(parent);
  // The size is copied out now, since addToParent below may change the list that the pointer
  // refers to.
  const std::size_t count = children != nullptr ? children->value.size() : 0;
  // An index equal to the count is accepted: with three listed children 0 to 3 pass and 4 is
  // refused. Testing before addToParent means that a refused index leaves the child where it was.
  if (index > count) {
    return Error(ErrorId::BLOCK_CHILDREN_INDEX_OUT_OF_BOUNDS,
                 {{"index", static_cast<std::int64_t>(index)}, {"count", static_cast<std::int64_t>(count)}});
  }
  // A child already under this parent is not added again; only its position changes.
  if (!isListedChild(registry, parent, child)) {
    // Refuses a parent inside the child's own subtree before anything moves.
    auto added = designblocks::DesignBlockActions::addToParent(entities, child, parent);
    if (!added.hasValue()) return std::move(added).error();
  }
  // This call is not told the parent, so the child has to be attached by the time it runs.
  designblocks::DesignBlockActions::insertChild(entities, child, static_cast<int>(index), true);
  return {};
}

Result<void> appendChild(core::ServiceRegistry& services, ecs::Entity parent, ecs::Entity child) {
  if (auto error = checkChildPlacement(services, parent, child)) return std::move(*error);
  // The result is passed on as it is, including a refusal by the move itself.
  return designblocks::DesignBlockActions::addToParent(services.get<SceneEntitiesService>(), child, parent);
}

}  // namespace qor::operations
