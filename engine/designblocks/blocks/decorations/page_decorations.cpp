/*
 * Plans a page's decoration blocks as plain data, without creating any. Two borders come first; an
 * enabled margin adds a fill and a frame, either as a box around the page or as a scaled outline,
 * and sets the layout margin. The order of the list is the generation order.
 */
#include "engine/designblocks/blocks/decorations/page_decorations.h"

#include "engine/designblocks/blocks/decorations/page_margins.h"
#include "engine/model/designblocks/page_props.h"

namespace qor::designblocks {

PageDecorationsPlan planPageDecorations(const Page& page, bool rectangularMargin, std::optional<glm::vec2> size,
                                        const PageDecorationColors& colors) {
  PageDecorationsPlan plan;
  PageDecorationPlan inner;
  inner.kind = PageDecorationKind::InnerBorder;
  inner.position = layout::Position(0.0f, 0.0f);
  inner.color = colors.innerBorder;
  inner.width = 1.0f;
  inner.offset = 0.5f;
  plan.blocks.push_back(inner);
  // Copied after the inner border is complete, so position and width are shared. The offsets 0.5
  // and 1.5 differ by the width of 1, which puts the strokes side by side.
  PageDecorationPlan outer = inner;
  outer.kind = PageDecorationKind::OuterBorder;
  outer.color = colors.outerBorder;
  outer.offset = 1.5f;
  plan.blocks.push_back(outer);

  if (!page.marginEnabled) return plan;

  const glm::vec4 m = effectiveMargin(page);
  if (rectangularMargin) {
    // Negative insets push the box outwards: a left margin of 10 gives left = -10.
    layout::Position around = layout::Position(-m.x, -m.y);
    around.right = layout::LayoutValue::designUnits(-m.z);
    around.bottom = layout::LayoutValue::designUnits(-m.w);
    PageDecorationPlan fill;
    fill.kind = PageDecorationKind::MarginFill;
    fill.position = around;
    fill.automaticSize = true;
    fill.color = colors.marginFill;
    // The page's corner lies this far inside the corner of the fill.
    fill.holeOffset = {m.x, m.y};
    plan.blocks.push_back(fill);
    PageDecorationPlan frame;
    frame.kind = PageDecorationKind::MarginFrame;
    frame.position = around;
    frame.automaticSize = true;
    frame.color = colors.marginFrame;
    frame.width = 1.0f;
    plan.blocks.push_back(frame);
    plan.layoutMargin = {m.x, m.y, m.z, m.w};
    return plan;
  }

  const float scale = marginOutlineScale(page, size);
  // At a scale of 1 or less no margin blocks are planned, yet the layout margin below is still
  // set.
  if (scale > 1.0f) {
    PageDecorationPlan fill;
    fill.kind = PageDecorationKind::MarginFill;
    fill.position = layout::Position(0.0f, 0.0f);
    fill.automaticSize = true;
    fill.color = colors.marginFill;
    plan.blocks.push_back(fill);
    PageDecorationPlan frame;
    frame.kind = PageDecorationKind::MarginFrame;
    frame.position = layout::Position(0.0f, 0.0f);
    frame.automaticSize = true;
    frame.color = colors.marginFrame;
    frame.width = 1.0f;
    frame.followMarginOutline = scale;
    plan.blocks.push_back(frame);
  }
  const float outset = pageMarginOutset(page, size);
  plan.layoutMargin = {outset, outset, outset, outset};
  return plan;
}

}  // namespace qor::designblocks
