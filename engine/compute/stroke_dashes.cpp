#include "engine/compute/stroke_dashes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/gfx/core/path_iter.h"
#include "engine/gfx/pathops/contour_measure.h"
#include "engine/gfx/pathops/dash_effect.h"

namespace qor::compute {

namespace {

// Below this sum of its on lengths a list draws dots only.
constexpr double kDotsOnly = 0.001;
// Dots keep this many stroke widths from each other.
constexpr double kDotSpacing = 1.1;
// A dash's end line shorter than this (in device pixels) is dropped.
constexpr float kTinyEnd = 0.01f;

struct DashSums {
  double on = 0.0;
  double period = 0.0;
};

DashSums dashSumsOf(const std::vector<float>& intervals) {
  DashSums s;
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    if (i % 2 == 0) s.on += intervals[i];
    s.period += intervals[i];
  }
  return s;
}

struct DashedContour {
  gfx::Path path;
  bool closed = false;
};

// The contours of `path`, each a path of its own: a move starts one, a
// close closes and ends it; a contour of a move alone is dropped.
std::vector<DashedContour> dashedContoursOf(const gfx::Path& path) {
  std::vector<DashedContour> out;
  bool open = false;
  auto finish = [&](bool closed) {
    if (!open) return;
    if (out.back().path.points().size() < 2) {
      out.pop_back();
    } else if (closed) {
      out.back().path.close();
      out.back().closed = true;
    }
    open = false;
  };
  gfx::PathIter it(path);
  gfx::PathSegment s;
  while (it.next(s)) {
    if (s.verb == gfx::PathVerb::Close) {
      finish(true);
      continue;
    }
    if (s.verb == gfx::PathVerb::Move || !open) {
      finish(false);
      out.emplace_back();
      out.back().path.setFillRule(path.fillRule());
      out.back().path.moveTo(s.pts[0]);
      open = true;
      if (s.verb == gfx::PathVerb::Move) continue;
    }
    gfx::Path& p = out.back().path;
    switch (s.verb) {
      case gfx::PathVerb::Line: p.lineTo(s.pts[1]); break;
      case gfx::PathVerb::Quad: p.quadTo(s.pts[1], s.pts[2]); break;
      case gfx::PathVerb::Conic: p.conicTo(s.pts[1], s.pts[2], s.weight); break;
      case gfx::PathVerb::Cubic: p.cubicTo(s.pts[1], s.pts[2], s.pts[3]); break;
      default: break;
    }
  }
  finish(false);
  return out;
}

// The dots of `dashed` (each a move and a short step along the contour),
// those closer than `spacing` to the dot kept before them left out, and the
// last too when it lies that close to the first.
gfx::Path spacedDots(const gfx::Path& dashed, double spacing) {
  struct Dot {
    glm::vec2 at, toward;
  };
  std::vector<Dot> kept;
  const auto points = dashed.points();
  std::size_t next = 0;
  const auto verbs = dashed.verbs();
  for (std::size_t v = 0; v < verbs.size(); ++v) {
    if (verbs[v] != gfx::PathVerb::Move) {
      next += verbs[v] == gfx::PathVerb::Close ? 0 : verbs[v] == gfx::PathVerb::Line ? 1
                                                    : verbs[v] == gfx::PathVerb::Cubic ? 3 : 2;
      continue;
    }
    const glm::vec2 at = points[next++];
    const bool stepped = v + 1 < verbs.size() && verbs[v + 1] == gfx::PathVerb::Line;
    const Dot dot{at, stepped ? points[next] : at};
    if (kept.empty() || std::hypot(double(at.x) - kept.back().at.x, double(at.y) - kept.back().at.y) >= spacing) {
      kept.push_back(dot);
    }
  }
  if (kept.size() > 1 &&
      std::hypot(double(kept.back().at.x) - kept.front().at.x, double(kept.back().at.y) - kept.front().at.y) <
          spacing) {
    kept.pop_back();
  }
  gfx::Path out;
  out.setFillRule(dashed.fillRule());
  for (const Dot& d : kept) {
    out.moveTo(d.at);
    out.lineTo(d.toward);
  }
  return out;
}

// `dashed` (dashes as runs of lines) with the first and last line of each
// dash dropped where it is shorter than `tiny` and more lines follow: a
// dash that ends a rounding error past a corner ends at the corner, where
// readers would otherwise differ on whether the corner's join is drawn.
gfx::Path withoutTinyEnds(const gfx::Path& dashed, float tiny) {
  const auto points = dashed.points();
  const auto verbs = dashed.verbs();
  for (const gfx::PathVerb verb : verbs) {
    if (verb != gfx::PathVerb::Move && verb != gfx::PathVerb::Line) return dashed;
  }
  gfx::Path out;
  out.setFillRule(dashed.fillRule());
  auto flush = [&](std::size_t from, std::size_t to) {
    if (to - from >= 3 && glm::length(points[from + 1] - points[from]) < tiny) ++from;
    if (to - from >= 3 && glm::length(points[to - 1] - points[to - 2]) < tiny) --to;
    for (std::size_t i = from; i < to; ++i) {
      if (i == from) {
        out.moveTo(points[i]);
      } else {
        out.lineTo(points[i]);
      }
    }
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < verbs.size(); ++i) {
    if (verbs[i] == gfx::PathVerb::Move && i > 0) {
      flush(start, i);
      start = i;
    }
  }
  if (!verbs.empty()) flush(start, verbs.size());
  return out;
}

// Adds the contours of `more` to `out`.
void appendContours(gfx::Path& out, const gfx::Path& more) {
  gfx::PathIter it(more);
  gfx::PathSegment s;
  while (it.next(s)) {
    switch (s.verb) {
      case gfx::PathVerb::Move: out.moveTo(s.pts[0]); break;
      case gfx::PathVerb::Line: out.lineTo(s.pts[1]); break;
      case gfx::PathVerb::Quad: out.quadTo(s.pts[1], s.pts[2]); break;
      case gfx::PathVerb::Conic: out.conicTo(s.pts[1], s.pts[2], s.weight); break;
      case gfx::PathVerb::Cubic: out.cubicTo(s.pts[1], s.pts[2], s.pts[3]); break;
      case gfx::PathVerb::Close: out.close(); break;
    }
  }
}

}  // namespace

