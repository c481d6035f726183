/*
 * Refuses a scale before an edit writes anything, in three separate steps: the factor's sign, the
 * factor against the longest length it would multiply, and the finished plan. A refusal becomes an
 * out-of-range error; a passing plan is handed back for the caller to write.
 */
#include "engine/operations/finite_scale.h"

#include <string>

#include <fmt/format.h>

#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/operations/block_transform.h"
#include "engine/operations/scaled_lengths.h"

namespace qor::operations {

std::optional<Error> checkScaleFactorAbove0(float factor) {
  // NaN compares false here and is refused along with 0 and negative factors.
  if (factor > 0.0f) return std::nullopt;
  return designblocks::storedValueOutOfRange("the scale factor", factor, "greater than 0");
}

std::optional<Error> checkScaleFactorWithinLengths(const entities::SceneEntitiesService& entities,
                                                   const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                                                   float factor) {
  const float extent = largestScaledLength(entities, laidOut, block);
  const float largest = largestScaleFactor(extent, extent);
  if (factor <= largest) return std::nullopt;
  return designblocks::storedValueOutOfRange("the scale factor", factor, fmt::format("at most {}", largest));
}

Result<layout::ScalePlan> planFiniteScale(const entities::SceneEntitiesService& entities,
                                          const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                                          const glm::vec2& anchor, float factor, const ScaleRefusal& refusal) {
  layout::ScalePlan plan = layout::ScalePlan::of(entities, laidOut, block, anchor, true, false, factor);
  // The plan is worked out in full first, so one place that is not finite refuses the whole scale.
  if (!plan.staysFinite()) {
    return designblocks::storedValueOutOfRange(refusal.what, refusal.value, std::string(refusal.rule));
  }
  return plan;
}

}  // namespace qor::operations
