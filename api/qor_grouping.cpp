// Grouping: blocks of one page go under a new group block, groups are
// dissolved again, and the selection moves into a group and out of it. The
// block actions do the structural work; the facade checks its input first.
#include "api/qor_grouping.h"

#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/designblocks/actions/grouping.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"

namespace qor {

namespace {


ecs::Entity parentOf(const ecs::Registry& registry, ecs::Entity entity) {
  const auto* parent = registry.tryGet<scene::Parent>(entity);
  return parent ? parent->value : ecs::nullEntity;
}

// The parent a member has inside the new group's parent: a timed member of a
// track leaves the track for the track's parent when it is grouped.
ecs::Entity groupingParentOf(const ecs::Registry& registry, ecs::Entity entity) {
  const ecs::Entity parent = parentOf(registry, entity);
  if (parent == ecs::nullEntity || !registry.allOf<designblocks::Duration>(entity) ||
      !registry.allOf<designblocks::Track>(parent)) {
    return parent;
  }
  const ecs::Entity trackParent = parentOf(registry, parent);
  return trackParent == ecs::nullEntity ? parent : trackParent;
}

ecs::Entity pageOf(const ecs::Registry& registry, ecs::Entity entity) {
  const auto* page = registry.tryGet<designblocks::PageRef>(entity);
  return page ? page->value : ecs::nullEntity;
}

// The block check, the scope check and the render-block refusal shared by
// ungroup, enterGroup and exitGroup (the first without a scope).
std::optional<Error> checkGroupTarget(QOR& api, entities::SceneEntitiesService& entities, Block block,
                                      const char* scope,
                                      std::source_location location = std::source_location::current()) {
  if (auto error = isInvalid(entities, block)) return error;
  if (scope != nullptr) {
    if (auto error = checkPermission(api, block, scope)) return error;
  }
  const ecs::Registry& registry = entities.registry;
  if (registry.allOf<designblocks::RenderBlockTag>(toEntity(block))) {
    return Error(ErrorId::BLOCK_TYPE_NO_GROUPS,
                 {{"type", registry.get<designblocks::DesignBlockType>(toEntity(block)).key}}, location);
  }
  return std::nullopt;
}

}  // namespace

PreconditionVerdict checkGroupable(const entities::SceneEntitiesService& entities, const std::vector<Block>& blocks) {
  if (blocks.empty()) return PreconditionVerdict::fail("A group cannot be empty.");
  const ecs::Registry& registry = entities.registry;
  for (const Block block : blocks) {
    if (auto error = isInvalid(entities, block)) return PreconditionVerdict::fail(std::move(*error));
    const ecs::Entity entity = toEntity(block);
    if (registry.anyOf<designblocks::RenderBlockTag, designblocks::PageTag>(entity)) {
      return PreconditionVerdict::fail("Object " + std::to_string(block) + " of type " +
                                       registry.get<designblocks::DesignBlockType>(entity).key +
                                       " cannot be grouped.");
    }
    const ecs::Entity parent = parentOf(registry, entity);
    if (parent != ecs::nullEntity && registry.valid(parent) && registry.allOf<designblocks::Group>(parent)) {
      return PreconditionVerdict::fail("Object " + std::to_string(block) + " is already part of a group.");
    }
  }
  const ecs::Entity firstPage = pageOf(registry, toEntity(blocks.front()));
  for (const Block block : blocks) {
    if (pageOf(registry, toEntity(block)) != firstPage) {
      return PreconditionVerdict::fail("All objects must be on the same page or must not be on any page.");
    }
  }
  // The group takes the place of its members under their parent, so members
  // of different parents cannot all move into it.
  const ecs::Entity firstParent = groupingParentOf(registry, toEntity(blocks.front()));
  for (const Block block : blocks) {
    if (groupingParentOf(registry, toEntity(block)) != firstParent) {
      return PreconditionVerdict::fail("All objects must have the same parent.");
    }
  }
  return PreconditionVerdict::pass();
}

QORResult<bool> QOR::isGroupable(const std::vector<Block>& blocks) {
  auto verdict = checkGroupable(getServices().get<entities::SceneEntitiesService>(), blocks);
  if (verdict.error) return std::move(*verdict.error);
  return verdict.passed;
}

QORResult<Block> QOR::group(const std::vector<Block>& blocks) {
  auto& services = getServices();
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto verdict = checkGroupable(entities, blocks);
  if (verdict.error) return std::move(*verdict.error);
  if (verdict.reason) return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED, {{"reason", *verdict.reason}});

  const ecs::Entity groupBlock = designblocks::DesignBlockActions::group(services, toEntities(blocks));
  // Members that were never laid out get their frames from a full pass.
  if (!designblocks::DesignBlockUtils::initializeGroupFrame(groupBlock, entities)) {
    services.get<entities::SystemService>().runSystems(services);
  }
  return static_cast<Block>(groupBlock);
}

QORResult<void> QOR::ungroup(Block block) {
  auto& services = getServices();
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = checkGroupTarget(*this, entities, block, nullptr)) return std::move(*error);
  designblocks::DesignBlockActions::ungroup(services, toEntity(block));
  return {};
}

QORResult<void> QOR::enterGroup(Block block) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = checkGroupTarget(*this, entities, block, "editor/select")) return std::move(*error);
  designblocks::DesignBlockActions::enterGroup(entities, toEntity(block));
  return {};
}

QORResult<void> QOR::exitGroup(Block block) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = checkGroupTarget(*this, entities, block, "editor/select")) return std::move(*error);
  designblocks::DesignBlockActions::exitGroup(entities, toEntity(block));
  return {};
}

}  // namespace qor
