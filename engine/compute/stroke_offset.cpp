/*
 * Decides whether a dashed stroke can run along a moved copy of its outline, and builds that copy.
 * offsetOutline grows or shrinks the outline, flattens both the result and the original, and has
 * movedStart work out where the original starting points land. Each resulting ring is paired with
 * the landed start nearest to it, and appendFrom writes the ring out from there in that start's
 * direction. The pairing goes by distance because rings and contours need not agree in number or
 * order.
 */
#include "engine/compute/stroke_offset.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/ops.h"

namespace qor::compute {

namespace {

// Only the sign of the area is read, to choose a direction; its size plays no part.
struct Start {
  glm::vec2 at{0.0f};
  // The signed area of its contour (its way round).
  double area = 0.0;
};

// The nearest point to `p` on the contour `ring` (closed), as the segment
// it lies on and the point.
struct Nearest {
  std::size_t segment = 0;
  glm::vec2 at{0.0f};
  // Stays infinite for an empty ring, so that such a ring never wins a comparison by distance.
  float distance = std::numeric_limits<float>::infinity();
};

Nearest nearestOn(const std::vector<glm::vec2>& ring, glm::vec2 p) {
  Nearest best;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const glm::vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    const glm::vec2 ab = b - a;
    const float span = glm::dot(ab, ab);
    // The clamp keeps the point within the segment, and a segment of no length gives its own first
    // point instead of dividing by 0. From (0,0) to (10,0) with p (3,4), t is 30 / 100 = 0.3, the
    // point (3,0) and the distance 4.
    const float t = span > 0.0f ? std::clamp(glm::dot(p - a, ab) / span, 0.0f, 1.0f) : 0.0f;
    const glm::vec2 q = a + t * ab;
    const float d = glm::length(p - q);
    if (d < best.distance) best = {i, q, d};
  }
  return best;
}

// `ring` from the point nearest `start.at` on, the way round of `start`.
void appendFrom(gfx::Path& out, std::vector<glm::vec2> ring, const Start& start) {
  if ((gfx::signedArea(gfx::Polyline{ring, true}) < 0.0) != (start.area < 0.0)) std::reverse(ring.begin(), ring.end());
  const Nearest n = nearestOn(ring, start.at);
  const std::size_t count = ring.size();
  out.moveTo(n.at);
  // Starts at the far end of the segment hit and finishes at its near end, so every vertex is
  // visited once: with 4 points and segment 2 the order is 3, 0, 1, 2. A vertex equal to the
  // starting point is left out, as it would add a line of no length.
  for (std::size_t k = 1; k <= count; ++k) {
    const glm::vec2 q = ring[(n.segment + k) % count];
    if (q != n.at) out.lineTo(q);
  }
  out.close();
}

}  // namespace

bool usesOffsetDashing(const gfx::Path& path, const types::Stroke& stroke) {
  if (types::drawnPosition(stroke) == types::StrokePosition::Center) return false;
  if (stroke.startCap != stroke.endCap || stroke.startCap != stroke.dashStartCap ||
      stroke.startCap != stroke.dashEndCap) {
    return false;
  }
  const std::vector<float> dashes = stroke.dashArray.empty() ? types::defaultDashPattern(stroke.style, stroke.width)
                                                             : stroke.dashArray;
  // An empty list ends here too, since none_of holds for it.
  if (std::none_of(dashes.begin(), dashes.end(), [](float d) { return d > 0.0f; })) return false;
  bool contour = false, open = false;
  for (const gfx::PathVerb verb : path.verbs()) {
    if (verb == gfx::PathVerb::Move) {
      // A second Move before a Close means the contour before it was left open, which rules out
      // the whole path.
      if (open) return false;
      contour = open = true;
    } else if (verb == gfx::PathVerb::Close) {
      open = false;
    }
  }
  return contour && !open;
}

namespace {

// Where the start of `contour` moves to, `half` out to either side: along
// the bisector of its normals, as far as the miter reaches (as far as half
// where `round`), the side the one of `moved` is nearest. The
// flattened contour's way round is kept as its signed area.
Start movedStart(const gfx::Polyline& contour, const std::vector<std::vector<glm::vec2>>& moved, float half,
                 bool round) {
  const std::vector<glm::vec2>& p = contour.points;
  Start out{p.front(), gfx::signedArea(contour)};
  std::size_t last = p.size() - 1;
  while (last > 0 && p[last] == p.front()) --last;
  // With no distinct point before or after the start there is no direction to turn from, so the
  // start stays unmoved.
  if (last == 0 || p[1] == p[0]) return out;
  const glm::vec2 in = glm::normalize(p.front() - p[last]), onward = glm::normalize(p[1] - p.front());
  const glm::vec2 sum = glm::vec2(-in.y, in.x) + glm::vec2(-onward.y, onward.x);
  // Where the contour doubles straight back the two normals cancel and have no bisector.
  if (!(glm::length(sum) > 1e-6f)) return out;
  const glm::vec2 bisector = glm::normalize(sum);
  const float cosHalf = glm::dot(bisector, glm::vec2(-in.y, in.x));
  // At a square corner cosHalf is about 0.707, so a half of 2 reaches 2.83, the corner of the
  // moved outline. The miter is followed while it is shorter than 4 times half; sharper corners
  // fall back to half.
  const float reach = round || !(cosHalf > 0.25f) ? half : half / cosHalf;
  float best = std::numeric_limits<float>::infinity();
  // Both sides are tried because the sign of the normal depends on the contour's direction; the
  // side that lies nearer to a moved ring is the one the outline went to.
  for (const float side : {1.0f, -1.0f}) {
    const glm::vec2 target = p.front() + side * reach * bisector;
    for (const auto& ring : moved) {
      const float d = nearestOn(ring, target).distance;
      if (d < best) best = d, out.at = target;
    }
  }
  return out;
}

}  // namespace

gfx::Path offsetOutline(const gfx::Path& outline, const types::Stroke& stroke, float resScale) {
  const bool outer = types::drawnPosition(stroke) == types::StrokePosition::Outer;
  const bool round = stroke.cornerGeometry == types::StrokeCornerGeometry::Round;
  const gfx::Path moved = gfx::offsetPath(outline, round, outer ? stroke.width : -stroke.width, resScale);
  std::vector<std::vector<glm::vec2>> rings;
  const float tolerance = gfx::kFlatteningTolerance / (std::isfinite(resScale) && resScale > 0.0f ? resScale : 1.0f);
  for (gfx::Polyline& contour : gfx::flattenPath(moved, tolerance)) {
    // nearestOn and appendFrom wrap round to the first point themselves, so a repeated closing
    // point is dropped.
    if (contour.points.size() > 1 && contour.points.front() == contour.points.back()) contour.points.pop_back();
    if (contour.points.size() >= 3) rings.push_back(std::move(contour.points));
  }
  std::vector<Start> starts;
  for (const gfx::Polyline& contour : gfx::flattenPath(outline, tolerance)) {
    if (contour.points.size() > 1) starts.push_back(movedStart(contour, rings, stroke.width / 2.0f, round));
  }
  gfx::Path out;
  out.setFillRule(moved.fillRule());
  for (std::vector<glm::vec2>& ring : rings) {
    const Start* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const Start& s : starts) {
      const float d = nearestOn(ring, s.at).distance;
      // Several rings may share one start; on a tie the earlier start is kept.
      if (d < best) best = d, nearest = &s;
    }
    if (nearest != nullptr) appendFrom(out, std::move(ring), *nearest);
  }
  return out;
}

}  // namespace qor::compute
