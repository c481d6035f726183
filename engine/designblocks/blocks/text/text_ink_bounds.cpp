/*
 * Shapes the block's text afresh at its current frame size and font scale, then measures the
 * result. Text on a path is measured from its glyph outlines placed along the stored contours;
 * other text joins the ink boxes of its lines one by one.
 */
#include "engine/designblocks/blocks/text/text_ink_bounds.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_automatic_font_size.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/designblocks/blocks/text/text_on_path.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/text/drawn_text_lines.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_glyph_outlines.h"
#include "engine/text/text_service.h"

namespace qor::designblocks {

namespace {

// Joins `next` into `into`: the first box is taken as it is (even an empty
// one); later empty boxes change nothing, and an empty one is replaced.
void joinInk(std::optional<gfx::Rect>& into, const gfx::Rect& next) {
  // Negated comparisons, so a box with a NaN edge counts as empty, like one of zero width or
  // height.
  const auto empty = [](const gfx::Rect& r) { return !(r.right > r.left) || !(r.bottom > r.top); };
  if (!into || (empty(*into) && !empty(next))) {
    into = next;
    return;
  }
  if (empty(next)) return;
  // For example (0, 0, 10, 5) joined with (4, 6, 12, 9) gives (0, 0, 12, 9).
  into = gfx::Rect{std::min(into->left, next.left), std::min(into->top, next.top), std::max(into->right, next.right),
                   std::max(into->bottom, next.bottom)};
}

}  // namespace

std::optional<gfx::Rect> getTextInkBounds(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(block) || !registry.allOf<Text>(block) || services.getService<text::ITextService>() == nullptr) {
    return std::nullopt;
  }
  const auto* frame = std::as_const(registry).tryGet<DesignBlockFrame>(block);
  if (frame == nullptr) return std::nullopt;
  const Text& props = registry.get<Text>(block);
  const TextShapingResult result = shapeTextBlock(services, block, true, frame->dimensions.x, frame->dimensions.y,
                                                  textFontScaleOf(services, block));
  if (props.baselinePath) {
    const auto* onPath = std::as_const(registry).tryGet<TextOnPathContours>(block);
    // The measured path comes from this component, so until the block has it there is nothing to
    // place glyphs along.
    if (onPath == nullptr) return std::nullopt;
    const gfx::Path glyphs =
        text::drawnGlyphOutlinesOnPath(*result.shaped, onPath->measured, textOnPathAlignmentOf(props));
    if (glyphs.isEmpty()) return std::nullopt;
    return glyphs.bounds();
  }
  std::optional<gfx::Rect> ink;
  for (std::size_t i = 0; i < result.shaped->lines.size(); ++i) {
    // Lines outside the frame are drawn only when the block does not clip them.
    if (result.shaped->lines[i].isHidden && props.clipLinesOutsideOfFrame) continue;
    // A line without a box is skipped, which differs from an empty box: that one can still become
    // the result when no other line has ink.
    if (const auto box = text::lineInkBox(*result.shaped, std::int32_t(i))) {
      joinInk(ink, gfx::Rect{box->x0, box->y0, box->x1, box->y1});
    }
  }
  // Still unset when no line gave a box.
  return ink;
}

}  // namespace qor::designblocks
