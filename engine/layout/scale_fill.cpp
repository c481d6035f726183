#include "engine/layout/scale_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/block_tree.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/layout/block_type_calls.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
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

namespace {

glm::mat4 matrixOr(const ecs::Registry& registry, ecs::Entity block, bool world) {
  if (world) {
    const auto* m = registry.tryGet<scene::LocalToWorld>(block);
    return m ? m->value : glm::mat4(1.0f);
  }
  const auto* m = registry.tryGet<scene::LocalToParent>(block);
  return m ? m->value : glm::mat4(1.0f);
}

}  // namespace

bool isCroppable(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  return designblocks::DesignBlockUtils::isCroppable(entities, block);
}

void scale(entities::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& registry, ecs::Entity block,
           const glm::vec2& anchor, bool scalePercentages, bool round, float factor) {
  scale(entities, designblocks::LaidOutScene::duringPass(entities.registry), registry, block, anchor, scalePercentages,
        round, factor);
}

namespace {

// What a scale gives one block: its position, its extents and the factor of
// its lengths (the rounded one where the width was rounded). `planned` is
// false where the anchor in the block's frame is no float, `finite` where a
// value is none.
struct ScaledPlacement {
  ecs::Entity block = ecs::nullEntity;
  glm::vec2 position{0.0f};
  float width = 0.0f;
  float height = 0.0f;
  float factor = 1.0f;
  bool scalePercentages = false;
  bool planned = true;
  bool finite = true;
};

// The scale's arguments that stay the same down the tree.
struct ScaleRun {
  const entities::SceneEntitiesService& entities;
  const designblocks::LaidOutScene& laidOut;
  float factor;
  std::vector<ScaledPlacement>& placements;
};

// Where the block goes when scaled about `anchor` (its own frame's
// coordinates), its children first; nothing is written. A block without a
// frame gets no placement; an anchor that is no float a placement that is
// not finite.
void planScale(const ScaleRun& run, ecs::Entity block, const glm::vec2& anchor, bool scalePercentages, bool round) {
  const auto& reg = run.entities.registry;
  const float factor = run.factor;
  if (!reg.valid(block)) return;
  if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y)) {
    run.placements.push_back(ScaledPlacement{.block = block, .planned = false, .finite = false});
    return;
  }
  const auto* framePtr = run.laidOut.frame(block);
  if (framePtr == nullptr) return;
  const designblocks::DesignBlockFrame frame = *framePtr;
  const glm::mat4 l = matrixOr(reg, block, false);
  constexpr float largest = std::numeric_limits<float>::max();
  const glm::vec2 r(frame.dimensions.x != 0.0f ? anchor.x / frame.dimensions.x : largest,
                    frame.dimensions.y != 0.0f ? anchor.y / frame.dimensions.y : largest);
  const glm::vec4 oldAnchor = l * glm::vec4(anchor, 0.0f, 1.0f);

  std::vector<ecs::Entity> children;
  tree::collectChildren(block, run.entities, false, false, children);
  if (tree::isGroupOrTrack(reg, block)) {
    const glm::vec4 worldAnchor = matrixOr(reg, block, true) * glm::vec4(anchor, 0.0f, 1.0f);
    for (const ecs::Entity c : children) {
      const glm::vec4 local =
          glm::inverse(matrixOr(reg, c, true)) * glm::vec4(worldAnchor.x, worldAnchor.y, 0.0f, 1.0f);
      utils::withStackRoom([&] { planScale(run, c, glm::vec2(local), scalePercentages, false); });
    }
    if (reg.allOf<designblocks::Track>(block) && !reg.allOf<designblocks::Group>(block)) return;
  } else {
    for (const ecs::Entity c : children) {
      const glm::vec4 local = glm::inverse(matrixOr(reg, c, false)) * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
      utils::withStackRoom([&] { planScale(run, c, glm::vec2(local), false, round); });
    }
  }

  float w = frame.dimensions.x * factor;
  float h = frame.dimensions.y * factor;
  // Where the anchor lies in the scaled frame: its share of the extent, or
  // (for an extent of 0, or one so small that the share is no float) the
  // anchor scaled, so that a flat block keeps its place relative to the
  // anchor as every other block does.
  const auto scaledAnchor = [factor](float at, float extent, float share, float scaled) {
    const float viaShare = share * scaled;
    return extent != 0.0f && std::isfinite(viaShare) ? viaShare : at * factor;
  };
  const glm::vec2 relative(scaledAnchor(anchor.x, frame.dimensions.x, r.x, w),
                           scaledAnchor(anchor.y, frame.dimensions.y, r.y, h));
  const glm::vec4 newAnchor = l * glm::vec4(relative, 0.0f, 1.0f);
  glm::vec2 p = glm::vec2(frame.origin) - (glm::vec2(newAnchor) - glm::vec2(oldAnchor));
  float k = factor;
  if (round) {
    p = {std::round(p.x), std::round(p.y)};
    if (w != 0.0f) {
      const float rounded = std::round(w);
      h = h * rounded / w;
      w = rounded;
      k = w / frame.dimensions.x;
    } else if (h != 0.0f) {
      const float rounded = std::round(h);
      w = w * rounded / h;
      h = rounded;
      k = h / frame.dimensions.y;
    } else {
      k = 1.0f;
    }
  }
  const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(w) && std::isfinite(h) &&
                      std::isfinite(k);
  run.placements.push_back(ScaledPlacement{block, p, w, h, k, scalePercentages, true, finite});
}

