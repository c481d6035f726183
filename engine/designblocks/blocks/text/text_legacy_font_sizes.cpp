/*
 * Converts in two passes, first choosing the blocks by record version, then rewriting their sizes.
 * The version on the block stays as it was, so a second call would convert the same sizes again.
 */
#include "engine/designblocks/blocks/text/text_legacy_font_sizes.h"

#include <cmath>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/types/enums.h"

namespace qor::designblocks {

namespace {

float pointsOfDesignUnits(float size, const SceneProps& scene) {
  switch (scene.designUnit) {
    // At 300 dpi, 100 pixels are 100 / 300 * 72 = 24 points.
    case types::DesignUnit::Pixel: return size / scene.dpi * 72.0f;
    case types::DesignUnit::Millimeter: return size * 72.0f / 25.4f;
    case types::DesignUnit::Inch: return size * 72.0f;
  }
  return size;
}

}  // namespace

void convertLegacyTextFontSizes(ecs::Registry& registry, const SceneProps& scene) {
  // Collected first, because listeners notified by the patches could change the components the
  // view walks over.
  std::vector<ecs::Entity> blocks;
  for (const ecs::Entity block : registry.view<Text, std::int16_t>()) {
    if (registry.get<std::int16_t>(block) <= kLastTextVersionWithDesignUnitFontSize) blocks.push_back(block);
  }
  for (const ecs::Entity block : blocks) {
    const float points = pointsOfDesignUnits(registry.get<Text>(block).fontSize, scene);
    // A dpi of 0, for instance, divides to infinity or NaN.
    if (!std::isfinite(points) || points <= 0.0f) continue;
    registry.patch<Text>(block, [points](Text& text) { text.fontSize = points; });
  }
}

}  // namespace qor::designblocks
