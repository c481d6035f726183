/*
 * Keeps glyph outlines at two levels: one map holds them in font units, the other holds scaled
 * copies with bounds, built from the first. When a run has no font or a map is full, the result
 * goes into a single slot that the next such call overwrites. References to map entries stay good
 * as others are added, since std::map does not move its nodes.
 */
#include "engine/text/glyph_outlines_once.h"

#include <hb.h>

#include <bit>

#include "engine/text/mapped_contours.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {

namespace {

GlyphOutlinesOnce::Outline taken(const ShapedRun& run, std::uint32_t glyph) {
  GlyphOutlinesOnce::Outline outline{glyphOutlineInFontUnits(run, glyph)};
  hb_glyph_extents_t extents{};
  // The extents are asked for only when the path is empty; a glyph with neither a path nor an
  // extent in both directions counts as blank.
  outline.inkWithoutOutline = outline.path.isEmpty() && run.shapeData != nullptr && run.shapeData->font != nullptr &&
                              hb_font_get_glyph_extents(run.shapeData->font, glyph, &extents) &&
                              extents.width != 0 && extents.height != 0;
  return outline;
}

GlyphOutlinesOnce::Sized sizedOutline(const gfx::Path& fontUnits, float scale) {
  GlyphOutlinesOnce::Sized sized;
  appendMappedContours(sized.path, fontUnits, [scale](glm::vec2 p) { return sizedGlyphPoint(p, scale); });
  sized.bounds = sized.path.bounds();
  return sized;
}

}  // namespace

const GlyphOutlinesOnce::Outline& GlyphOutlinesOnce::of(const ShapedRun& run, std::uint32_t glyph) {
  const hb_font_t* font = run.shapeData != nullptr ? run.shapeData->font : nullptr;
  const std::pair<const hb_font_t*, std::uint32_t> key{font, glyph};
  // Null fonts are never stored, so a run without one misses here and is taken anew below.
  if (const auto found = outlines_.find(key); found != outlines_.end()) return found->second;
  if (font == nullptr || outlines_.size() >= kMaxOutlines) {
    latest_ = taken(run, glyph);
    return latest_;
  }
  fonts_.emplace(font, run.shapeData);
  return outlines_.emplace(key, taken(run, glyph)).first->second;
}

const GlyphOutlinesOnce::Sized& GlyphOutlinesOnce::sizedOf(const ShapedRun& run, std::uint32_t glyph, float scale) {
  const hb_font_t* font = run.shapeData != nullptr ? run.shapeData->font : nullptr;
  // Comparing bits gives the map a strict order even for a NaN scale; 0.0 and -0.0 merely become
  // separate entries.
  const std::tuple<const hb_font_t*, std::uint32_t, std::uint32_t> key{font, glyph, std::bit_cast<std::uint32_t>(scale)};
  if (const auto found = sized_.find(key); found != sized_.end()) return found->second;
  // The outline may sit in the slot that a later of() overwrites, so it is used up here at once.
  Sized made = sizedOutline(of(run, glyph).path, scale);
  if (font == nullptr || sized_.size() >= kMaxOutlines) {
    latestSized_ = std::move(made);
    return latestSized_;
  }
  fonts_.emplace(font, run.shapeData);
  return sized_.emplace(key, std::move(made)).first->second;
}

}  // namespace qor::text