std::optional<std::vector<float>> fittedIntervals(const std::vector<float>& intervals, double length) {
  const DashSums sums = dashSumsOf(intervals);
  if (length < sums.period / 2.0) return std::nullopt;
  if (!(sums.on > kDotsOnly)) return intervals;
  const double periods = std::max(1.0, std::round(length / sums.period));
  // A millionth over, so that the pattern's last gap ends past the
  // contour's end rather than a rounding error short of it, where a dash of
  // no length would start and join the contour's first dash round the
  // start.
  const double scale = length / (periods * sums.period) * (1.0 + 1e-6);
  std::vector<float> out;
  out.reserve(intervals.size());
  for (const float v : intervals) out.push_back(float(double(v) * scale));
  return out;
}

std::shared_ptr<StrokeDashEffect> StrokeDashEffect::make(const std::vector<float>& intervals, float phase,
                                                         float width, bool forceFit) {
  if (!gfx::DashPathEffect::make(intervals, phase)) return nullptr;
  return std::shared_ptr<StrokeDashEffect>(new StrokeDashEffect(intervals, phase, width, forceFit));
}

std::optional<gfx::Path> StrokeDashEffect::filterPath(const gfx::Path& path, float resScale) const {
  const DashSums sums = dashSumsOf(intervals_);
  const double dotSpacing = kDotSpacing * double(width_);
  gfx::Path out;
  out.setFillRule(path.fillRule());
  double dashes = 0.0;
  for (const DashedContour& contour : dashedContoursOf(path)) {
    const bool fit = contour.closed || forceFit_;
    std::vector<float> intervals = intervals_;
    std::unique_ptr<gfx::ContourMeasure> measure = gfx::ContourMeasureIter(contour.path, false, resScale).next();
    if (fit && measure) {
      std::optional<std::vector<float>> fitted = fittedIntervals(intervals_, measure->length());
      if (!fitted) continue;
      intervals = std::move(*fitted);
    }
    const std::shared_ptr<gfx::DashPathEffect> effect = gfx::DashPathEffect::make(intervals, phase_);
    std::optional<gfx::Path> dashed = effect ? effect->filterPath(contour.path, resScale) : std::nullopt;
    if (!dashed) {
      appendContours(out, contour.path);
      continue;
    }
    if (measure) {
      dashes += std::ceil(double(measure->length()) / dashSumsOf(intervals).period) * double(intervals.size()) / 2.0;
      if (dashes > gfx::DashPathEffect::kMaxDashCount) return std::nullopt;
    }
    if (fit && !(sums.on > kDotsOnly) && dotSpacing > 0.0) {
      *dashed = spacedDots(*dashed, dotSpacing);
    } else {
      *dashed = withoutTinyEnds(*dashed, kTinyEnd / std::max(resScale, 1.0f));
    }
    appendContours(out, *dashed);
  }
  return out;
}

}  // namespace qor::compute
