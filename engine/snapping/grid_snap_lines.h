// The snap points of a page's layout grid: a line every `spacing` page
// units after the page's own edge, up to and including the far edge, each
// offered with the fractions 0, 0.5 and 1.
#pragma once

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/designblocks/model/design_block.h"

namespace qor::snapping {

// Appends the grid lines along `axis`: vertical lines for the Y axis (0, 1),
// horizontal ones for the X axis (1, 0), in the screen space that `page`
// maps the page's frame to; `size` is the page's frame size.
void addGridSnapLines(std::vector<SnapPoint>& points, const glm::mat4& page, glm::vec2 size, float spacing,
                      glm::vec2 axis);

}  // namespace qor::snapping
