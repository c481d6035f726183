// The rectangles a page draws in, in its own coordinates (the frame is
// (0, 0, width, height)): the bleed that its background covers, and the
// region that confines its content.
#pragma once

#include <glm/vec2.hpp>

#include "engine/gfx/core/path.h"

namespace qor::designblocks {
struct Page;
}

namespace qor::render {

// The frame grown by the page's margin (left, top, right, bottom) when its
// margins are enabled; the frame otherwise.
gfx::Rect pageBleedRect(const designblocks::Page& page, glm::vec2 size);

// The region that confines the page's content. A rectangular page with
// enabled margins and a margin scale of at most 1 reaches over its bleed;
// with a margin scale above 1 it is the frame scaled by that factor about
// its centre; otherwise (margins off, or an outline that is not a
// rectangle) it is the frame.
gfx::Rect pageContentRegion(const designblocks::Page& page, glm::vec2 size, bool rectangular);

}  // namespace qor::render
