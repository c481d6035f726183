/*
 * Derives margin extents and outline scales from a page's props and optional size. A marginScale
 * above 1 takes precedence over the four margins in the outset and the outline scale, but not in
 * effectiveMargin.
 */
#include "engine/designblocks/blocks/decorations/page_margins.h"
#include "engine/model/designblocks/page_props.h"

#include <algorithm>
#include <cmath>

namespace qor::designblocks {

namespace {

float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

float largestOf(const glm::vec4& v) { return std::max(std::max(v.x, v.y), std::max(v.z, v.w)); }

}  // namespace

glm::vec4 effectiveMargin(const Page& page) { return page.marginEnabled ? page.margin : glm::vec4(0.0f); }

float pageMarginOutset(const Page& page, std::optional<glm::vec2> size) {
  if (!page.marginEnabled) return 0.0f;
  float outset = 0.0f;
  if (page.marginScale > 1.0f) {
    // A scale of 1.5 on a page of 800 by 600 reaches 0.5 * 400 = 200 units out.
    if (size) outset = (page.marginScale - 1.0f) * std::max(size->x * 0.5f, size->y * 0.5f);
  } else {
    outset = largestOf(page.margin);
  }
  return finiteOr(outset, 0.0f);
}

float marginOutlineScale(const Page& page, std::optional<glm::vec2> size) {
  if (page.marginScale > 1.0f) return page.marginScale;
  if (size) {
    const glm::vec4 m = effectiveMargin(page);
    // Margins of 50 left and right of a width of 1000 give 1100 / 1000 = 1.1.
    const float fx = size->x > 0.0f ? (m.x + size->x + m.z) / size->x : 1.0f;
    const float fy = size->y > 0.0f ? (m.y + size->y + m.w) / size->y : 1.0f;
    return finiteOr(std::max(fx, fy), 1.0f);
  }
  return page.marginScale;
}

layout::Margin exportLayoutMargin(const Page& page, bool free, bool rectangularMargin, float outset) {
  if (free) return {};
  if (rectangularMargin) {
    const glm::vec4 m = effectiveMargin(page);
    return {m.x, m.y, m.z, m.w};
  }
  // A shaped margin takes the caller's outset on all four sides.
  return {outset, outset, outset, outset};
}

}  // namespace qor::designblocks
