// The four per-pass layout systems of the design-block group, in their
// order: the flexbox pass over every block tree, the write-back of frames
// that block types adjusted, the transforms of every block, and the refit
// of groups and tracks to their members.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/entity_marks.h"
#include "engine/entities/system.h"

namespace qor::layout {

// Work lists of the layout system, kept on one entity of the engine-global
// registry so that steady passes do not allocate.
struct LayoutSystemScratch {
  std::vector<ecs::Entity> rootBlocks;
  std::vector<ecs::Entity> layoutBlocks;
  std::vector<ecs::Entity> doNotLayoutBlocks;
  std::vector<ecs::Entity> traversalQueue;
  // The blocks walked in this pass: a block listed in two lists (a
  // malformed tree) is walked once, and a cycle ends.
  ecs::EntityMarks visited;
};

struct LayoutTransformsScratch {
  std::vector<ecs::Entity> queue;
  ecs::EntityMarks visited;
};

struct UpdateGroupsScratch {
  struct Entry {
    ecs::Entity block = ecs::nullEntity;
    std::int32_t depth = 0;
  };
  std::vector<Entry> entries;
};

// Lays out every block tree with the flexbox service and stores each
// laid-out block's frame (keeping the replaced one as the previous frame).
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

// Recomputes every block's LocalToParent and LocalToWorld, parents first.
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
