// What the per-frame block system keeps between its passes so that a pass
// over an unchanged block tree costs only the blocks with per-frame work:
//
//   - `treeChanged`: set by the scene registry's signals of everything that
//     decides which blocks the walk reaches and how it treats them (the
//     parent and child links, type keys, scene and root references, the
//     generated-block records, the root scene tag). While it is set the
//     next pass walks the whole tree; a pass that walked the whole tree
//     clears it before it starts, so a change made during the walk by a
//     block type's update leads to another whole walk. The walk's own
//     bookkeeping (the references it sets, the blocks it generates, attaches
//     and destroys) runs while `muted` is above 0 and sets nothing. Nor do
//     the changes of a block generated in the running pass that the pass
//     has not processed yet (its generator setting it up): the pass reaches
//     it after them, through its generator or the block it was attached to,
//     whose change is a change of the tree.
//   - `changed`: the blocks those signals named since the last pass, while
//     they are few; more of them set `treeChanged`. A change whose blocks
//     all hang below pages that the last walk reached (or hung there then)
//     is walked over those pages only: the rest of the tree is as the last
//     walk left it (design_blocks_system.cpp).
//   - the page that each block of the last walk hangs below (its anchor):
//     the child of the root scene on its way up, as the walk found it.
//   - `everyFrame`: the blocks of the last whole walk, in its order, whose
//     type updates every frame or which generated blocks. A pass over an
//     unchanged tree processes only these; when they generate new blocks,
//     the next pass walks the whole tree again.
//   - the type object of each walked block by entity index, dropped when
//     the block's type key changes or goes, and the whole walk that last
//     reached the block;
//   - the requested updates: blocks whose type updates only after changes
//     (updatesEveryFrame() false) but whose own inputs changed. A pass over
//     an unchanged tree processes those the last whole walk reached, after
//     the `everyFrame` blocks; a whole walk processes every block anyway.
//
// A service, so that the service registry disconnects it (reset) before the
// scene registry goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/entity_change_set.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

class IDesignBlock;

class DesignBlocksWalkTracker final : public core::Service<DesignBlocksWalkTracker> {
 public:
  DesignBlocksWalkTracker() = default;
  DesignBlocksWalkTracker(const DesignBlocksWalkTracker&) = delete;
  DesignBlocksWalkTracker& operator=(const DesignBlocksWalkTracker&) = delete;
  ~DesignBlocksWalkTracker() override;
  // Disconnects before the registry goes.
  void reset() override { disconnect(); }

  // Listens to the registry's signals; until then, and after disconnect(),
  // `treeChanged` stays true. Connecting to another registry disconnects
  // from the first and forgets what was kept.
  void connect(ecs::Registry& registry);
  void disconnect();
  bool connectedTo(const ecs::Registry& registry) const { return registry_ == &registry; }

  // The type object kept for `block`, or null.
  const IDesignBlock* typeOf(ecs::Entity block) const {
    const std::uint32_t index = ecs::entityIndex(block);
    return index < types_.size() && types_[index].block == block ? types_[index].type : nullptr;
  }
  void keepType(ecs::Entity block, const IDesignBlock& type);

  // A pass starts, and ends; a whole walk starts (the blocks it processes
  // are the ones reached).
  void startPass() {
    ++pass_;
    passRunning_ = true;
  }
  void endPass() { passRunning_ = false; }
  void startWalk() { ++walk_; }
  // The block was processed in this pass (its type is kept already).
  void processed(ecs::Entity block);
  // Whether the last whole walk reached the block, and whether this pass
  // processed it already.
  bool reached(ecs::Entity block) const;
  bool processedInThisPass(ecs::Entity block) const;
  // The running pass generated the block; whether it did and has not
  // processed the block yet.
  void generated(ecs::Entity block);
  bool awaitsItsFirstUpdate(ecs::Entity block) const;

  // Asks for the block's update in the next pass over an unchanged tree. A
  // block without its type (one going, whose components are being removed)
  // asks for nothing, and a block that goes takes its request with it
  // (blockGoes): whichever of its components goes first, a block made later
  // under its id does not inherit the request.
  void requestUpdate(ecs::Entity block);
  // Hands the requested blocks over (into `out`, cleared first) and starts
  // a new record.
  void takeRequests(std::vector<ecs::Entity>& out);

