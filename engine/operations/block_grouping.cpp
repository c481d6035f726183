#include "engine/operations/block_grouping.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/grouping.h"
#include "engine/designblocks/base/frame_writes.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/operations/block_checks.h"
#include "engine/operations/tree_reads.h"
#include "engine/scene/tree_depth.h"
#include "engine/serialize/block_budget.h"

namespace qor::operations {

namespace {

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

std::string blockNumber(ecs::Entity block) { return std::to_string(static_cast<std::uint32_t>(block)); }

// The block check, the scope check and the render-block refusal shared by
// ungroup, enterGroup and exitGroup (the first without a scope).
std::optional<Error> checkGroupTarget(core::ServiceRegistry& services, ecs::Entity block, const char* scope) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return error;
  if (scope != nullptr) {
    if (auto error = checkScope(services, block, scope)) return error;
  }
  return refuseRenderBlock(entities.registry, block, ErrorId::BLOCK_TYPE_NO_GROUPS);
}

}  // namespace

PreconditionVerdict checkGroupable(const entities::SceneEntitiesService& entities,
                                   const std::vector<ecs::Entity>& blocks) {
  if (blocks.empty()) return PreconditionVerdict::fail("A group cannot be empty.");
  const ecs::Registry& registry = entities.registry;
  for (const ecs::Entity block : blocks) {
    if (auto error = scene::unknownBlockError(entities, block)) return PreconditionVerdict::fail(std::move(*error));
    if (registry.anyOf<designblocks::RenderBlockTag, designblocks::PageTag>(block)) {
      return PreconditionVerdict::fail("Object " + blockNumber(block) + " of type " + typeKeyOf(registry, block) +
                                       " cannot be grouped.");
    }
    const ecs::Entity parent = parentOf(registry, block);
    if (parent != ecs::nullEntity && registry.valid(parent) && registry.allOf<designblocks::Group>(parent)) {
      return PreconditionVerdict::fail("Object " + blockNumber(block) + " is already part of a group.");
    }
  }
  const ecs::Entity firstPage = pageOf(registry, blocks.front());
  for (const ecs::Entity block : blocks) {
    if (pageOf(registry, block) != firstPage) {
      return PreconditionVerdict::fail("All objects must be on the same page or must not be on any page.");
    }
  }
  // The group takes the place of its members under their parent, so members
  // of different parents cannot all move into it.
  const ecs::Entity firstParent = groupingParentOf(registry, blocks.front());
  for (const ecs::Entity block : blocks) {
    if (groupingParentOf(registry, block) != firstParent) {
      return PreconditionVerdict::fail("All objects must have the same parent.");
    }
  }
  return PreconditionVerdict::pass();
}

Result<bool> isGroupable(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks) {
  auto verdict = checkGroupable(services.get<entities::SceneEntitiesService>(), blocks);
  if (verdict.error) return std::move(*verdict.error);
  return verdict.passed;
}

Result<ecs::Entity> group(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto verdict = checkGroupable(entities, blocks);
  if (verdict.error) return std::move(*verdict.error);
  if (verdict.reason) return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED, {{"reason", *verdict.reason}});
  // The group takes the members' place under their parent, one level above
  // them.
  const ecs::Registry& registry = entities.registry;
  const ecs::Entity parent = groupingParentOf(registry, blocks.front());
  const std::size_t groupAncestors =
      parent != ecs::nullEntity && registry.valid(parent) ? scene::ancestorCount(registry, parent) + 1 : 0;
  if (auto error = scene::checkSubtreeDepth(services, blocks, groupAncestors + 1)) return std::move(*error);
  if (auto refused = serialize::checkBlockBudget(services, 1)) return std::move(*refused);

  const ecs::Entity groupBlock = designblocks::DesignBlockActions::group(services, blocks);
  // Members that were never laid out get their frames from a full pass.
  if (!designblocks::DesignBlockUtils::initializeGroupFrame(groupBlock, entities)) {
    // Run for the frames it writes; nothing derived is read after it here.
    QOR_TRY_VOID(entities::runEverySystem(services));
  }
  return groupBlock;
}

Result<void> ungroup(core::ServiceRegistry& services, ecs::Entity block) {
  if (auto error = checkGroupTarget(services, block, nullptr)) return std::move(*error);
  designblocks::DesignBlockActions::ungroup(services, block);
  return {};
}

Result<void> enterGroup(core::ServiceRegistry& services, ecs::Entity block) {
  if (auto error = checkGroupTarget(services, block, "editor/select")) return std::move(*error);
  designblocks::DesignBlockActions::enterGroup(services.get<entities::SceneEntitiesService>(), block);
  return {};
}

Result<void> exitGroup(core::ServiceRegistry& services, ecs::Entity block) {
  if (auto error = checkGroupTarget(services, block, "editor/select")) return std::move(*error);
  designblocks::DesignBlockActions::exitGroup(services.get<entities::SceneEntitiesService>(), block);
  return {};
}

}  // namespace qor::operations
