#include "engine/compute/stroke_ends.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/gfx/pathops/ops.h"

namespace qor::compute {

namespace {

// One contour of a path as its points in order (control points included)
// and whether it is closed.
struct Contour {
  std::vector<glm::vec2> points;
  bool closed = false;
};

std::vector<Contour> contoursOf(const gfx::Path& path) {
  std::vector<Contour> out;
  const auto points = path.points();
  std::size_t next = 0;
  for (const gfx::PathVerb verb : path.verbs()) {
    std::size_t count = 0;
    switch (verb) {
      case gfx::PathVerb::Move: out.emplace_back(); count = 1; break;
      case gfx::PathVerb::Line: count = 1; break;
      case gfx::PathVerb::Quad:
      case gfx::PathVerb::Conic: count = 2; break;
      case gfx::PathVerb::Cubic: count = 3; break;
      case gfx::PathVerb::Close:
        if (!out.empty()) out.back().closed = true;
        break;
    }
    if (out.empty() && count > 0) out.emplace_back();
    for (std::size_t i = 0; i < count && next < points.size(); ++i) out.back().points.push_back(points[next++]);
  }
  return out;
}

bool near(glm::vec2 a, glm::vec2 b) { return std::abs(a.x - b.x) <= 0.001f && std::abs(a.y - b.y) <= 0.001f; }

// The unit direction from `from` to the first of `points` that differs
// from it, walking forwards or backwards; nothing where all coincide.
std::optional<glm::vec2> directionAway(const std::vector<glm::vec2>& points, glm::vec2 from, bool forwards) {
  const std::size_t n = points.size();
  for (std::size_t k = 0; k < n; ++k) {
    const glm::vec2 p = points[forwards ? k : n - 1 - k];
    const double dx = double(p.x) - from.x, dy = double(p.y) - from.y;
    const double length = std::hypot(dx, dy);
    if (length > 0.0 && std::isfinite(length)) return glm::vec2(float(dx / length), float(dy / length));
  }
  return std::nullopt;
}

constexpr float kQuarterArcWeight = std::numbers::sqrt2_v<float> / 2.0f;

// The cap of `type` at `p`, standing out along the unit direction `d`:
// from a little behind the end (so that it meets the butt end without a
// seam) to half the width `h` ahead. Every cap runs the same way round, so
// that caps that overlap add up under the winding rule.
void addCap(gfx::Path& caps, glm::vec2 p, glm::vec2 d, float h, gfx::StrokeCap type) {
  const glm::vec2 n(-d.y, d.x);
  const glm::vec2 back = p - d * (0.1f * h);
  if (type == gfx::StrokeCap::Square) {
    caps.moveTo(back + n * h);
    caps.lineTo(p + (n + d) * h);
    caps.lineTo(p + (d - n) * h);
    caps.lineTo(back - n * h);
    caps.close();
  } else if (type == gfx::StrokeCap::Round) {
    caps.moveTo(back + n * h);
    caps.lineTo(p + n * h);
    caps.conicTo(p + (n + d) * h, p + d * h, kQuarterArcWeight);
    caps.conicTo(p + (d - n) * h, p - n * h, kQuarterArcWeight);
    caps.lineTo(back - n * h);
    caps.close();
  }
}

// A dot of two like caps: a disc or a square of the width around `p`.
void addDot(gfx::Path& caps, glm::vec2 p, glm::vec2 d, float h, gfx::StrokeCap type) {
  const glm::vec2 n(-d.y, d.x);
  if (type == gfx::StrokeCap::Square) {
    caps.moveTo(p + (n - d) * h);
    caps.lineTo(p + (n + d) * h);
    caps.lineTo(p + (d - n) * h);
    caps.lineTo(p - (n + d) * h);
    caps.close();
  } else if (type == gfx::StrokeCap::Round) {
    caps.moveTo(p + n * h);
    caps.conicTo(p + (n + d) * h, p + d * h, kQuarterArcWeight);
    caps.conicTo(p + (d - n) * h, p - n * h, kQuarterArcWeight);
    caps.conicTo(p - (n + d) * h, p - d * h, kQuarterArcWeight);
    caps.conicTo(p + (n - d) * h, p + n * h, kQuarterArcWeight);
    caps.close();
  }
}

struct OpenEnds {
  std::vector<glm::vec2> starts;
  std::vector<glm::vec2> ends;
};

bool matchesAny(const std::vector<glm::vec2>& points, glm::vec2 p) {
  for (const glm::vec2 q : points) {
    if (near(p, q)) return true;
  }
  return false;
}

void addPieceCaps(gfx::Path& caps, const Contour& piece, const OpenEnds& open, const StrokeEnds& ends, float h) {
  const glm::vec2 first = piece.points.front(), last = piece.points.back();
  const gfx::StrokeCap startType = matchesAny(open.starts, first) ? ends.start : ends.dashStart;
  const gfx::StrokeCap endType = matchesAny(open.ends, last) ? ends.end : ends.dashEnd;
  const std::optional<glm::vec2> ahead = directionAway(piece.points, first, true);
  if (!ahead) {
    // No length and no direction: a dot along the x axis.
    const glm::vec2 d(1.0f, 0.0f);
    if (startType == endType) {
      addDot(caps, first, d, h, startType);
    } else {
      addCap(caps, first, -d, h, startType);
      addCap(caps, first, d, h, endType);
    }
    return;
  }
  addCap(caps, first, -*ahead, h, startType);
  if (const std::optional<glm::vec2> behind = directionAway(piece.points, last, false)) {
    addCap(caps, last, -*behind, h, endType);
  }
}

}  // namespace

std::optional<gfx::Path> cappedStrokeArea(const gfx::Path& pieces, const gfx::Path& outline, const StrokeEnds& ends,
                                          const gfx::StrokeStyle& style, float resScale) {
  gfx::StrokeStyle butt = style;
  butt.cap = gfx::StrokeCap::Butt;
  std::optional<gfx::Path> body = gfx::strokeToFill(pieces, butt, resScale);
  if (!body) return std::nullopt;
  OpenEnds open;
  for (const Contour& contour : contoursOf(outline)) {
    if (contour.closed || contour.points.empty()) continue;
    open.starts.push_back(contour.points.front());
    open.ends.push_back(contour.points.back());
  }
  gfx::Path caps;
  const float h = style.width / 2.0f;
  for (const Contour& piece : contoursOf(pieces)) {
    // A lone move draws nothing, as it strokes nothing.
    if (piece.closed || piece.points.size() < 2) continue;
    addPieceCaps(caps, piece, open, ends, h);
  }
  if (caps.isEmpty()) return body;
  if (std::optional<gfx::Path> area = gfx::pathOp(*body, caps, gfx::PathOp::Union, resScale)) return area;
  return body;
}

}  // namespace qor::compute
