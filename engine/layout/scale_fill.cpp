/*
 * Scales blocks through a ScalePlan and makes blocks fill a parent in two phases. fillParent
 * writes sizes and positions, descending through groups and tracks, and collects the croppable
 * blocks. Once those sizes have been laid out, the caller passes each collected block to
 * fitCropAfterFill, which needs the new frame to fit the content. Running the second phase earlier
 * would fit the crop to the old frame.
 */
#include "engine/layout/scale_fill.h"

#include <cmath>
#include <cstddef>
#include <vector>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/block_tree.h"
#include "engine/designblocks/base/design_block.h"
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
  // The plan only reads; write then stores all placements or, if one of them is not finite, none.
  ScalePlan::of(entities, laidOut, block, anchor, scalePercentages, round, factor).write(entities, registry);
}

void scale(entities::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& registry, ecs::Entity block,
           const glm::vec2& anchor, bool scalePercentages, bool round, float factor) {
  scale(entities, designblocks::LaidOutScene::duringPass(entities.registry), registry, block, anchor, scalePercentages,
        round, factor);
}

namespace {

// The block at its parent's origin. A group's members have been filled
// first and stand there already: the group takes the origin itself instead
// of passing a move to them (setPositionX would move them by the group's old
// offset a second time), and the next update fits it to them.
void placeAtOrigin(entities::SceneEntitiesService& entities, ecs::Entity block) {
  auto& reg = entities.registry;
  if (reg.allOf<designblocks::Group>(block) && reg.allOf<Position>(block)) {
    // Only the two values change; their units and the position type stay as they were.
    reg.patch<Position>(block, [](Position& p) {
      p.left.value = 0.0f;
      p.top.value = 0.0f;
    });
    return;
  }
  setPositionX(entities, block, 0.0f);
  setPositionY(entities, block, 0.0f);
}

// Members are filled before their group and against the same parent, so each one covers the whole
// parent instead of a share of the group. Their results are dropped: the return value speaks for
// this block alone, and false means nothing was written to it.
bool fillTree(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity parent,
              std::vector<ecs::Entity>& croppable) {
  auto& reg = entities.registry;
  if (!reg.valid(block)) return false;
  if (tree::isGroupOrTrack(reg, block)) {
    if (const auto* children = std::as_const(reg).tryGet<scene::Children>(block)) {
      // Copied because filling a member writes to the registry during the loop.
      const std::vector<ecs::Entity> members = children->value;
      for (const ecs::Entity member : members) {
        if (member != block) utils::withStackRoom([&] { fillTree(entities, member, parent, croppable); });
      }
    }
  }
  // Groups and tracks are passed over until an ancestor of another kind is found. The step limit
  // ends the walk if the parent links form a circle: with 5 live entities it takes at most 6
  // steps, and the test after the loop then rejects a parent that is still a group or track.
  std::size_t steps = reg.alive() + 1;
  while (reg.valid(parent) && tree::isGroupOrTrack(reg, parent) && steps-- > 0) {
    const auto* up = std::as_const(reg).tryGet<scene::Parent>(parent);
    parent = up ? up->value : ecs::nullEntity;
  }
  if (!reg.valid(parent) || tree::isGroupOrTrack(reg, parent)) return false;

  const auto* parentSize = std::as_const(reg).tryGet<Size>(parent);
  // The stored size is used only if both extents are finite design units. Any other unit gives no
  // plain length, so the laid-out frame supplies it instead.
  if (parentSize != nullptr && parentSize->width.unit == LayoutUnit::DesignUnit &&
      parentSize->height.unit == LayoutUnit::DesignUnit && std::isfinite(parentSize->width.value) &&
      std::isfinite(parentSize->height.value)) {
    // Copied before Size is added to the block, so the value does not hang on a pointer into the
    // storage being changed.
    const Size copy = *parentSize;
    reg.getOrEmplace<Size>(block);
    reg.patch<Size>(block, [&](Size& size) { size = copy; });
  } else {
    const auto* parentFrame = std::as_const(reg).tryGet<designblocks::DesignBlockFrame>(parent);
    if (parentFrame == nullptr) return false;
    const glm::vec3 dimensions = parentFrame->dimensions;
    setWidth(entities, block, dimensions.x);
    setHeight(entities, block, dimensions.y);
  }
  placeAtOrigin(entities, block);
  // Replacing both components with default ones drops the old angle and any negative Scale.
  reg.emplaceOrReplace<scene::EulerRotation>(block);
  reg.emplaceOrReplace<scene::Scale>(block);
  if (isCroppable(entities, block)) croppable.push_back(block);
  return true;
}

}  // namespace

bool fillParent(const entities::UpToDate& /*fresh*/, entities::SceneEntitiesService& entities, ecs::Entity block,
                ecs::Entity parent, std::vector<ecs::Entity>& croppable) {
  return fillTree(entities, block, parent, croppable);
}

void fitCropAfterFill(const entities::UpToDate& /*fresh*/, core::ServiceRegistry& services,
                      entities::SceneEntitiesService& entities, ecs::Entity block) {
  auto& reg = entities.registry;
  if (!reg.valid(block)) return;
  ecs::Entity fill = ecs::nullEntity;
  if (const auto* f = std::as_const(reg).tryGet<designblocks::Fill>(block)) fill = f->value;
  // A block without a live fill counts as usable, so its mode is left alone.
  bool usable = true;
  if (fill != ecs::nullEntity && reg.valid(fill)) {
    const auto size = fillSourceDimensions(services, entities, fill, designblocks::DesignBlockFrame{});
    // Both extents must be positive: a source reported as 0 by 1080 is treated like one of unknown
    // size.
    usable = size.has_value() && size->x > 0.0f && size->y > 0.0f;
  }
  const auto* mode = std::as_const(reg).tryGet<types::ContentFillMode>(block);
  // A missing mode is handled as Crop. Any other stored mode is kept even when the content size is
  // unknown.
  if ((mode == nullptr || *mode == types::ContentFillMode::Crop) && !usable) {
    reg.emplaceOrReplace<types::ContentFillMode>(block, types::ContentFillMode::Cover);
  }
  if (reg.allOf<types::Crop>(block)) {
    // Read again because the mode may just have become Cover. With a 1920 by 1080 source and no
    // stored mode, Crop is applied; with no known size, Cover is.
    const auto* current = std::as_const(reg).tryGet<types::ContentFillMode>(block);
    editor::applyContentFillMode(services, entities, block, current ? *current : types::ContentFillMode::Crop,
                                 true, true);
  }
}

}  // namespace qor::layout
