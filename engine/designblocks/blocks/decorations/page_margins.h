// The margin maths of pages: the margin that counts, how far it reaches
// beyond the page, the scale of the outline a shaped margin follows and the
// layout margin of a page while an export renders.
#pragma once

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/model/designblocks/page_props.h"
#include "engine/model/layout/layout_components.h"

namespace qor::designblocks {

// The margin (left, top, right, bottom) that counts: `margin` when enabled,
// else zero.
glm::vec4 effectiveMargin(const Page& page);
// How far the page's margin reaches beyond its frame of `size` (no frame:
// none): 0 without margin; for a `marginScale` above 1 that scale of the
// larger half side; else the largest margin. Never infinite or NaN.
float pageMarginOutset(const Page& page, std::optional<glm::vec2> size);
// The scale of the page outline that the shaped margin follows: the
// `marginScale` above 1, else the larger ratio of the outer to the page
// extent per axis (1 on an axis of no extent), else `marginScale`.
float marginOutlineScale(const Page& page, std::optional<glm::vec2> size);
// The layout margin of a page while an export or thumbnail renders.
layout::Margin exportLayoutMargin(const Page& page, bool free, bool rectangularMargin, float outset);

}  // namespace qor::designblocks
