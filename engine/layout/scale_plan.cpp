#include "engine/layout/scale_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <utility>

#include "engine/designblocks/base/block_tree.h"
#include "engine/layout/block_type_calls.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/utils/stack_room.h"

namespace qor::layout {

namespace {

glm::mat4 planMatrixOr(const ecs::Registry& registry, ecs::Entity block, bool world) {
  if (world) {
    const auto* m = std::as_const(registry).tryGet<scene::LocalToWorld>(block);
    return m ? m->value : glm::mat4(1.0f);
  }
  const auto* m = std::as_const(registry).tryGet<scene::LocalToParent>(block);
  return m ? m->value : glm::mat4(1.0f);
}

// The plan's arguments that stay the same down the tree.
struct ScaleRun {
  const entities::SceneEntitiesService& entities;
  const designblocks::LaidOutScene& laidOut;
  float factor;
  std::vector<ScalePlan::Placement>& placements;
};

// The placement of a block whose frame is `frame` and whose anchor (in its
// own frame's coordinates) is `anchor`: the anchor keeps its place in the
// parent.
ScalePlan::Placement placeScaled(const ScaleRun& run, ecs::Entity block, const designblocks::DesignBlockFrame& frame,
                                 const glm::vec2& anchor, bool scalePercentages, bool round) {
  const float factor = run.factor;
  const glm::mat4 l = planMatrixOr(run.entities.registry, block, false);
  constexpr float largest = std::numeric_limits<float>::max();
  const glm::vec2 r(frame.dimensions.x != 0.0f ? anchor.x / frame.dimensions.x : largest,
                    frame.dimensions.y != 0.0f ? anchor.y / frame.dimensions.y : largest);
  const glm::vec4 oldAnchor = l * glm::vec4(anchor, 0.0f, 1.0f);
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
  return ScalePlan::Placement{block, p, w, h, k, scalePercentages, true, finite};
}

// Where the block goes when scaled about `anchor` (its own frame's
// coordinates), its children first; nothing is written. A block without a
// frame gets no placement; an anchor that is no float a placement that is
// not finite.
void planBlock(const ScaleRun& run, ecs::Entity block, const glm::vec2& anchor, bool scalePercentages, bool round) {
  const auto& reg = run.entities.registry;
  if (!reg.valid(block)) return;
  if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y)) {
    run.placements.push_back(ScalePlan::Placement{.block = block, .planned = false, .finite = false});
    return;
  }
  const auto* framePtr = run.laidOut.frame(block);
  if (framePtr == nullptr) return;
  const designblocks::DesignBlockFrame frame = *framePtr;

  std::vector<ecs::Entity> children;
  tree::collectChildren(block, run.entities, false, false, children);
  if (tree::isGroupOrTrack(reg, block)) {
    const glm::vec4 worldAnchor = planMatrixOr(reg, block, true) * glm::vec4(anchor, 0.0f, 1.0f);
    for (const ecs::Entity c : children) {
      const glm::vec4 local =
          glm::inverse(planMatrixOr(reg, c, true)) * glm::vec4(worldAnchor.x, worldAnchor.y, 0.0f, 1.0f);
      utils::withStackRoom([&] { planBlock(run, c, glm::vec2(local), scalePercentages, false); });
    }
    if (reg.allOf<designblocks::Track>(block) && !reg.allOf<designblocks::Group>(block)) return;
  } else {
    for (const ecs::Entity c : children) {
      const glm::vec4 local = glm::inverse(planMatrixOr(reg, c, false)) * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
      utils::withStackRoom([&] { planBlock(run, c, glm::vec2(local), false, round); });
    }
  }
  run.placements.push_back(placeScaled(run, block, frame, anchor, scalePercentages, round));
}

// Writes one placement: the position, the extents in design units (Percent
// ones scaled where asked) and the lengths of the type.
void writePlacement(entities::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& registry,
                    const ScalePlan::Placement& placement) {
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

ScalePlan ScalePlan::of(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                        ecs::Entity block, const glm::vec2& anchor, bool scalePercentages, bool round, float factor) {
  ScalePlan plan;
  if (!std::isfinite(factor) || !std::isfinite(anchor.x) || !std::isfinite(anchor.y)) {
    plan.argumentsFinite_ = false;
    return plan;
  }
  planBlock(ScaleRun{entities, laidOut, factor, plan.placements_}, block, anchor, scalePercentages, round);
  return plan;
}

bool ScalePlan::staysFinite() const {
  return argumentsFinite_ && std::ranges::all_of(placements_, [](const Placement& p) { return p.finite; });
}

void ScalePlan::write(entities::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& registry) const {
  if (!argumentsFinite_) return;
  const auto beyondFloats = [](const Placement& placement) { return placement.planned && !placement.finite; };
  if (std::ranges::any_of(placements_, beyondFloats)) return;
  for (const Placement& placement : placements_) {
    if (placement.planned) writePlacement(entities, registry, placement);
  }
}

}  // namespace qor::layout