  bool treeChanged = true;
  // At most kMostChanged blocks, each once or more.
  static constexpr std::size_t kMostChanged = 64;
  std::vector<ecs::Entity> changed;
  // The culling generation (page_culling.h) the last whole walk saw: the
  // pages it left out.
  std::uint64_t walkCulling = 0;
  int muted = 0;
  std::vector<ecs::Entity> everyFrame;
  // Raised, muted or not, by every block with children that goes and every
  // parent link made or changed: the only ways a generated block can lose
  // its parent. Starts above 0 and is raised by connecting.
  std::uint64_t parentChanges = 1;
  // parentChanges when the per-frame system last looked for orphans.
  std::uint64_t orphansChecked = 0;

  // Set, with parentChanges raised, when a block with children went (and
  // before connecting): every generated block may have lost its parent.
  // Else only those of `parentsMade` may have, the blocks whose parent link
  // was made or changed, while they are few; a link to a live block with a
  // list of children (whose going sets parentsGone) is left out.
  bool parentsGone = true;
  std::vector<ecs::Entity> parentsMade;

  void parentMayGo(ecs::Registry& /*registry*/, ecs::Entity /*entity*/) {
    ++parentChanges;
    parentsGone = true;
  }
  void parentMade(ecs::Registry& registry, ecs::Entity entity) {
    ++parentChanges;
    if (parentsGone || linkedToListingParent(registry, entity)) return;
    if (parentsMade.size() < kMostChanged) {
      parentsMade.push_back(entity);
    } else {
      parentsGone = true;
    }
  }

  void record(ecs::Registry& /*registry*/, ecs::Entity entity) {
    if (muted == 0 && !awaitsItsFirstUpdate(entity)) noteChange(entity);
  }
  void noteChange(ecs::Entity block) {
    if (treeChanged) return;
    if (changed.size() < kMostChanged) {
      changed.push_back(block);
    } else {
      treeChanged = true;
    }
  }

  // The block hangs below `page` (a child of the root scene) in this walk.
  void anchor(ecs::Entity block, ecs::Entity page);
  // The child of the root scene that the block hung below when this walk
  // (a whole walk, or a walk over some of its pages since) last reached
  // it; null when it did not.
  ecs::Entity anchorOf(ecs::Entity block) const {
    const std::uint32_t index = ecs::entityIndex(block);
    if (index >= anchors_.size()) return ecs::nullEntity;
    const Anchor& kept = anchors_[index];
    return kept.block == block && kept.walk == walk_ ? kept.page : ecs::nullEntity;
  }
  void dropType(ecs::Registry& registry, ecs::Entity entity);
  // Whether the block's parent is a live block with a list of children.
  static bool linkedToListingParent(const ecs::Registry& registry, ecs::Entity block);
  // A block goes: its type is dropped, and so is its request for an update,
  // which a block made later under the same id (as a load makes the blocks
  // of its document) did not make.
  void blockGoes(ecs::Registry& registry, ecs::Entity entity);

 private:
  struct KeptType {
    ecs::Entity block = ecs::nullEntity;
    const IDesignBlock* type = nullptr;
    std::uint32_t walk = 0;  // the whole walk that last reached the block
    std::uint32_t pass = 0;  // the pass that last processed it
  };
  struct Anchor {
    ecs::Entity block = ecs::nullEntity;
    ecs::Entity page = ecs::nullEntity;
    std::uint32_t walk = 0;
  };
  struct Made {
    ecs::Entity block = ecs::nullEntity;
    std::uint32_t pass = 0;
  };
  ecs::Registry* registry_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
  std::vector<KeptType> types_;
  // Kept while the block goes: its changes name its page.
  std::vector<Anchor> anchors_;
  // The pass that generated the block.
  std::vector<Made> made_;
  std::uint32_t walk_ = 1;
  std::uint32_t pass_ = 1;
  bool passRunning_ = false;
  ecs::EntityChangeSet requested_;
  std::vector<ecs::EntityChange> taken_;
};

}  // namespace qor::designblocks
