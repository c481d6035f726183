#include "engine/gfx/pathops/region_offset.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/gfx/pathops/clipper_paths.h"
#include "engine/gfx/pathops/ring_offset.h"
#include "engine/utils/side_by_side.h"
#include "engine/utils/usable_cores.h"

namespace qor::gfx {

namespace {

namespace cl = ClipperLib;
using namespace clipper_paths;

// The miter limit of strokes (gfx::StrokeStyle): a miter longer than this
// multiple of half the width is bevelled.
constexpr double kMiterLimit = 4.0;

// The most runs of rings that mitredOutline moves side by side, and the
// points that make a run worth its thread.
constexpr std::size_t kMostMitredRuns = 4;
constexpr std::size_t kMitredPointsPerRun = 16384;

struct Normal {
  double x = 0.0;
  double y = 0.0;
  // The edge's length.
  double length = 0.0;
};

// The unit normal on the outside of the edge from a to b of a contour that
// runs in Clipper's positive orientation (none for an edge of no length).
Normal unitNormal(const cl::IntPoint& a, const cl::IntPoint& b) {
  const double dx = double(b.X - a.X);
  const double dy = double(b.Y - a.Y);
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0) return {};
  return {dy / length, -dx / length, length};
}

// Moves the contours of an area out by `delta` (in Clipper's units; in
// where it is negative) along their normals: each vertex becomes the
// meeting point of its two moved edges where they meet outside it, its
// miter bevelled beyond the miter limit, and where they cross within both
// of them (a gentle inward turn, as along a curve); where they cross
// beyond one of them, the vertex itself is kept between them, and the loop
// that makes is left out by the union. (Clipper's own offset squares such corners off, where a stroke,
// and so offsetPath, bevels them.)
class MiterOffsetter {
 public:
  explicit MiterOffsetter(double delta) : delta_(delta) {}

  cl::Path offset(const cl::Path& ring) {
    move(ring);
    return std::move(out_);
  }

  // The ring moved, kept until the next ring is moved.
  const cl::Path& moved(const cl::Path& ring) {
    move(ring);
    return out_;
  }

 private:
  void move(const cl::Path& ring) {
    const std::size_t n = ring.size();
    normals_.resize(n);
    // The next index by a comparison, not a remainder: the division of
    // each vertex was a third of the move of a page of glyphs.
    const auto next = [n](std::size_t j) { return j + 1 < n ? j + 1 : 0; };
    for (std::size_t j = 0; j < n; ++j) normals_[j] = unitNormal(ring[j], ring[next(j)]);
    // How far each vertex's inward crossing lies along its edges (0 where
    // the edges do not cross inward).
    cuts_.resize(n);
    for (std::size_t j = 0, k = n - 1; j < n; k = j, ++j) cuts_[j] = inwardCut(normals_[k], normals_[j]);
    out_.clear();
    out_.reserve(n * 2);
    for (std::size_t j = 0, k = n - 1; j < n; k = j, ++j) {
      // The crossing stands for the vertex where both edges keep a part
      // between it and their other ends' crossings.
      const bool crossing = cuts_[j] > 0.0 && cuts_[j] + cuts_[k] <= normals_[k].length &&
                            cuts_[j] + cuts_[next(j)] <= normals_[j].length;
      vertex(ring[j], normals_[k], normals_[j], crossing);
    }
  }

  void push(const cl::IntPoint& v, double nx, double ny, double scale) {
    out_.emplace_back(rounded(double(v.X) + nx * scale), rounded(double(v.Y) + ny * scale));
  }

  // |delta| tan(half the turn) where the edges with normals a and b, moved,
  // cross inward; 0 where they do not.
  double inwardCut(const Normal& a, const Normal& b) const {
    const double sine = std::clamp(a.x * b.y - b.x * a.y, -1.0, 1.0);
    const double r = 1.0 + a.x * b.x + a.y * b.y;
    if (!(sine * delta_ < 0.0) || !(r > 1e-9)) return 0.0;
    return std::abs(delta_ * sine) / r;
  }

  // The vertex v between the edges with normals a (before it) and b
  // (after it); `crossing` where their moved edges cross inward within
  // both of them.
  void vertex(const cl::IntPoint& v, const Normal& a, const Normal& b, bool crossing) {
    const double sine = std::clamp(a.x * b.y - b.x * a.y, -1.0, 1.0);
    const double cosine = a.x * b.x + a.y * b.y;
    if (std::abs(sine * delta_) < 1.0 && cosine > 0.0) {
      // Straight on: the edges meet within a unit.
      push(v, a.x, a.y, delta_);
      return;
    }
    if (sine * delta_ < 0.0) {
      if (crossing) {
        push(v, a.x + b.x, a.y + b.y, delta_ / (1.0 + cosine));
        return;
      }
      push(v, a.x, a.y, delta_);
      out_.push_back(v);
      push(v, b.x, b.y, delta_);
      return;
    }
    // The miter reaches 1 / cos(half the turn) times delta from v.
    const double r = 1.0 + cosine;
    if (r > 0.0 && 2.0 / r <= kMiterLimit * kMiterLimit) {
      push(v, a.x + b.x, a.y + b.y, delta_ / r);
      return;
    }
    push(v, a.x, a.y, delta_);
    push(v, b.x, b.y, delta_);
  }

