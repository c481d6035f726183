/*
 * Gathers one ink box per character for text that follows a path. The path layout calls back for
 * each glyph it places; the callback finds the character's box by cluster, builds the glyph's
 * upright ink rectangle, turns it to the path, maps it and adds its bounds to the collector. The
 * collector is moved out only after the layout has returned, since the callback holds it by
 * reference.
 */
#include "engine/text/text_character_ink_boxes_on_path.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/vec4.hpp>
#include <hb.h>

#include "engine/text/character_ink_box_collector.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_on_path_layout.h"
#include "engine/text/text_path_contours.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {

std::vector<LocalCharacterInkBox> characterInkBoxesOnPath(const ShapedTextBlock& block, const TextPathContours& path,
                                                          const TextOnPathAlignment& alignment,
                                                          const std::vector<std::int32_t>& characterOffsets,
                                                          std::int32_t from, std::int32_t to,
                                                          const glm::mat4& transform) {
  CharacterInkBoxCollector collector(characterOffsets, from, to);
  if (!collector.reachesTable()) return std::move(collector).take();

  layoutGlyphsOnPath(block, path, alignment, [&](const GlyphOnPath& g) {
    if (g.run == nullptr || !g.run->shapeData || g.run->shapeData->font == nullptr) return;
    LocalCharacterInkBox* box = collector.boxOf(static_cast<std::int32_t>(g.cluster));
    if (box == nullptr) return;
    hb_glyph_extents_t extents{};
    if (!hb_font_get_glyph_extents(g.run->shapeData->font, g.glyph, &extents)) return;
    if (extents.width == 0 || extents.height == 0) return;
    const float tangentLength = std::hypot(g.tangent.x, g.tangent.y);
    // Written as a negation so that a NaN length is turned away too; a shorter tangent has no
    // usable direction to divide out.
    if (!(tangentLength >= 1e-6f)) return;
    const glm::vec2 u = g.tangent / tangentLength;

    // The ink rectangle around the glyph's centre on the path (y down), its
    // corners turned to the path and mapped.
    const float scale = harfbuzz::glyphScaleOf(*g.run);
    // The point on the path is the middle of the advance, so the glyph's origin lies half an
    // advance before it: advance 10, scaled bearing 1 and width 8 give an ink from -4 to 4.
    const float left = -g.advance * 0.5f + static_cast<float>(extents.x_bearing) * scale;
    const float right = left + static_cast<float>(extents.width) * scale;
    const float top = g.offsetY + g.baselineShift - static_cast<float>(extents.y_bearing) * scale;
    const float bottom = top - static_cast<float>(extents.height) * scale;
    const auto mapped = [&](float x, float y) {
      // Rotation by the unit tangent, then the move to the path point. For the tangent (0, 1),
      // which heads down the frame, the corner (3, -2) becomes (2, 3) before the move.
      const glm::vec2 onPath{u.x * x - u.y * y + g.position.x, u.y * x + u.x * y + g.position.y};
      return glm::vec2(transform * glm::vec4(onPath, 0.0f, 1.0f));
    };
    glm::vec2 low(std::numeric_limits<float>::infinity());
    glm::vec2 high(-std::numeric_limits<float>::infinity());
    // After turning and mapping any corner can be the outermost one, so all four are needed for
    // the bounds.
    for (const glm::vec2 corner : {mapped(left, top), mapped(right, top), mapped(right, bottom), mapped(left, bottom)}) {
      low = glm::min(low, corner);
      high = glm::max(high, corner);
    }
    const float anchorY = (transform * glm::vec4(g.position, 0.0f, 1.0f)).y;
    CharacterInkBoxCollector::addInk(*box, low.x, low.y, high.x, high.y, anchorY);
  });
  return std::move(collector).take();
}

}  // namespace qor::text
