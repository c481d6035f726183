// The checks of a scale that an edit makes before it writes: its factor
// against the lengths the block holds, and the plan of the block and of every
// block inside it against the floats, worked out once and refused in the
// words of the edit that asked (a scale names its factor, a group's resize
// the size it was given).
#pragma once

#include <optional>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/layout/scale_plan.h"
#include "engine/result/result.h"

namespace qor::operations {

// How a refused scale reads ("BLOCK.PROPERTY_VALUE_OUT_OF_RANGE"): what the
// caller set, the value it gave, and what that value must be.
struct ScaleRefusal {
  std::string_view what;
  double value = 0.0;
  std::string_view rule;
};

// "the scale factor" must be greater than 0: sizes at 0 or below are not
// followed by the lengths of strokes, shadows and texts.
std::optional<Error> checkScaleFactorAbove0(float factor);

// "the scale factor" must be at most largestScaleFactor of the largest length
// the scale multiplies (largestScaledLength), in the frames `laidOut` views.
std::optional<Error> checkScaleFactorWithinLengths(const entities::SceneEntitiesService& entities,
                                                   const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                                                   float factor);

// The plan of scaling the block by `factor` about `anchor` (its frame's
// coordinates), Percent sizes too and nothing rounded, in the frames
// `laidOut` views; `refusal` where a place or an extent it would write is no
// float or an anchor is none. Nothing is written either way: the caller
// writes the plan it was given once its other checks pass.
Result<layout::ScalePlan> planFiniteScale(const entities::SceneEntitiesService& entities,
                                          const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                                          const glm::vec2& anchor, float factor, const ScaleRefusal& refusal);

}  // namespace qor::operations
