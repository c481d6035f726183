#include "engine/text/text_character_ink_boxes.h"

#include <algorithm>

#include <hb.h>

#include "engine/text/shaped_text_block.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {

std::vector<LocalCharacterInkBox> characterInkBoxes(const ShapedTextBlock& block,
                                                    const std::vector<std::int32_t>& characterOffsets,
                                                    std::int32_t from, std::int32_t to) {
  if (to <= from) return {};
  std::vector<LocalCharacterInkBox> boxes(static_cast<std::size_t>(to - from));
  const auto tableSize = static_cast<std::int32_t>(characterOffsets.size());
  const std::int32_t first = std::clamp(from, 0, std::max(tableSize - 1, 0));
  const std::int32_t last = std::clamp(to, 0, std::max(tableSize - 1, 0));
  if (tableSize == 0 || first >= last) return boxes;
  const std::int32_t rangeStart = characterOffsets[static_cast<std::size_t>(first)];
  const std::int32_t rangeEnd = characterOffsets[static_cast<std::size_t>(last)];
  const auto lineCount = static_cast<std::int32_t>(block.lines.size());

  for (const ShapedRun& run : block.runs) {
    if (run.lineIndex < 0 || run.lineIndex >= lineCount || !run.shapeData || run.shapeData->font == nullptr) continue;
    const TextLine& line = block.lines[static_cast<std::size_t>(run.lineIndex)];
    const float scale = harfbuzz::glyphScaleOf(run);
    if (scale <= 0.0f) continue;
    const float baseline = line.bounds.y + run.bounds.y - run.descender;
    const float originX = line.bounds.x + run.bounds.x;
    const float originY = -baseline;
    const std::size_t glyphCount = std::min({run.glyphs.size(), run.positions.size(), run.clusters.size()});
    for (std::size_t g = 0; g < glyphCount; ++g) {
      const auto cluster = static_cast<std::int32_t>(run.clusters[g]);
      if (cluster < rangeStart || cluster >= rangeEnd || static_cast<std::size_t>(cluster) >= block.text.size()) {
        continue;
      }
      if (static_cast<unsigned char>(block.text[static_cast<std::size_t>(cluster)]) < 32) continue;
      // The character whose bytes hold the cluster.
      const auto upper = std::upper_bound(characterOffsets.begin() + first, characterOffsets.begin() + last + 1, cluster);
      const auto character = static_cast<std::int32_t>(upper - characterOffsets.begin()) - 1;
      if (character < first || character >= last) continue;
      hb_glyph_extents_t extents{};
      if (!hb_font_get_glyph_extents(run.shapeData->font, run.glyphs[g], &extents)) continue;
      if (extents.width == 0 || extents.height == 0) continue;
      const float x = originX + run.positions[g].x + static_cast<float>(extents.x_bearing) * scale;
      const float top = originY - run.positions[g].y - static_cast<float>(extents.y_bearing) * scale;
      const float x1 = x + static_cast<float>(extents.width) * scale;
      const float bottom = top - static_cast<float>(extents.height) * scale;
      LocalCharacterInkBox& box = boxes[static_cast<std::size_t>(character - from)];
      const float y0 = std::min(top, bottom);
      const float y1 = std::max(top, bottom);
      if (!box.hasInk) {
        box = {true, std::min(x, x1), y0, std::max(x, x1), y1, originY - run.positions[g].y};
      } else {
        box.x0 = std::min({box.x0, x, x1});
        box.x1 = std::max({box.x1, x, x1});
        box.y0 = std::min(box.y0, y0);
        box.y1 = std::max(box.y1, y1);
      }
    }
  }
  return boxes;
}

}  // namespace qor::text
