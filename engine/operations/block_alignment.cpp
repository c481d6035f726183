/*
 * Checks whether a set of blocks may be aligned or distributed, and carries the edit out through
 * the layout functions. The same verdict serves two uses: the queries turn it into a yes or no,
 * and the edits pass it through passGate, which refuses or brings the scene up to date. The token
 * that passGate returns is needed to build the LaidOutScene that layout reads, so an edit checks
 * first, lays out second and moves last. An alignment of one synced block is then also recorded
 * for its peers.
 */
#include "engine/operations/block_alignment.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/operations/block_checks.h"
#include "engine/operations/tree_reads.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {
using entities::SceneEntitiesService;

constexpr const char* kSyncedReason =
    "Blocks contain automatically synced elements, which can only be aligned individually.";
constexpr const char* kNoneMovableReason = "None of the blocks is allowed to be moved.";
constexpr const char* kPagesDifferReason = "All objects must be on the same page or must not be on any page.";

// The block's outermost group ancestor, or the block itself.
ecs::Entity topBlockOf(const SceneEntitiesService& entities, ecs::Entity block) {
  // The list runs from the nearest group outwards: a block in group A, itself in group B, gives A
  // then B, and the last entry is the one to take.
  const std::vector<ecs::Entity> groups = designblocks::DesignBlockUtils::getAncestors(block, entities);
  return groups.empty() ? block : groups.back();
}

bool isUnalignableTop(const ecs::Registry& registry, ecs::Entity top) {
  return registry.anyOf<designblocks::RenderBlockTag, designblocks::PageTag>(top);
}

bool hasSyncedPeer(SceneEntitiesService& entities, ecs::Entity top) {
  // Both coordinates are asked about whichever axis is edited, because the checks are shared by
  // the horizontal and vertical operations and do not know the axis.
  return designblocks::DesignBlockUtils::hasSyncReceiver(entities, top, {"position/x", "position/y"});
}

bool allOnSamePage(const ecs::Registry& registry, const std::vector<ecs::Entity>& blocks) {
  // The list must not be empty, as front() is read without a test; both callers have refused an
  // empty list by then.
  const ecs::Entity first = pageOf(registry, blocks.front());
  for (const ecs::Entity block : blocks) {
    if (pageOf(registry, block) != first) return false;
  }
  return true;
}

// Whether the block may be moved: the "layer/move" scope and no lock on
// `locked` (the block or its outermost group).
bool isMovable(core::ServiceRegistry& services, const ecs::Registry& registry, ecs::Entity block, ecs::Entity locked) {
  // checkScope answers with an error when the scope is missing, so no value means that the move is
  // allowed.
  return !checkScope(services, block, "layer/move").has_value() &&
         !registry.allOf<designblocks::TransformLockedTag>(locked);
}

// Names the block the caller passed but the type of its top block, since the type of the top block
// is what caused the refusal.
std::string cannotTakePart(ecs::Entity block, const ecs::Registry& registry, ecs::Entity top, const char* verb) {
  return "Object " + std::to_string(static_cast<std::uint32_t>(block)) + " of type " + typeKeyOf(registry, top) +
         " cannot be " + verb + ".";
}

// A refusal that only has a reason text becomes a plain false and the text is dropped. Only a
// failed block check reaches the caller as an error.
Result<bool> verdictAsAnswer(PreconditionVerdict verdict) {
  if (verdict.error) return std::move(*verdict.error);
  return verdict.passed;
}

// The verdict as the gate of an operation; empty when it passed.
std::optional<Error> verdictAsGate(PreconditionVerdict verdict) {
  // The error is looked at first so that it keeps its own id and is not wrapped into the general
  // precondition failure.
  if (verdict.error) return std::move(*verdict.error);
  if (!verdict.passed) {
    return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED, {{"reason", verdict.reason.value_or("")}});
  }
  return std::nullopt;
}

