#include "engine/layout/scale_fill.h"

#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/block_tree.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/layout/offset_chain.h"
#include "engine/layout/scale_plan.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"
#include "engine/utils/stack_room.h"

namespace qor::layout {

bool isCroppable(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  return designblocks::DesignBlockUtils::isCroppable(entities, block);
}

void scale(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
           designblocks::DesignBlocksRegistry& registry, ecs::Entity block, const glm::vec2& anchor,
           bool scalePercentages, bool round, float factor) {
  ScalePlan::of(entities, laidOut, block, anchor, scalePercentages, round, factor).write(entities, registry);
}

void scale(entities::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& registry, ecs::Entity block,
           const glm::vec2& anchor, bool scalePercentages, bool round, float factor) {
  scale(entities, designblocks::LaidOutScene::duringPass(entities.registry), registry, block, anchor, scalePercentages,
        round, factor);
}

namespace {

// The moves that filling groups gives their members: a group set to its
// parent's origin moves its members by as much (setPositionX). They are made
// once the tree is filled, each block moved by the moves of the groups
// above it, the innermost first, as the moves one after the other would
// leave it, and written once: filling a chain of n groups costs each block
// the moves of its groups instead of a walk of the tree below every group,
// and, where the moves add up exactly (whole units, or any multiples of
// one power of two not too far apart), one step.
class MemberMoves {
 public:
  void record(ecs::Entity group, glm::vec2 offset) { moves_[group].push_back(offset); }

  // Moves the blocks below `root` that the recorded groups move: the
  // members of a group or track, and theirs, leaving out the blocks the
  // walk of a group generated (which its moves do not reach).
  void apply(entities::SceneEntitiesService& entities, ecs::Entity root) {
    if (moves_.empty()) return;
    std::vector<glm::vec2> active;
    visit(entities, designblocks::LaidOutScene::duringPass(entities.registry), root, active, 0);
  }

 private:
  // A block at the origin that the fill left (both near edges design-unit
  // zeros, neither far edge one a move shifts) ends at the exact sums of
  // its moves when those add up exactly (OffsetChain): written so, in one
  // step whatever the number of its groups. False for any other block.
  bool moveBySums(ecs::Registry& reg, ecs::Entity block, std::size_t reached) const {
    const auto* position = reg.tryGet<Position>(block);
    if (position == nullptr) return false;
    const auto atOrigin = [](const LayoutValue& near, const LayoutValue& far) {
      return near.unit == LayoutUnit::DesignUnit && near.value == 0.0f && far.unit != LayoutUnit::DesignUnit &&
             far.unit != LayoutUnit::Percent;
    };
    if (!atOrigin(position->left, position->right) || !atOrigin(position->top, position->bottom)) return false;
    const auto x = chain_.exactSum(reached, 0);
    const auto y = chain_.exactSum(reached, 1);
    if (!x || !y) return false;
    if (!x->moves && !y->moves) return true;
    reg.patch<Position>(block, [&](Position& p) {
      if (x->moves) p.left.value = x->value;
      if (y->moves) p.top.value = y->value;
    });
    return true;
  }

  void visit(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
             std::vector<glm::vec2>& active, std::size_t reached) {
    auto& reg = entities.registry;
    const std::size_t before = active.size();
    if (const auto found = moves_.find(block); found != moves_.end()) {
      active.insert(active.end(), found->second.begin(), found->second.end());
      for (const glm::vec2& offset : found->second) chain_.push(offset);
    }
    if (tree::isGroupOrTrack(reg, block)) {
      if (const auto* children = reg.tryGet<scene::Children>(block)) {
        const std::vector<ecs::Entity> members = children->value;
        std::unordered_set<ecs::Entity> seen{block};
        for (const ecs::Entity member : members) {
          if (!reg.valid(member) || !seen.insert(member).second) continue;
          // The moves above a generated block do not reach it.
          const bool generated = reg.allOf<designblocks::GeneratedDesignBlockTag>(member);
          utils::withStackRoom([&] { visit(entities, laidOut, member, active, generated ? active.size() : reached); });
        }
      }
    } else if (active.size() > reached && !moveBySums(reg, block, reached)) {
      innermostFirst_.assign(active.rbegin(), active.rend() - static_cast<std::ptrdiff_t>(reached));
      moveLeafByEach(entities, laidOut, block, innermostFirst_, false);
    }
    active.resize(before);
    chain_.truncate(before);
  }

