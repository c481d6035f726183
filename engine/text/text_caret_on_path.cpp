#include "engine/text/text_caret_on_path.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/pathops/contour_measure.h"
#include "engine/text/text_caret_info.h"
#include "engine/text/text_on_path_layout.h"
#include "engine/text/text_path_contours.h"

namespace qor::text {

std::optional<CaretSegment> caretOnPath(const CaretInfo& caret, const TextPathContours& path, float offset,
                                        const TextOnPathStart& start) {
  const float length = path.totalLength;
  if (path.contours.empty() || !(length >= 1e-6f)) return std::nullopt;
  const float along = std::min(length, caret.bottomX - start.firstGlyphX);
  const float distance = along + offset * length + start.startDistance;
  std::optional<PointOnPath> point;
  if (std::isfinite(distance) && distance > 0.0f && std::fmod(distance, length) == 0.0f) {
    // A caret that reaches the path's end (text cut there) stays at the end
    // rather than wrapping round to the start.
    const gfx::ContourMeasure& last = *path.contours.back();
    PointOnPath end;
    if (last.getPosTan(last.length(), &end.position, &end.tangent)) point = end;
  } else {
    point = pointOnPathAt(path, distance);
  }
  if (!point) return std::nullopt;
  const float tangentLength = std::hypot(point->tangent.x, point->tangent.y);
  if (!(tangentLength >= 1e-6f)) return std::nullopt;
  const glm::vec2 u = point->tangent / tangentLength;
  const glm::vec2 normal{-u.y, u.x};
  // Heights across the path: the caret's ends below the baseline in the
  // line (y down), as the glyphs' offsets are.
  const float bottom = -caret.bottomY - start.baselineY + start.baselineShift;
  const float top = -caret.topY - start.baselineY + start.baselineShift;
  return CaretSegment{point->position + normal * bottom, point->position + normal * top};
}

}  // namespace qor::text
