#include "engine/text/text_character_ink_boxes_on_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/vec4.hpp>
#include <hb.h>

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
  if (to <= from) return {};
  std::vector<LocalCharacterInkBox> boxes(static_cast<std::size_t>(to - from));
  const auto tableSize = static_cast<std::int32_t>(characterOffsets.size());
  const std::int32_t first = std::clamp(from, 0, std::max(tableSize - 1, 0));
  const std::int32_t last = std::clamp(to, 0, std::max(tableSize - 1, 0));
  if (tableSize == 0 || first >= last) return boxes;
  const std::int32_t rangeStart = characterOffsets[static_cast<std::size_t>(first)];
  const std::int32_t rangeEnd = characterOffsets[static_cast<std::size_t>(last)];

  layoutGlyphsOnPath(block, path, alignment, [&](const GlyphOnPath& g) {
    const auto cluster = static_cast<std::int32_t>(g.cluster);
    if (cluster < rangeStart || cluster >= rangeEnd || g.run == nullptr || !g.run->shapeData ||
        g.run->shapeData->font == nullptr) {
      return;
    }
    // The character whose bytes hold the cluster.
    const auto upper = std::upper_bound(characterOffsets.begin() + first, characterOffsets.begin() + last + 1, cluster);
    const auto character = static_cast<std::int32_t>(upper - characterOffsets.begin()) - 1;
    if (character < first || character >= last) return;
    hb_glyph_extents_t extents{};
    if (!hb_font_get_glyph_extents(g.run->shapeData->font, g.glyph, &extents)) return;
    if (extents.width == 0 || extents.height == 0) return;
    const float tangentLength = std::hypot(g.tangent.x, g.tangent.y);
    if (!(tangentLength >= 1e-6f)) return;
    const glm::vec2 u = g.tangent / tangentLength;

    // The ink rectangle around the glyph's centre on the path (y down), its
    // corners turned to the path and mapped.
    const float scale = harfbuzz::glyphScaleOf(*g.run);
    const float left = -g.advance * 0.5f + static_cast<float>(extents.x_bearing) * scale;
    const float right = left + static_cast<float>(extents.width) * scale;
    const float top = g.offsetY + g.baselineShift - static_cast<float>(extents.y_bearing) * scale;
    const float bottom = top - static_cast<float>(extents.height) * scale;
    const auto mapped = [&](float x, float y) {
      const glm::vec2 onPath{u.x * x - u.y * y + g.position.x, u.y * x + u.x * y + g.position.y};
      return glm::vec2(transform * glm::vec4(onPath, 0.0f, 1.0f));
    };
    glm::vec2 low(std::numeric_limits<float>::infinity());
    glm::vec2 high(-std::numeric_limits<float>::infinity());
    for (const glm::vec2 corner : {mapped(left, top), mapped(right, top), mapped(right, bottom), mapped(left, bottom)}) {
      low = glm::min(low, corner);
      high = glm::max(high, corner);
    }
    LocalCharacterInkBox& box = boxes[static_cast<std::size_t>(character - from)];
    if (!box.hasInk) {
      const float anchorY = (transform * glm::vec4(g.position, 0.0f, 1.0f)).y;
      box = {true, low.x, low.y, high.x, high.y, anchorY};
    } else {
      box.x0 = std::min(box.x0, low.x);
      box.y0 = std::min(box.y0, low.y);
      box.x1 = std::max(box.x1, high.x);
      box.y1 = std::max(box.y1, high.y);
    }
  });
  return boxes;
}

}  // namespace qor::text
