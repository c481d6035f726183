/*
 * Applies the factor to each size through one helper that enforces the minimum.
 */
#include "engine/designblocks/blocks/text/text_font_size_scaling.h"

#include <algorithm>
#include <cmath>

#include "engine/model/designblocks/text_block_kinds.h"

namespace qor::designblocks {

namespace {

// A factor of 0 or below gives the minimum. The argument order matters: std::max returns its first
// argument when the second is NaN.
float scaledFontSize(float size, float factor) { return std::max(kMinimumScaledFontSize, size * factor); }

}  // namespace

void scaleTextFontSize(entities::SceneEntitiesService& entities, ecs::Entity block, float factor) {
  auto& reg = entities.registry;
  if (!std::isfinite(factor) || !reg.valid(block) || !reg.allOf<Text>(block)) return;
  reg.patch<Text>(block, [factor](Text& text) {
    text.fontSize = scaledFontSize(text.fontSize, factor);
    for (float* bound : {&text.minAutomaticFontSize, &text.maxAutomaticFontSize}) {
      // Scaling an unset bound of -1 would raise it to the minimum, 1e-7, and so turn it on.
      if (*bound >= 0.0f) *bound = scaledFontSize(*bound, factor);
    }
    for (TextRunProps& run : text.textRuns) {
      if (run.fontSize) run.fontSize = scaledFontSize(*run.fontSize, factor);
    }
  });
}

}  // namespace qor::designblocks