// The door of an alignment or a distribution: its refusal, else the scene
// brought up to date, since the blocks move by their laid-out frames.
Result<entities::UpToDate> passGate(core::ServiceRegistry& services, PreconditionVerdict verdict) {
  // The refusal comes before the pass over the scene, so a refused call does not trigger that
  // work.
  if (auto error = verdictAsGate(std::move(verdict))) return std::move(*error);
  return entities::bringSceneUpToDate(services, false);
}

// The settings are read from the main entities, not from the scene entities that hold the blocks.
const settings::QORSettings& settingsOf(core::ServiceRegistry& services) {
  return settings::getSettings(services.get<entities::MainEntitiesService>().registry);
}

}  // namespace

PreconditionVerdict checkAlignable(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks) {
  // Without this test an empty list would get the wrong reason further down, where 0 immovable
  // blocks equals 0 blocks.
  if (blocks.empty()) return PreconditionVerdict::fail("Empty blocks cannot be aligned.");
  auto& entities = services.get<SceneEntitiesService>();
  const auto& registry = entities.registry;
  std::size_t immovable = 0;
  bool synced = false;
  for (const ecs::Entity block : blocks) {
    // Comes first in the loop, since the steps after it read the block's ancestors and tags.
    if (auto error = scene::unknownBlockError(entities, block)) return PreconditionVerdict::fail(std::move(*error));
    const ecs::Entity top = topBlockOf(entities, block);
    if (isUnalignableTop(registry, top)) {
      return PreconditionVerdict::fail(cannotTakePart(block, registry, top, "aligned"));
    }
    // Immovable blocks are counted and not refused at once, because one movable block is enough: 2
    // immovable out of 3 pass, 3 out of 3 do not.
    if (!isMovable(services, registry, block, top)) ++immovable;
    // One synced block decides the matter, so the lookup is skipped once one has been found.
    if (!synced) synced = hasSyncedPeer(entities, top);
  }
  // A single synced block passes, because the align functions can repeat its alignment on each of
  // its peers.
  if (blocks.size() > 1 && synced) return PreconditionVerdict::fail(kSyncedReason);
  if (immovable == blocks.size()) return PreconditionVerdict::fail(kNoneMovableReason);
  if (blocks.size() > 1 && !allOnSamePage(registry, blocks)) return PreconditionVerdict::fail(kPagesDifferReason);
  return PreconditionVerdict::pass();
}

PreconditionVerdict checkDistributable(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks) {
  if (blocks.size() == 1) return PreconditionVerdict::fail("A single block cannot be distributed.");
  if (blocks.empty()) return PreconditionVerdict::fail("Empty blocks cannot be distributed.");
  auto& entities = services.get<SceneEntitiesService>();
  const auto& registry = entities.registry;
  // Movable blocks are counted here, since none and exactly one give different reasons. Of five
  // blocks, one movable gets the single block text, none gets kNoneMovableReason, and two go on to
  // the page check.
  std::size_t movable = 0;
  bool synced = false;
  for (const ecs::Entity block : blocks) {
    if (auto error = scene::unknownBlockError(entities, block)) return PreconditionVerdict::fail(std::move(*error));
    if (isMovable(services, registry, block, block)) ++movable;
    const ecs::Entity top = topBlockOf(entities, block);
    if (isUnalignableTop(registry, top)) {
      return PreconditionVerdict::fail(cannotTakePart(block, registry, top, "distributed"));
    }
    if (!synced) synced = hasSyncedPeer(entities, top);
  }
  // Needs no test of the size as in checkAlignable: at this point there are at least two blocks.
  if (synced) return PreconditionVerdict::fail(kSyncedReason);
  if (movable == 1) {
    return PreconditionVerdict::fail(
        "Only a single block is allowed to be moved but a single block cannot be distributed.");
  }
  if (movable == 0) return PreconditionVerdict::fail(kNoneMovableReason);
  if (!allOnSamePage(registry, blocks)) return PreconditionVerdict::fail(kPagesDifferReason);
  return PreconditionVerdict::pass();
}

