// The bridge to the Yoga flexbox library. It keeps one Yoga node per
// laid-out block from pass to pass: a node is created when its block is
// first laid out, restyled when the block's layout components change
// (Yoga marks it and its ancestors dirty only when the style really
// changed), relinked when the block's list of flex items changes, and freed
// when the block goes away or stops being laid out. A pass computes only
// the trees whose roots are dirty and reads back only the nodes that Yoga
// laid out again.
//
// Invariants: a block has at most one node; a node's Yoga children are the
// nodes of its block's flex items in list order; a root node has no owner.
// Nodes whose block has no laid-out ancestor chain any more are freed at
// the end of the pass that detached them.
//
// Absolutely placed leaves that stand alone (leaf_placement.h) get no node:
// their owner's node lists them as its leaves, and a pass places them once
// their owner's tree is computed. A block is a node or a leaf, never both.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/model/layout/frame_proposal.h"

namespace qor::layout {

class LayoutChangeTracker;

class FlexboxLayoutService final : public core::Service<FlexboxLayoutService> {
 public:
  FlexboxLayoutService();
  ~FlexboxLayoutService() override;
  FlexboxLayoutService(const FlexboxLayoutService&) = delete;
  FlexboxLayoutService& operator=(const FlexboxLayoutService&) = delete;

  // A block and the frame computed for it.
  struct Laid {
    ecs::Entity block = ecs::nullEntity;
    DesignBlockFrameProposal proposal;
  };

  // Stops listening to the scene registry and frees every node.
  void reset() override;

  // The changes of the scene registry since the last pass.
  LayoutChangeTracker& changes();

  // The block's node, created when missing (unlinked) and styled from its
  // components: a root gets only its Size, any other node its Position,
  // Size, Margin, flex direction, rotation allowance and measurement. An
  // existing node is styled again only when it becomes or stops being a
  // root. Returns true when the node was created.
  bool ensureNode(core::ServiceRegistry& services, ecs::Entity block, bool root);
  // Styles the block's node again (no-op without a node); Yoga marks it
  // dirty only when its style changed.
  void restyle(core::ServiceRegistry& services, ecs::Entity block);
  // Marks every node that measures its content dirty.
  void markMeasuredDirty();
  // Unlinks the node from its owner and from its children (which keep
  // their nodes, unlinked) and frees it.
  void removeNode(ecs::Entity block);
  // Unlinks the node's children, appending their blocks to `unlinked`.
  void unlinkChildren(ecs::Entity block, std::vector<ecs::Entity>& unlinked);
  // Starts building the block's list again: unlinks its children (appending
  // their blocks to `unlinked`) and keeps the old list until endRelink,
  // which marks the node dirty only when the new list differs. Nodes
  // appended to an otherwise unchanged list of a clean owner are placed on
  // their own where they can be (see placeRestyled) instead.
  void beginRelink(ecs::Entity block, std::vector<ecs::Entity>& unlinked);
  void endRelink(ecs::Entity block);
  // The block of the node at `index` of the block's old list (between
  // beginRelink and endRelink), or the null entity.
  ecs::Entity previousChild(ecs::Entity block, std::size_t index) const;
  // Hands the unlinked, laid-out, clean leaf node of a gone block to a
  // block without a node whose style is the same (a block generated again
  // in its place): its layout stays valid. False when it does not apply.
  bool adoptNode(core::ServiceRegistry& services, ecs::Entity from, ecs::Entity to);
  // Appends the node of `child` as the last child of the node of `parent`.
  // Refused (false) when either has no node, the child's node has an owner
  // or is a root, the parent measures its content, or the child's node is
  // the parent's or one of its ancestors.
  bool link(ecs::Entity parent, ecs::Entity child);
  // Frees the node of a block that has no owner and is no root, with every
  // node below it.
  void freeIfUnlinked(ecs::Entity block);

  // The block whose node holds the block's node (or lists it as a leaf), or
  // the null entity.
  ecs::Entity ownerOf(ecs::Entity block) const;
  // Marks the node of a block that measures its content dirty (its content
  // changed); a leaf is measured and placed again.
  void markContentDirty(ecs::Entity block);

  bool hasNode(ecs::Entity block) const;
  bool isRoot(ecs::Entity block) const;
  bool isLinked(ecs::Entity block) const;
  bool measures(ecs::Entity block) const;
  std::size_t nodeCount() const;

  // Whether blocks that stand alone as leaves are placed without a node
  // (the default). Off, every laid-out block gets a node: both ways give
  // the same frames. Takes effect when the lists are built next.
  void setPlacesLeavesAlone(bool alone);
  // Lists `leaf` as a leaf of the node of `host` when it stands alone and
  // the host arranges its children left to right or top to bottom; false
  // when it does not (the leaf then needs a node).
  bool listLeaf(core::ServiceRegistry& services, ecs::Entity host, ecs::Entity leaf);
  bool isLeaf(ecs::Entity block) const;
  std::size_t leafCount() const;
  // A listed leaf whose components changed is placed again in this pass;
  // false when it no longer stands alone or its host no longer takes leaves
  // (its host's list is then to be built again).
  bool restyleLeaf(core::ServiceRegistry& services, ecs::Entity block);
  // Whether the node of a block still takes the leaves it lists (after its
  // own restyle); true when it lists none.
  bool takesLeaves(ecs::Entity host) const;
  // Forgets the leaf of a gone block.
  void forgetLeaf(ecs::Entity block);
  // Forgets the leaves that no list took back in this pass.
  void dropUnlistedLeaves();
  // Places, once the trees are computed, the leaves that were listed anew,
  // restyled or re-measured, and those of the nodes whose size changed, and
  // reports the frames: always for a leaf restyled or re-measured, else
  // where the frame differs from the one last reported.
  void placeLeaves(core::ServiceRegistry& services, std::vector<Laid>& out);
  // How many trees calculateIfDirty has computed.
  std::size_t calculations() const;

  // Places the restyled nodes that need no layout of their owner (an
  // absolutely placed leaf sized in points under a clean owner) and reports
  // their frames. Runs before the trees are computed.
  void placeRestyled(std::vector<Laid>& out);
  // Computes the tree of a root whose node is dirty (undefined owner size,
  // left to right); false when it was clean.
  bool calculateIfDirty(ecs::Entity root);
  // The blocks of the nodes that the last calculation of the root's tree
  // laid out again and whose computed frame differs from the one last read
  // back, with that frame.
  void collectNewLayouts(ecs::Entity root, std::vector<Laid>& out);
  // The block's last computed frame, read back (false without a node or a
  // placed leaf).
  bool computedFrame(ecs::Entity block, DesignBlockFrameProposal& out) const;

  // Frees every node. The nodes are kept, reset, for the nodes made next,
  // until releaseSpareNodes.
  void discardNodes();
  // Frees the nodes that discardNodes kept and nothing took since.
  void releaseSpareNodes();
  // The block of a node (the measure callback's look-up), or the null
  // entity.
  ecs::Entity entityOfNode(const void* node) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor::layout
