/*
 * Stores movement constraints and decides which one applies to a block. Values sit in one
 * component on blocks, pages and the scene, and per block type in a map on the scene; a lookup
 * takes the first that counts. Setting and removing share one walk over the targets, where an
 * empty list stands for the scene. Writes for the scene and for types go to the document's scene,
 * while getMovementConstraint looks in the scene its block belongs to.
 */
#include "engine/operations/movement_constraints.h"

#include <optional>

#include "engine/designblocks/base/movement_constraint.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/block_checks.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// A stored value counts when it is 0 or more (NaN does not).
std::optional<float> counted(float value) { return value >= 0.0f ? std::optional<float>(value) : std::nullopt; }

// A null or dead entity simply has no value, so callers may pass a page or scene they have not
// checked.
std::optional<float> ownValue(const ecs::Registry& registry, ecs::Entity entity) {
  if (entity == ecs::nullEntity || !registry.valid(entity)) return std::nullopt;
  const auto* constraint = registry.tryGet<BlockMovementConstraint>(entity);
  return constraint ? counted(constraint->value) : std::nullopt;
}

// Looks up the block's type key in the scene's map. No map, no type, no entry or a value that does
// not count all give nothing, so the lookup goes on to the next source.
std::optional<float> typeValue(const ecs::Registry& registry, ecs::Entity scene, ecs::Entity block) {
  const auto* byType = registry.tryGet<MovementConstraintsByType>(scene);
  const auto* type = registry.tryGet<db::DesignBlockType>(block);
  if (byType == nullptr || type == nullptr) return std::nullopt;
  const auto found = byType->value.find(type->key);
  return found == byType->value.end() ? std::nullopt : counted(found->second);
}

// The scene of the document: the last entity carrying SceneTag.
ecs::Entity documentScene(const entities::SceneEntitiesService& entities) {
  const auto* scenes = entities.registry.findStorage<scene::SceneTag>();
  return scenes == nullptr || scenes->empty() ? ecs::nullEntity : scenes->at(scenes->size() - 1);
}

// A block without a SceneRef is its own scene if it carries SceneTag; otherwise the result is
// null, which rules out the type and scene values.
ecs::Entity sceneOf(const ecs::Registry& registry, ecs::Entity block) {
  if (const auto* ref = registry.tryGet<scene::SceneRef>(block)) return ref->value;
  return registry.allOf<scene::SceneTag>(block) ? block : ecs::nullEntity;
}

// Applies `onBlock` or `onType` to each target, and `onScene` for an empty
// list, stopping at the first failure.
template <typename OnScene, typename OnBlock, typename OnType>
Result<void> forEachTarget(entities::SceneEntitiesService& entities, const std::vector<MovementTarget>& targets,
                           OnScene onScene, OnBlock onBlock, OnType onType) {
  auto& registry = entities.registry;
  if (targets.empty()) {
    const ecs::Entity scene = documentScene(entities);
    if (scene == ecs::nullEntity) return Error(ErrorId::EDITOR_NO_SCENE_AVAILABLE);
    onScene(registry, scene);
    return {};
  }
  // Targets are changed one after another with no rollback: if the third of four is unknown, the
  // first two keep their change and the fourth is not reached.
  for (const MovementTarget& target : targets) {
    if (const auto* block = std::get_if<ecs::Entity>(&target)) {
      if (auto unknown = scene::unknownBlockError(entities, *block)) return *unknown;
      onBlock(registry, *block);
      continue;
    }
    const ecs::Entity scene = documentScene(entities);
    if (scene == ecs::nullEntity) return Error(ErrorId::EDITOR_NO_SCENE_AVAILABLE);
    // The map is created on the scene when absent, so onType has one to work on for removals too.
    onType(registry.getOrEmplace<MovementConstraintsByType>(scene).value, std::get<std::string>(target));
  }
  return {};
}

}  // namespace

float getEffectiveMovementConstraint(const entities::SceneEntitiesService& entities, ecs::Entity block,
                                     ecs::Entity page, ecs::Entity scene) {
  const auto& registry = entities.registry;
  // The order is block, page, type, scene. With no value on the block, 0.1 on the page and 0.5 for
  // the type, the result is 0.1. A 0 counts as found and ends the search; -1 means that no
  // constraint applies.
  if (auto own = ownValue(registry, block)) return *own;
  if (page != ecs::nullEntity && page != block) {
    if (auto fromPage = ownValue(registry, page)) return *fromPage;
  }
  if (scene == ecs::nullEntity || !registry.valid(scene)) return -1.0f;
  if (auto byType = typeValue(registry, scene, block)) return *byType;
  // A scene that is the block or the page itself had its own value read above, and it did not
  // count.
  if (scene == block || scene == page) return -1.0f;
  return ownValue(registry, scene).value_or(-1.0f);
}

ecs::Entity findOwningPage(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const auto& registry = entities.registry;
  if (registry.allOf<db::Page>(block)) return block;
  ecs::Entity current = block;
  while (current != ecs::nullEntity && registry.valid(current)) {
    if (current != block && registry.allOf<db::Page>(current)) return current;
    // A PageRef on the block or an ancestor ends the walk. Its value is returned unchecked, so
    // callers must test that the page is still valid.
    if (const auto* ref = registry.tryGet<db::PageRef>(current)) return ref->value;
    const auto* parent = registry.tryGet<scene::Parent>(current);
    current = parent ? parent->value : ecs::nullEntity;
  }
  return ecs::nullEntity;
}

Result<void> setMovementConstraint(entities::SceneEntitiesService& entities, const std::vector<MovementTarget>& targets,
                                   float value) {
  // Refused before the walk starts, so a negative value changes no target. 0 is accepted and means
  // no overshoot at all.
  if (value < 0.0f) return Error(ErrorId::EDITOR_MOVEMENT_CONSTRAINT_NEGATIVE);
  const auto set = [value](ecs::Registry& registry, ecs::Entity entity) {
    registry.emplaceOrReplace<BlockMovementConstraint>(entity, BlockMovementConstraint{value});
  };
  return forEachTarget(entities, targets, set, set, [value](auto& byType, const std::string& key) { byType[key] = value; });
}

Result<void> removeMovementConstraint(entities::SceneEntitiesService& entities,
                                      const std::vector<MovementTarget>& targets) {
  // Removing a value uncovers the next source in the lookup order; it does not by itself free the
  // block.
  const auto remove = [](ecs::Registry& registry, ecs::Entity entity) { registry.remove<BlockMovementConstraint>(entity); };
  return forEachTarget(entities, targets, remove, remove, [](auto& byType, const std::string& key) { byType.erase(key); });
}

Result<float> getMovementConstraint(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  if (auto unknown = scene::unknownBlockError(entities, block)) return *unknown;
  // Returns the value in effect, which may come from the page, type or scene, and -1 when there is
  // none.
  return getEffectiveMovementConstraint(entities, block, findOwningPage(entities, block),
                                        sceneOf(entities.registry, block));
}

}  // namespace qor::editor
