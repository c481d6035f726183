/*
 * Finds the largest and the smallest length in a block's subtree, between which the factor of a
 * scale can be judged. Both searches list the block with the blocks inside it and fold over that
 * list without changing the scene. The largest takes in frames, strokes, shadows and pages, the
 * smallest only the sides of frames.
 */
#include "engine/operations/scaled_lengths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/designblocks/base/block_tree.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/types/appearance.h"

namespace qor::operations {

namespace {

// The largest magnitude of the lengths of one block that a scale multiplies.
float largestOwnLength(const ecs::Registry& registry, const designblocks::LaidOutScene& laidOut, ecs::Entity block) {
  float largest = 0.0f;
  // Magnitudes are compared, so an offset of -40 counts as 40. A NaN never compares as larger and
  // leaves the result as it is.
  const auto take = [&largest](float value) { largest = std::max(largest, std::fabs(value)); };
  // A block without a frame still contributes its stroke, shadow and page lengths.
  if (const auto* frame = laidOut.frame(block)) {
    take(frame->dimensions.x);
    take(frame->dimensions.y);
    take(frame->origin.x);
    take(frame->origin.y);
  }
  if (const auto* stroke = registry.tryGet<types::Stroke>(block)) {
    take(stroke->width);
    take(stroke->dashOffset);
    for (const float length : stroke->dashArray) take(length);
  }
  if (const auto* shadow = registry.tryGet<types::DropShadow>(block)) {
    take(shadow->xOffset);
    take(shadow->yOffset);
  }
  if (const auto* page = registry.tryGet<designblocks::Page>(block)) {
    for (int i = 0; i < 4; ++i) take(page->margin[i]);
    take(page->guides.gridSpacingX);
    take(page->guides.gridSpacingY);
  }
  return largest;
}

}  // namespace

float largestScaledLength(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                          ecs::Entity block) {
  std::vector<ecs::Entity> blocks{block};
  layout::tree::collectChildren(block, entities, true, false, blocks);
  // The floor of 1 is part of the result: lengths of 0.2 and 0.5 give 1, while 40 and -120 give
  // 120.
  float largest = 1.0f;
  for (const ecs::Entity each : blocks) largest = std::max(largest, largestOwnLength(entities.registry, laidOut, each));
  return largest;
}

float smallestFrameSide(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                        ecs::Entity block) {
  std::vector<ecs::Entity> blocks{block};
  layout::tree::collectChildren(block, entities, true, false, blocks);
  float smallest = std::numeric_limits<float>::infinity();
  for (const ecs::Entity each : blocks) {
    const auto* frame = laidOut.frame(each);
    if (frame == nullptr) continue;
    for (const float side : {std::fabs(frame->dimensions.x), std::fabs(frame->dimensions.y)}) {
      // A side of 0 is passed over, so a line of 200 by 0 gives 200 and not 0.
      if (side > 0.0f) smallest = std::min(smallest, side);
    }
  }
  return smallest;
}

}  // namespace qor::operations
