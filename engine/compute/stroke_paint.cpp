#include "engine/compute/stroke_paint.h"

#include <cmath>
#include <vector>

#include "engine/gfx/pathops/contour_measure.h"
#include "engine/gfx/pathops/dash_effect.h"
#include "engine/gfx/pathops/effect.h"
#include "engine/gfx/pathops/ops.h"

namespace qor::compute {

namespace {

gfx::StrokeJoin joinOf(types::StrokeCornerGeometry corner) {
  switch (corner) {
    case types::StrokeCornerGeometry::Bevel: return gfx::StrokeJoin::Bevel;
    case types::StrokeCornerGeometry::Round: return gfx::StrokeJoin::Round;
    case types::StrokeCornerGeometry::Miter: break;
  }
  return gfx::StrokeJoin::Miter;
}

gfx::StrokeCap capOf(types::StrokeCap cap) {
  switch (cap) {
    case types::StrokeCap::Round: return gfx::StrokeCap::Round;
    case types::StrokeCap::Square: return gfx::StrokeCap::Square;
    case types::StrokeCap::Butt: break;
  }
  return gfx::StrokeCap::Butt;
}

// The dashes the stroke's pattern (its own, else its style's) gives along
// `outline`; 0 for none.
double dashCountAlong(const types::Stroke& stroke, const gfx::Path& outline) {
  const std::vector<float> dashes =
      stroke.dashArray.empty() ? types::defaultDashPattern(stroke.style, stroke.width) : stroke.dashArray;
  double period = 0.0;
  for (const float length : dashes) period += length;
  if (dashes.size() < 2 || !(period > 0.0) || !std::isfinite(period)) return 0.0;
  double count = 0.0;
  gfx::ContourMeasureIter contours(outline, false);
  while (auto contour = contours.next()) {
    count += std::ceil(double(contour->length()) / period) * double(dashes.size()) / 2.0;
  }
  return count;
}

}  // namespace

bool hasClosedContour(const gfx::Path& path) {
  for (const gfx::PathVerb verb : path.verbs()) {
    if (verb == gfx::PathVerb::Close) return true;
  }
  return false;
}

gfx::Paint makeStrokePaint(gfx::Paint paint, const types::Stroke& stroke, bool closedOutline, float miterLimit) {
  paint.setAntiAlias(true);
  paint.setStyle(gfx::Paint::Style::Stroke);
  paint.setStrokeJoin(joinOf(stroke.cornerGeometry));
  paint.setStrokeCap(capOf(stroke.cap));
  if (miterLimit >= 0.0f) paint.setStrokeMiter(miterLimit);
  const std::vector<float> dashes =
      stroke.dashArray.empty() ? types::defaultDashPattern(stroke.style, stroke.width) : stroke.dashArray;
  paint.setPathEffect(dashes.empty() ? nullptr : gfx::DashPathEffect::make(dashes, stroke.dashOffset));
  const bool sided = closedOutline && types::drawnPosition(stroke) != types::StrokePosition::Center;
  paint.setStrokeWidth(sided ? stroke.width * 2.0f : stroke.width);
  return paint;
}

std::optional<gfx::Path> strokeFillPath(const types::Stroke& stroke, const gfx::Path& outline, float miterLimit,
                                        double maxDashes) {
  types::Stroke drawn = stroke;
  if (dashCountAlong(drawn, outline) > maxDashes) {
    drawn.style = types::StrokeStyle::Solid;
    drawn.dashArray.clear();
  }
  const gfx::Paint paint = makeStrokePaint(gfx::Paint(), drawn, hasClosedContour(outline), miterLimit);
  if (paint.pathEffect()) {
    if (std::optional<gfx::Path> dashed = paint.pathEffect()->filterPath(outline, 1.0f)) {
      return gfx::strokeToFill(*dashed, paint.stroke());
    }
  }
  return gfx::strokeToFill(outline, paint.stroke());
}

}  // namespace qor::compute
