/*
 * Measures the ink of laid-out glyphs and gathers it into one box per character. Each glyph's
 * cluster picks its box from a collector, which is fed run by run and at the end gives up its
 * boxes as the result. Layout heights are y up and the boxes y down, so heights change sign on the
 * way.
 */
#include "engine/text/text_character_ink_boxes.h"

#include <algorithm>
#include <utility>

#include <hb.h>

#include "engine/text/character_ink_box_collector.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {

std::vector<LocalCharacterInkBox> characterInkBoxes(const ShapedTextBlock& block,
                                                    const std::vector<std::int32_t>& characterOffsets,
                                                    std::int32_t from, std::int32_t to) {
  CharacterInkBoxCollector collector(characterOffsets, from, to);
  if (!collector.reachesTable()) return std::move(collector).take();
  const auto lineCount = static_cast<std::int32_t>(block.lines.size());

  for (const ShapedRun& run : block.runs) {
    if (run.lineIndex < 0 || run.lineIndex >= lineCount || !run.shapeData || run.shapeData->font == nullptr) continue;
    const TextLine& line = block.lines[static_cast<std::size_t>(run.lineIndex)];
    const float scale = harfbuzz::glyphScaleOf(run);
    if (scale <= 0.0f) continue;
    const float baseline = line.bounds.y + run.bounds.y - run.descender;
    const float originX = line.bounds.x + run.bounds.x;
    // From here on y grows downwards, which is why glyph offsets and bearings are subtracted from
    // this value.
    const float originY = -baseline;
    // The shortest array bounds the loop, so g is a valid index into all three.
    const std::size_t glyphCount = std::min({run.glyphs.size(), run.positions.size(), run.clusters.size()});
    for (std::size_t g = 0; g < glyphCount; ++g) {
      const auto cluster = static_cast<std::int32_t>(run.clusters[g]);
      LocalCharacterInkBox* box = collector.boxOf(cluster);
      if (box == nullptr || static_cast<std::size_t>(cluster) >= block.text.size()) continue;
      if (static_cast<unsigned char>(block.text[static_cast<std::size_t>(cluster)]) < 32) continue;
      hb_glyph_extents_t extents{};
      if (!hb_font_get_glyph_extents(run.shapeData->font, run.glyphs[g], &extents)) continue;
      if (extents.width == 0 || extents.height == 0) continue;
      const float x = originX + run.positions[g].x + static_cast<float>(extents.x_bearing) * scale;
      const float top = originY - run.positions[g].y - static_cast<float>(extents.y_bearing) * scale;
      const float x1 = x + static_cast<float>(extents.width) * scale;
      // HarfBuzz gives a negative height to ink that runs down from its top edge, so subtracting
      // it moves down: at scale 0.01, bearing 700 and height -700 span from 7 above the glyph's
      // origin to the origin itself.
      const float bottom = top - static_cast<float>(extents.height) * scale;
      CharacterInkBoxCollector::addInk(*box, std::min(x, x1), std::min(top, bottom), std::max(x, x1),
                                       std::max(top, bottom), originY - run.positions[g].y);
    }
  }
  return std::move(collector).take();
}

}  // namespace qor::text
