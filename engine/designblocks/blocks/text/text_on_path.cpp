/*
 * Keeps the geometry of text on a path in step with its block: updateTextOnPath fits and measures
 * the baseline path against the frame, shapes the text, places its glyphs and stores the outcome
 * in TextOnPathContours and TextBaselineAscenderY. It reads the frame's dimensions, so the frame
 * must already be laid out. The alignment fractions come from textOnPathAlignmentOf, which
 * getTextOutlinePath calls too, so that the glyph outlines and the stored quadrilaterals are
 * placed by the same values.
 */
#include "engine/designblocks/blocks/text/text_on_path.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/layout/layout_components.h"

namespace qor::designblocks {

namespace {

void removeTextOnPath(ecs::Registry& reg, ecs::Entity block) {
  if (reg.allOf<TextOnPathContours>(block)) reg.remove<TextOnPathContours>(block);
  if (reg.allOf<TextBaselineAscenderY>(block)) reg.remove<TextBaselineAscenderY>(block);
}

}  // namespace

text::TextOnPathAlignment textOnPathAlignmentOf(const Text& props) {
  text::TextOnPathAlignment alignment;
  alignment.offset = props.pathOffset;
  switch (props.horizontalAlignment) {
    case types::HorizontalTextAlignment::Right: alignment.horizontal = 1.0f; break;
    case types::HorizontalTextAlignment::Center: alignment.horizontal = 0.5f; break;
    default: alignment.horizontal = 0.0f; break;
  }
  switch (props.verticalAlignment) {
    case types::VerticalTextAlignment::Bottom: alignment.vertical = 1.0f; break;
    case types::VerticalTextAlignment::Center: alignment.vertical = 0.5f; break;
    default: alignment.vertical = 0.0f; break;
  }
  return alignment;
}

void updateTextOnPath(core::ServiceRegistry& services, ecs::Entity block, float fontScale) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const auto* props = std::as_const(reg).tryGet<Text>(block);
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(block);
  if (props == nullptr || frame == nullptr || !props->baselinePath) {
    removeTextOnPath(reg, block);
    return;
  }
  // A NaN offset (a document may hold one) places no glyph and never equals
  // itself, which would lay the block out anew every frame: it becomes 0.
  if (!(std::fabs(props->pathOffset) <= 1.0f)) {
    // The negated test lets NaN in along with values such as 1.5 (which becomes 1) and -3 (which
    // becomes -1). NaN needs its own case, as std::clamp would hand it back unchanged.
    reg.patch<Text>(block, [](Text& text) {
      text.pathOffset = std::isnan(text.pathOffset) ? 0.0f : std::clamp(text.pathOffset, -1.0f, 1.0f);
    });
  }
  const float width = frame->dimensions.x;
  const float height = frame->dimensions.y;
  if (const auto* size = std::as_const(reg).tryGet<layout::Size>(block);
      size != nullptr && (size->width.unit == layout::LayoutUnit::Auto || size->height.unit == layout::LayoutUnit::Auto)) {
    // Patched only while a side is automatic, so later passes leave the component untouched. A 300
    // by 80 frame with a fixed width and an automatic height gets a height of 80 design units and
    // keeps its width value.
    reg.patch<layout::Size>(block, [&](layout::Size& s) {
      if (s.width.unit == layout::LayoutUnit::Auto) s.width = layout::LayoutValue::designUnits(width);
      if (s.height.unit == layout::LayoutUnit::Auto) s.height = layout::LayoutValue::designUnits(height);
    });
  }
  const Text& text = reg.get<Text>(block);
  auto measured = text::buildTextOnPathContours(*text.baselinePath, text.pathFlipped, width, height);
  if (!measured) {
    removeTextOnPath(reg, block);
    return;
  }
  const text::TextOnPathAlignment alignment = textOnPathAlignmentOf(text);
  const TextShapingResult shaped = shapeTextBlock(services, block, true, width, height, fontScale);
  TextBaselineAscenderY start;
  gfx::Path outline = text::textOnPathOutline(*shaped.shaped, *measured, alignment, &start.start);
  // The contours are moved away here, so the outline has to be built from them first.
  reg.emplaceOrReplace<TextOnPathContours>(block, TextOnPathContours{std::move(*measured), width, height,
                                                                     std::move(outline)});
  // Stored only when the start differs, so an unchanged layout does not register as a change of
  // this component.
  if (const auto* kept = std::as_const(reg).tryGet<TextBaselineAscenderY>(block); kept == nullptr || !(*kept == start)) {
    reg.emplaceOrReplace<TextBaselineAscenderY>(block, start);
  }
}

}  // namespace qor::designblocks