  double delta_;
  std::vector<Normal> normals_;
  std::vector<double> cuts_;
  cl::Path out_;
};

}  // namespace

ClipperLib::Paths mitredRings(const ClipperLib::Paths& simple, double delta) {
  MiterOffsetter offsetter(delta);
  cl::Paths moved;
  moved.reserve(simple.size());
  for (const cl::Path& ring : simple) {
    if (ring.size() >= 3) moved.push_back(offsetter.offset(ring));
  }
  return moved;
}

Path mitredOutline(const ClipperLib::Paths& simple, double delta) {
  std::size_t points = 0;
  for (const cl::Path& ring : simple) points += ring.size();
  // Room for half as many points again as the rings have: the miters of
  // a page of text's rings add about a third (and their growing into
  // room made for the rings alone copied the outline once more).
  const std::size_t room = points + points / 2;
  Path outline;
  outline.reserve(room + 2 * simple.size(), room);
  const std::size_t runs = std::clamp<std::size_t>(
      std::min(std::size_t(utils::usableCores()), points / kMitredPointsPerRun), 1, kMostMitredRuns);
  if (runs == 1) {
    MiterOffsetter offsetter(delta);
    for (const cl::Path& ring : simple) {
      if (ring.size() >= 3) appendRing(outline, offsetter.moved(ring));
    }
    return outline;
  }
  // The rings in runs of about equal points, moved side by side, and added
  // in their order: the outline of the rings moved one after another.
  std::vector<std::size_t> ends;
  std::size_t sum = 0;
  for (std::size_t i = 0; i < simple.size(); ++i) {
    sum += simple[i].size();
    if (ends.size() + 1 < runs && sum * runs >= points * (ends.size() + 1)) ends.push_back(i + 1);
  }
  ends.push_back(simple.size());
  std::vector<cl::Paths> moved(ends.size());
  utils::runSideBySide(ends.size(), [&](std::size_t k) {
    MiterOffsetter offsetter(delta);
    for (std::size_t i = k == 0 ? 0 : ends[k - 1]; i < ends[k]; ++i) {
      if (simple[i].size() >= 3) moved[k].push_back(offsetter.offset(simple[i]));
    }
  });
  for (const cl::Paths& run : moved) {
    for (const cl::Path& ring : run) appendRing(outline, ring);
  }
  return outline;
}

std::optional<ClipperLib::Paths> offsetRings(const ClipperLib::Paths& simple, bool roundJoins, double delta,
                                             double tolerance) {
  try {
    if (roundJoins) {
      // Round joins are Clipper's own, its arcs within the tolerance.
      cl::ClipperOffset offset(2.0, tolerance);
      offset.AddPaths(simple, cl::jtRound, cl::etClosedPolygon);
      cl::Paths result;
      offset.Execute(result, delta);
      return result;
    }
    cl::Clipper clipper;
    clipper.AddPaths(mitredRings(simple, delta), cl::ptSubject, true);
    cl::Paths result;
    if (delta > 0.0) {
      if (!clipper.Execute(cl::ctUnion, result, cl::pftPositive, cl::pftPositive)) return std::nullopt;
      return result;
    }
    // Shrunk: the moved contours inside a frame around them, united by
    // negative winding and the frame taken off again.
    cl::IntRect bounds = clipper.GetBounds();
    const cl::Path frame = {{bounds.left - 10, bounds.bottom + 10},
                            {bounds.right + 10, bounds.bottom + 10},
                            {bounds.right + 10, bounds.top - 10},
                            {bounds.left - 10, bounds.top - 10}};
    clipper.AddPath(frame, cl::ptSubject, true);
    clipper.ReverseSolution(true);
    if (!clipper.Execute(cl::ctUnion, result, cl::pftNegative, cl::pftNegative)) return std::nullopt;
    if (!result.empty()) result.erase(result.begin());
    return result;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Path offsetRegion(const Path& region, bool roundJoins, float distance) {
  if (distance == 0.0f) return region;
  const float tolerance = toleranceFor(1.0f);
  const auto rings = toClipper(region, tolerance);
  if (!rings) return Path();
  try {
    // Its contours without overlaps, outer ones in Clipper's positive
    // orientation and holes in the other.
    cl::Paths simple;
    cl::SimplifyPolygons(*rings, simple, fillOf(region));
    if (!std::isfinite(distance)) return fromClipper(simple);
    const auto result = offsetRings(simple, roundJoins, double(distance) * 0.5 * kScale, double(tolerance) * kScale);
    return result ? fromClipper(*result) : Path();
  } catch (const std::exception&) {
    return Path();
  }
}

}  // namespace qor::gfx
