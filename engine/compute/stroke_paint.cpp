#include "engine/compute/stroke_paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/compute/stroke_dashes.h"
#include "engine/compute/stroke_ends.h"
#include "engine/compute/stroke_offset.h"
#include "engine/gfx/pathops/contour_measure.h"
#include "engine/gfx/pathops/dash_effect.h"
#include "engine/gfx/pathops/effect.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/pathops/stroke_polygons.h"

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

// The dash effect of the stroke's list `dashes` (dashIntervals'), fitted
// to closed contours; none where the list cannot dash.
std::shared_ptr<StrokeDashEffect> dashEffectOf(const types::Stroke& stroke, const std::vector<float>& dashes) {
  const float phase = stroke.dashArray.empty() ? 0.0f : stroke.dashOffset;
  return dashes.empty() ? nullptr : StrokeDashEffect::make(dashes, phase, stroke.width, false);
}

// Whether the list has an on length of 0: dashes that only a cap shows.
bool hasDots(const std::vector<float>& dashes) {
  for (std::size_t i = 0; i < dashes.size(); i += 2) {
    if (dashes[i] == 0.0f) return true;
  }
  return false;
}

bool hasOpenContour(const gfx::Path& path) {
  bool open = false;
  for (const gfx::PathVerb verb : path.verbs()) {
    if (verb == gfx::PathVerb::Move) {
      if (open) return true;
      open = true;
    } else if (verb == gfx::PathVerb::Close) {
      open = false;
    }
  }
  return open;
}

// The ends of the stroke whose dash list is `dashes` (dashIntervals').
StrokeEnds endsOf(const types::Stroke& stroke, const std::vector<float>& dashes) {
  StrokeEnds ends{capOf(stroke.startCap), capOf(stroke.endCap), capOf(stroke.dashStartCap), capOf(stroke.dashEndCap)};
  if (hasDots(dashes)) {
    if (ends.dashStart == gfx::StrokeCap::Butt) ends.dashStart = gfx::StrokeCap::Round;
    if (ends.dashEnd == gfx::StrokeCap::Butt) ends.dashEnd = gfx::StrokeCap::Round;
  }
  return ends;
}

// makeStrokePaint's paint for the stroke's dash list and ends.
gfx::Paint paintOf(gfx::Paint paint, const types::Stroke& stroke, const std::vector<float>& dashList,
                   const StrokeEnds& ends, bool closedOutline, float miterLimit) {
  paint.setAntiAlias(true);
  paint.setStyle(gfx::Paint::Style::Stroke);
  paint.setStrokeJoin(joinOf(stroke.cornerGeometry));
  if (miterLimit >= 0.0f) paint.setStrokeMiter(miterLimit);
  std::shared_ptr<StrokeDashEffect> dashes = dashEffectOf(stroke, dashList);
  paint.setStrokeCap(dashes ? ends.dashStart : ends.start);
  paint.setPathEffect(std::move(dashes));
  const bool sided = closedOutline && types::drawnPosition(stroke) != types::StrokePosition::Center;
  paint.setStrokeWidth(sided ? stroke.width * 2.0f : stroke.width);
  return paint;
}

// Whether the paint's one cap gives every end the stroke has along the
// outline: the dashes' ends (and an open contour's start and end among
// them) when dashed, an open contour's start and end otherwise. Not for
// square dots: a dash of no length has no direction for a stroker to stand
// its square along (Cairo draws nothing for it), where the dashes' own
// direction stands them along the outline.
bool paintCapsEveryEnd(const std::vector<float>& dashes, const StrokeEnds& ends, bool dashed, const gfx::Path& outline) {
  const bool open = hasOpenContour(outline);
  if (!dashed) return !open || ends.start == ends.end;
  if (hasDots(dashes) &&
      (ends.dashStart == gfx::StrokeCap::Square || ends.dashEnd == gfx::StrokeCap::Square)) {
    return false;
  }
  return ends.dashStart == ends.dashEnd && (!open || (ends.start == ends.dashStart && ends.end == ends.dashStart));
}

