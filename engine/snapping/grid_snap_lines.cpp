/*
 * Turns a page's grid into snap points: the spacing is made usable, the lines are counted, then
 * each is placed in page units and mapped through the page's matrix.
 */
#include "engine/snapping/grid_snap_lines.h"

#include <cmath>

namespace qor::snapping {

float usableSpacing(float spacing) { return spacing >= 1.0f ? spacing : 1.0f; }

int gridLineCount(float extent, float spacing) {
  const double count = std::floor(double(extent) / double(spacing));
  // Tested before the cast, so that NaN or a huge count never reaches int(). An extent of 100 with
  // spacing 30 passes with 3 lines.
  if (!(count >= 1.0) || count > double(kMaxGridLinesPerAxis)) return 0;
  return int(count);
}

void addGridSnapLines(std::vector<SnapPoint>& points, const glm::mat4& page, glm::vec2 size, float spacing,
                      glm::vec2 axis) {
  const bool vertical = axis == glm::vec2(0.0f, 1.0f);
  spacing = usableSpacing(spacing);
  const int lines = gridLineCount(vertical ? size.x : size.y, spacing);
  if (lines == 0) return;
  const auto at = [&](glm::vec2 p) { return glm::vec2(page * glm::vec4(p, 0.0f, 1.0f)); };
  const glm::vec2 c0 = at({0.0f, 0.0f});
  const glm::vec2 c1 = at(size);
  points.reserve(points.size() + static_cast<std::size_t>(lines) * 3);
  for (int i = 1; i <= lines; ++i) {
    // Multiplying, not adding up, keeps rounding errors from growing along the page.
    const float d = static_cast<float>(i) * spacing;
    const glm::vec2 l = at(vertical ? glm::vec2(d, 0.0f) : glm::vec2(0.0f, d));
    for (const float fraction : {0.0f, 0.5f, 1.0f}) {
      SnapPoint p;
      p.position = l;
      p.axis = axis;
      p.fraction = fraction;
      // The guide runs along the screen axis between the mapped corners.
      p.guideStart = vertical ? glm::vec2(l.x, c0.y) : glm::vec2(c0.x, l.y);
      p.guideEnd = vertical ? glm::vec2(l.x, c1.y) : glm::vec2(c1.x, l.y);
      p.hasGuideSegment = true;
      p.isGridLine = true;
      points.push_back(p);
    }
  }
}

}  // namespace qor::snapping
