/*
 * Shapes a text block again at its present frame and font scale and turns the glyphs into one
 * path. Straight text goes through textOutlinePath; text on a path is placed on the contours that
 * updateTextOnPath stored, so it needs a layout pass beforehand.
 */
#include "engine/designblocks/blocks/text/text_outline_path.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_automatic_font_size.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/designblocks/blocks/text/text_hidden_lines.h"
#include "engine/designblocks/blocks/text/text_on_path.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/text/text_glyph_outlines.h"
#include "engine/text/text_service.h"

namespace qor::designblocks {

std::optional<gfx::Path> getTextOutlinePath(core::ServiceRegistry& services, ecs::Entity block, bool merged,
                                            text::GlyphOutlinesOnce* outlines) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(block) || services.getService<text::ITextService>() == nullptr) return std::nullopt;
  const auto* props = std::as_const(registry).tryGet<Text>(block);
  const auto* frame = std::as_const(registry).tryGet<DesignBlockFrame>(block);
  if (props == nullptr || frame == nullptr || !registry.allOf<ResolvedTextData>(block)) return std::nullopt;
  // Shaped as drawing shapes it.
  const TextShapingResult result = shapeTextBlock(services, block, true, frame->dimensions.x, frame->dimensions.y,
                                                  textFontScaleOf(services, block));
  if (!props->baselinePath) {
    // Hidden lines, `merged` and the shared `outlines` count only here; the branch for text on a
    // path uses none of them.
    return text::textOutlinePath(*result.shaped, textShowsHiddenLines(services, block), merged, outlines);
  }
  // Text on a path has its glyphs placed only once layout has measured the
  // path.
  const auto* onPath = std::as_const(registry).tryGet<TextOnPathContours>(block);
  if (onPath == nullptr) return std::nullopt;
  bool complete = true;
  gfx::Path outline =
      text::drawnGlyphOutlinesOnPath(*result.shaped, onPath->measured, textOnPathAlignmentOf(*props), &complete);
  // One glyph without an outline discards the whole path: the caller gets nothing instead of a
  // shape with letters missing.
  if (!complete) return std::nullopt;
  return outline;
}

}  // namespace qor::designblocks
