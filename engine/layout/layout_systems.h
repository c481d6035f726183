// The four per-pass layout systems of the design-block group, in their
// order: the flexbox pass over every block tree, the write-back of frames
// that block types adjusted, the transforms of every block, and the refit
// of groups and tracks to their members.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/designblocks/base/ancestor_fold.h"
#include "engine/designblocks/base/content_hulls.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/entity_marks.h"
#include "engine/entities/system.h"
#include "engine/layout/flexbox_layout_service.h"
#include "engine/layout/layout_change_tracker.h"
#include "engine/layout/transform_change_tracker.h"

namespace qor::layout {

// What decides which pages culling leaves out: whether it is in effect, its
// count of changes of the visible pages, and the pages (their number and the
// sum of their ids). A pass that finds the key of the last one needs no new
// look at the culled pages.
struct CulledPagesKey {
  bool culling = false;
  std::uint64_t generation = 0;
  std::size_t pages = 0;
  // The page storage and its count of stored and erased pages: the same
  // pair means the same pages (a sum over them cost every page each pass).
  const void* storage = nullptr;
  std::uint64_t packedChanges = 0;
  // False for a key that was never taken.
  bool taken = false;
  bool operator==(const CulledPagesKey&) const = default;
};

// Work lists of the layout system, kept on one entity of the engine-global
// registry so that steady passes do not allocate. The Yoga nodes themselves
// live in the flexbox service from pass to pass.
struct LayoutSystemScratch {
  // The roots of laid-out trees (a root that stopped being one is dropped
  // when met).
  std::vector<ecs::Entity> rootBlocks;
  // This pass: the recorded changes, the blocks whose lists of flex items
  // are built again, the blocks whose nodes were unlinked or whose blocks
  // are gone, the computed frames read back and the blocks that must be
  // written whatever their frame.
  std::vector<LayoutChangeTracker::Change> changes;
  std::vector<ecs::Entity> relist;
  ecs::EntityMarks relistMarks;
  std::vector<ecs::Entity> unlinked;
  std::vector<ecs::Entity> gone;
  std::vector<ecs::Entity> restyled;
  std::vector<ecs::Entity> forced;
  std::vector<ecs::Entity> traversalQueue;
  std::vector<FlexboxLayoutService::Laid> laid;
  // The blocks whose frames this pass wrote.
  ecs::EntityMarks written;
  // The pages whose contents were left out by culling when their lists
  // were last built, and their marks while a pass looks for new ones.
  std::vector<ecs::Entity> culledPages;
  ecs::EntityMarks culledMarks;
  CulledPagesKey culledKey;
  struct Unlaid {
    ecs::Entity block = ecs::nullEntity;
    std::int32_t depth = 0;
  };
  std::vector<Unlaid> doNotLayoutBlocks;
  // Per block of a pass: how many ancestors it has and whether culling
  // leaves one of them out.
  struct Ancestry {
    std::int32_t depth = 0;
    bool culled = false;
  };
  designblocks::AncestorFold<Ancestry> ancestries;
  // The reference ancestors of the groups and tracks whose hosts this pass
  // lists again.
  designblocks::AncestorFold<ecs::Entity> hosts;
  // The blocks visited in this pass: a block listed in two lists (a
  // malformed tree) is taken once, and a cycle ends.
  ecs::EntityMarks visited;
};

// Work lists of the transforms system. During a pass, `changed` holds the
// record the pass took from the TransformChangeTracker, `below` marks the
// blocks of it whose descendants are recomputed in any case, and `tops`
// the recorded blocks that the pass reaches, shallowest first.
// `culledPages` lists the pages whose contents the last pass left out.
struct LayoutTransformsScratch {
  struct Top {
    ecs::Entity block = ecs::nullEntity;
    std::size_t depth = 0;
  };
  // A block to recompute, and its reference ancestor.
  struct Queued {
    ecs::Entity block = ecs::nullEntity;
    ecs::Entity reference = ecs::nullEntity;
  };
  std::vector<Queued> queue;
  ecs::EntityMarks visited;
  std::vector<TransformChangeTracker::Change> changed;
  ecs::EntityMarks below;
  std::vector<Top> tops;
  std::vector<ecs::Entity> culledPages;
  CulledPagesKey culledKey;
  // The depths of the recorded blocks and the reference ancestors of the
  // tops, each block's found once per pass.
  designblocks::AncestorFold<std::size_t> depths;
  designblocks::AncestorFold<ecs::Entity> references;
};

struct UpdateGroupsScratch {
  struct Entry {
    ecs::Entity block = ecs::nullEntity;
    std::int32_t depth = 0;
    ecs::Entity reference = ecs::nullEntity;
  };
  std::vector<Entry> entries;
  designblocks::AncestorFold<ecs::Entity> references;
  designblocks::AncestorFold<std::int32_t> depths;
  // The outlines of the groups refitted in this pass, which the groups
  // around them measure.
  tree::ContentHulls hulls;
};

// Lays out the block trees with the flexbox service, again only where the
// layout inputs changed since the last pass, and stores each laid-out
// block's new frame (keeping the frame it replaces, where it differs, as
// the previous frame).
class LayoutSystem final : public entities::System<LayoutSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

// Writes frames that block types adjusted back into Position and Size
// values given in design units, and drops the proposals.
class LayoutProposalFeedbackSystem final : public entities::System<LayoutProposalFeedbackSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

// Recomputes LocalToParent and LocalToWorld, parents first: of every block
// on the first pass or without a TransformChangeTracker, else of the blocks
// the tracker saw change and of their descendants, down to where world
// transforms stay as they were.
class LayoutTransformsSystem final : public entities::System<LayoutTransformsSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

// Refits groups and tracks to their members, deepest first.
class UpdateGroupsSystem final : public entities::System<UpdateGroupsSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::layout