// Whether a piece of `pieces` (dashes drawn out as lines) turns a corner
// so near one of its ends that the inside edges of the stroke's two runs
// there meet behind the end: half the width times the tangent of half the
// turn beyond the run to the end. Cairo's stroker then draws the inside of
// the join from where they meet, so that the dash pokes out past its end
// (by up to half the width where it turns square); these are put down as
// the area the stroke covers instead. The small turns of a curve flattened
// under a stroke of an ordinary width meet well within the run.
bool turnsNearAnEnd(const gfx::Path& pieces, float halfWidth) {
  const auto points = pieces.points();
  const auto verbs = pieces.verbs();
  auto pokes = [&](glm::vec2 end, glm::vec2 corner, glm::vec2 beyond) {
    const glm::vec2 a = corner - end, b = beyond - corner;
    const float run = glm::length(a), next = glm::length(b);
    if (!(run > 0.0f) || !(next > 0.0f) || run >= halfWidth) return false;
    const float across = std::abs(a.x * b.y - a.y * b.x);
    const float along = run * next + (a.x * b.x + a.y * b.y);
    // tan(turn / 2) = sin / (1 + cos); past a half turn it has no bound.
    return along <= 0.0f || halfWidth * across / along - run > 0.01f;
  };
  std::size_t start = 0, count = 0;
  auto check = [&] {
    if (count < 3) return false;
    const std::size_t last = start + count - 1;
    return pokes(points[start], points[start + 1], points[start + 2]) ||
           pokes(points[last], points[last - 1], points[last - 2]);
  };
  std::size_t next = 0;
  for (const gfx::PathVerb verb : verbs) {
    if (verb == gfx::PathVerb::Move) {
      if (check()) return true;
      start = next++;
      count = 1;
    } else if (verb == gfx::PathVerb::Line) {
      ++next;
      ++count;
    } else if (verb != gfx::PathVerb::Close) {
      return false;  // the dashes are lines; anything else is drawn as it is
    }
  }
  return check();
}

// The dashes the stroke's pattern gives along `outline`; 0 for none.
double dashCountAlong(const types::Stroke& stroke, const gfx::Path& outline) {
  const std::vector<float> dashes = dashIntervals(stroke);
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

std::vector<float> dashIntervals(const types::Stroke& stroke) {
  std::vector<float> dashes =
      stroke.dashArray.empty() ? types::defaultDashPattern(stroke.style, stroke.width) : stroke.dashArray;
  if (dashes.size() % 2 == 1) {
    const std::size_t n = dashes.size();
    dashes.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) dashes.push_back(dashes[i]);
  }
  return dashes;
}

StrokeEnds strokeEnds(const types::Stroke& stroke) { return endsOf(stroke, dashIntervals(stroke)); }

gfx::Paint makeStrokePaint(gfx::Paint paint, const types::Stroke& stroke, bool closedOutline, float miterLimit) {
  const std::vector<float> dashList = dashIntervals(stroke);
  return paintOf(std::move(paint), stroke, dashList, endsOf(stroke, dashList), closedOutline, miterLimit);
}