// Writes one placement of planScale: the position, the extents in design
// units (Percent ones scaled where asked) and the lengths of the type.
void writePlacement(entities::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& registry,
                    const ScaledPlacement& placement) {
  auto& reg = entities.registry;
  const ecs::Entity block = placement.block;
  reg.getOrEmplace<Position>(block);
  reg.patch<Position>(block, [&](Position& position) {
    position = Position(placement.position.x, placement.position.y);
    position.type = PositionType::Absolute;
  });
  if (reg.allOf<Size>(block)) {
    reg.patch<Size>(block, [&](Size& size) {
      auto apply = [&](LayoutValue& v, float designUnits) {
        if (v.unit == LayoutUnit::DesignUnit) {
          v.value = designUnits;
        } else if (v.unit == LayoutUnit::Percent && placement.scalePercentages) {
          v.value *= placement.factor;
        }
      };
      apply(size.width, placement.width);
      apply(size.height, placement.height);
    });
  }
  blocktypes::applyScale(registry, entities, block, placement.factor);
}

}  // namespace

void scale(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
           designblocks::DesignBlocksRegistry& registry, ecs::Entity block, const glm::vec2& anchor,
           bool scalePercentages, bool round, float factor) {
  if (!std::isfinite(factor) || !std::isfinite(anchor.x) || !std::isfinite(anchor.y)) return;
  std::vector<ScaledPlacement> placements;
  planScale(ScaleRun{entities, laidOut, factor, placements}, block, anchor, scalePercentages, round);
  // A scale that would take a value beyond the floats changes nothing; a
  // block whose anchor is no float stays as it is.
  const auto beyondFloats = [](const ScaledPlacement& placement) { return placement.planned && !placement.finite; };
  if (std::ranges::any_of(placements, beyondFloats)) return;
  for (const ScaledPlacement& placement : placements) {
    if (placement.planned) writePlacement(entities, registry, placement);
  }
}

bool scaleStaysFinite(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                      ecs::Entity block, const glm::vec2& anchor, bool scalePercentages, bool round, float factor) {
  if (!std::isfinite(factor) || !std::isfinite(anchor.x) || !std::isfinite(anchor.y)) return false;
  std::vector<ScaledPlacement> placements;
  planScale(ScaleRun{entities, laidOut, factor, placements}, block, anchor, scalePercentages, round);
  return std::ranges::all_of(placements, [](const ScaledPlacement& placement) { return placement.finite; });
}

bool fillParent(const entities::UpToDate& fresh, entities::SceneEntitiesService& entities, ecs::Entity block,
                ecs::Entity parent, std::vector<ecs::Entity>& croppable) {
  auto& reg = entities.registry;
  if (!reg.valid(block)) return false;
  if (tree::isGroupOrTrack(reg, block)) {
    if (const auto* children = reg.tryGet<scene::Children>(block)) {
      const std::vector<ecs::Entity> members = children->value;
      for (const ecs::Entity member : members) {
        if (member != block) utils::withStackRoom([&] { fillParent(fresh, entities, member, parent, croppable); });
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
  setPositionX(entities, block, 0.0f);
  setPositionY(entities, block, 0.0f);
  reg.emplaceOrReplace<scene::EulerRotation>(block);
  reg.emplaceOrReplace<scene::Scale>(block);
  if (isCroppable(entities, block)) croppable.push_back(block);
  return true;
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
