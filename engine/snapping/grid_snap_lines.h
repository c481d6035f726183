// The lines of a page's layout grid, one rule for the lines drawn and the
// lines snapped to: a line every `spacing` page units after the page's own
// edge, up to and including the far edge. As snap points each is offered
// with the fractions 0, 0.5 and 1.
#pragma once

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/designblocks/base/design_block.h"

namespace qor::snapping {

// A grid of more lines than this along one axis of a page has none, neither
// drawn nor snapped to: its lines would be far closer than a pixel at any
// zoom that shows the page.
inline constexpr int kMaxGridLinesPerAxis = 10000;

// Spacing below 1, or not a number, becomes 1.
float usableSpacing(float spacing);

// The number of lines at i * spacing for i = 1 ... floor(extent / spacing)
// (`spacing` already usable): 0 when none fits or when there would be more
// than kMaxGridLinesPerAxis.
int gridLineCount(float extent, float spacing);

// Appends the grid lines along `axis`: vertical lines for the Y axis (0, 1),
// horizontal ones for the X axis (1, 0), in the screen space that `page`
// maps the page's frame to; `size` is the page's frame size and `spacing`
// the grid's, made usable first.
void addGridSnapLines(std::vector<SnapPoint>& points, const glm::mat4& page, glm::vec2 size, float spacing,
                      glm::vec2 axis);

}  // namespace qor::snapping