  std::unordered_map<ecs::Entity, std::vector<glm::vec2>> moves_;
  std::vector<glm::vec2> innermostFirst_;
  // The offsets of `active`, with their sums.
  OffsetChain chain_;
};

// The block at its parent's origin: a group's members are moved with it
// (recorded, made later), its own edges take the origin.
void placeAtOrigin(entities::SceneEntitiesService& entities, ecs::Entity block, MemberMoves& moves) {
  auto& reg = entities.registry;
  const auto* position = reg.tryGet<Position>(block);
  if (position == nullptr || !reg.allOf<designblocks::Group>(block)) {
    setPositionX(entities, block, 0.0f);
    setPositionY(entities, block, 0.0f);
    return;
  }
  moves.record(block, {0.0f - position->left.value, 0.0f - position->top.value});
  reg.patch<Position>(block, [](Position& p) { p.left.value = 0.0f; });
  reg.patch<Position>(block, [](Position& p) { p.top.value = 0.0f; });
}

bool fillTree(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity parent,
              std::vector<ecs::Entity>& croppable, MemberMoves& moves) {
  auto& reg = entities.registry;
  if (!reg.valid(block)) return false;
  if (tree::isGroupOrTrack(reg, block)) {
    if (const auto* children = reg.tryGet<scene::Children>(block)) {
      const std::vector<ecs::Entity> members = children->value;
      for (const ecs::Entity member : members) {
        if (member != block) utils::withStackRoom([&] { fillTree(entities, member, parent, croppable, moves); });
      }
    }
  }
  std::size_t steps = reg.alive() + 1;
  while (reg.valid(parent) && tree::isGroupOrTrack(reg, parent) && steps-- > 0) {
    const auto* up = reg.tryGet<scene::Parent>(parent);
    parent = up ? up->value : ecs::nullEntity;
  }
  if (!reg.valid(parent) || tree::isGroupOrTrack(reg, parent)) return false;

  const auto* parentSize = reg.tryGet<Size>(parent);
  if (parentSize != nullptr && parentSize->width.unit == LayoutUnit::DesignUnit &&
      parentSize->height.unit == LayoutUnit::DesignUnit && std::isfinite(parentSize->width.value) &&
      std::isfinite(parentSize->height.value)) {
    const Size copy = *parentSize;
    reg.getOrEmplace<Size>(block);
    reg.patch<Size>(block, [&](Size& size) { size = copy; });
  } else {
    const auto* parentFrame = reg.tryGet<designblocks::DesignBlockFrame>(parent);
    if (parentFrame == nullptr) return false;
    const glm::vec3 dimensions = parentFrame->dimensions;
    setWidth(entities, block, dimensions.x);
    setHeight(entities, block, dimensions.y);
  }
  placeAtOrigin(entities, block, moves);
  reg.emplaceOrReplace<scene::EulerRotation>(block);
  reg.emplaceOrReplace<scene::Scale>(block);
  if (isCroppable(entities, block)) croppable.push_back(block);
  return true;
}

}  // namespace

bool fillParent(const entities::UpToDate& /*fresh*/, entities::SceneEntitiesService& entities, ecs::Entity block,
                ecs::Entity parent, std::vector<ecs::Entity>& croppable) {
  MemberMoves moves;
  const bool filled = fillTree(entities, block, parent, croppable, moves);
  // Also when the block itself found no parent: its members may have moved.
  moves.apply(entities, block);
  return filled;
}

void fitCropAfterFill(const entities::UpToDate& /*fresh*/, core::ServiceRegistry& services,
                      entities::SceneEntitiesService& entities, ecs::Entity block) {
  auto& reg = entities.registry;
  if (!reg.valid(block)) return;
  ecs::Entity fill = ecs::nullEntity;
  if (const auto* f = reg.tryGet<designblocks::Fill>(block)) fill = f->value;
  bool usable = true;
  if (fill != ecs::nullEntity && reg.valid(fill)) {
    const auto size = fillSourceDimensions(services, entities, fill, designblocks::DesignBlockFrame{});
    usable = size.has_value() && size->x > 0.0f && size->y > 0.0f;
  }
  const auto* mode = reg.tryGet<types::ContentFillMode>(block);
  if ((mode == nullptr || *mode == types::ContentFillMode::Crop) && !usable) {
    reg.emplaceOrReplace<types::ContentFillMode>(block, types::ContentFillMode::Cover);
  }
  if (reg.allOf<types::Crop>(block)) {
    const auto* current = reg.tryGet<types::ContentFillMode>(block);
    editor::applyContentFillMode(services, entities, block, current ? *current : types::ContentFillMode::Crop,
                                 true, true);
  }
}

}  // namespace qor::layout