namespace {

// strokeDrawing's drawing with `out.paint` (makeStrokePaint's, or the
// plain-width paint of dashes along the moved outline) along `outline`.
// Where the dashes would be too many, `undashed` is the outline drawn
// without them.
StrokeDrawing putDown(StrokeDrawing out, const std::vector<float>& dashList, const StrokeEnds& ends,
                      const gfx::Path& outline, float resScale, bool undashed) {
  const std::shared_ptr<const gfx::PathEffect> dashes = out.paint.pathEffect();
  const bool paintCaps = paintCapsEveryEnd(dashList, ends, dashes != nullptr, outline);
  if (paintCaps && !dashes) return out;
  const float scale = std::isfinite(resScale) ? std::max(resScale, 1.0f) : 1.0f;
  std::optional<gfx::Path> pieces = dashes ? dashes->filterPath(outline, scale) : std::nullopt;
  if (paintCaps && !pieces && undashed) {
    out.dashes = outline;
    out.paint.setPathEffect(nullptr);
  }
  if (paintCaps && !pieces) return out;
  if (paintCaps && !turnsNearAnEnd(*pieces, out.paint.stroke().width / 2.0f)) {
    out.dashes = std::move(pieces);
    out.paint.setPathEffect(nullptr);
    return out;
  }
  // The dashes drawn out are lines, so the polygons need no flattening.
  out.area = paintCaps ? std::optional<gfx::Path>(gfx::strokePolygonArea(*pieces, out.paint.stroke(), 0.05f / scale))
                       : cappedStrokeArea(pieces ? *pieces : outline, outline, ends, out.paint.stroke(), scale);
  if (out.area) {
    out.paint.setStyle(gfx::Paint::Style::Fill);
    out.paint.setPathEffect(nullptr);
  }
  return out;
}

}  // namespace

StrokeDrawing strokeDrawing(gfx::Paint paint, const types::Stroke& stroke, const gfx::Path& outline, float resScale,
                            float miterLimit) {
  const std::vector<float> dashList = dashIntervals(stroke);
  const StrokeEnds ends = endsOf(stroke, dashList);
  if (usesOffsetDashing(outline, stroke)) {
    // Dashes along the outline moved half the width to the stroke's side,
    // at the stroke's own width, every contour fitted with whole periods.
    StrokeDrawing out{paintOf(std::move(paint), stroke, dashList, ends, false, miterLimit), std::nullopt,
                      std::nullopt};
    const float phase = stroke.dashArray.empty() ? 0.0f : stroke.dashOffset;
    out.paint.setPathEffect(StrokeDashEffect::make(dashList, phase, stroke.width, true));
    const float scale = std::isfinite(resScale) ? std::max(resScale, 1.0f) : 1.0f;
    return putDown(std::move(out), dashList, ends, offsetOutline(outline, stroke, scale), resScale, true);
  }
  StrokeDrawing out{paintOf(std::move(paint), stroke, dashList, ends, hasClosedContour(outline), miterLimit),
                    std::nullopt, std::nullopt};
  return putDown(std::move(out), dashList, ends, outline, resScale, false);
}

void drawStroke(gfx::Canvas& canvas, const gfx::Path& outline, const types::Stroke& stroke, gfx::Paint paint) {
  const StrokeDrawing drawing = strokeDrawing(std::move(paint), stroke, outline, canvas.getTotalMatrix().maxScale());
  canvas.drawPath(drawing.area ? *drawing.area : drawing.dashes ? *drawing.dashes : outline, drawing.paint);
}

std::optional<gfx::Path> strokeFillPath(const types::Stroke& stroke, const gfx::Path& outline, float miterLimit,
                                        double maxDashes) {
  types::Stroke drawn = stroke;
  if (dashCountAlong(drawn, outline) > maxDashes) {
    drawn.style = types::StrokeStyle::Solid;
    drawn.dashArray.clear();
  }
  const StrokeDrawing drawing = strokeDrawing(gfx::Paint(), drawn, outline, 1.0f, miterLimit);
  if (drawing.area) return drawing.area;
  const gfx::Paint& paint = drawing.paint;
  if (drawing.dashes) return gfx::strokeToFill(*drawing.dashes, paint.stroke());
  if (paint.pathEffect()) {
    if (std::optional<gfx::Path> dashed = paint.pathEffect()->filterPath(outline, 1.0f)) {
      return gfx::strokeToFill(*dashed, paint.stroke());
    }
  }
  return gfx::strokeToFill(outline, paint.stroke());
}

}  // namespace qor::compute