// Only runs the check and does not bring the scene up to date, unlike the edits, so asking moves
// no block.
Result<bool> isAlignable(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks) {
  return verdictAsAnswer(checkAlignable(services, blocks));
}

Result<bool> isDistributable(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks) {
  return verdictAsAnswer(checkDistributable(services, blocks));
}

Result<void> alignHorizontally(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                               types::HorizontalBlockAlignment alignment) {
  // Leaves the function with the error when the gate refuses, before any block is touched.
  QOR_TRY(const entities::UpToDate fresh, passGate(services, checkAlignable(services, blocks)));
  auto& entities = services.get<SceneEntitiesService>();
  layout::alignHorizontally(entities, designblocks::LaidOutScene(fresh, entities.registry), settingsOf(services),
                            blocks, alignment);
  // Reading the first block is valid here, because the gate has already refused an empty list.
  const ecs::Entity single = blocks.front();
  if (blocks.size() == 1 && entities.registry.allOf<designblocks::SyncedProperties>(single)) {
    // Each synced peer aligns itself within its own parent.
    const auto replay = [alignment](core::ServiceRegistry& target, const designblocks::LaidOutScene& laidOut,
                                    ecs::Entity other) {
      // The peer is aligned anew instead of being given the same x, since its parent may differ in
      // width: a block 20 wide at the right edge has x 80 in a parent 100 wide, but 180 in one 200
      // wide.
      layout::alignHorizontally(target.get<SceneEntitiesService>(), laidOut, settingsOf(target), {other}, alignment);
    };
    // Only x is marked, the one coordinate a horizontal alignment is about. The replay captures
    // the alignment by value and gets its services and laid-out scene as arguments, so it holds no
    // reference to this call.
    designblocks::DesignBlockUtils::markSyncedPropertyDirty(entities, single, "position/x",
                                                            designblocks::DesignBlockUtils::applyInPass(replay));
  }
  return {};
}

Result<void> alignVertically(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                             types::VerticalBlockAlignment alignment) {
  QOR_TRY(const entities::UpToDate fresh, passGate(services, checkAlignable(services, blocks)));
  auto& entities = services.get<SceneEntitiesService>();
  layout::alignVertically(entities, designblocks::LaidOutScene(fresh, entities.registry), settingsOf(services), blocks,
                          alignment);
  // Same steps as in alignHorizontally, with y as the property that is marked for the peers.
  const ecs::Entity single = blocks.front();
  if (blocks.size() == 1 && entities.registry.allOf<designblocks::SyncedProperties>(single)) {
    const auto replay = [alignment](core::ServiceRegistry& target, const designblocks::LaidOutScene& laidOut,
                                    ecs::Entity other) {
      layout::alignVertically(target.get<SceneEntitiesService>(), laidOut, settingsOf(target), {other}, alignment);
    };
    designblocks::DesignBlockUtils::markSyncedPropertyDirty(entities, single, "position/y",
                                                            designblocks::DesignBlockUtils::applyInPass(replay));
  }
  return {};
}

Result<void> distributeHorizontally(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks) {
  QOR_TRY(const entities::UpToDate fresh, passGate(services, checkDistributable(services, blocks)));
  auto& entities = services.get<SceneEntitiesService>();
  // No replay for peers follows, because checkDistributable refuses a list with a synced block.
  layout::distributeHorizontally(entities, designblocks::LaidOutScene(fresh, entities.registry), settingsOf(services),
                                 blocks);
  return {};
}

Result<void> distributeVertically(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks) {
  QOR_TRY(const entities::UpToDate fresh, passGate(services, checkDistributable(services, blocks)));
  auto& entities = services.get<SceneEntitiesService>();
  // The laid-out scene is built from the token of this call's own pass, so the distances are taken
  // from current frames.
  layout::distributeVertically(entities, designblocks::LaidOutScene(fresh, entities.registry), settingsOf(services),
                               blocks);
  return {};
}

}  // namespace qor::operations
