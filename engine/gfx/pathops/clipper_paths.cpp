#include "engine/gfx/pathops/clipper_paths.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/gfx/core/path_flatten.h"

namespace qor::gfx::clipper_paths {

namespace cl = ClipperLib;

float toleranceFor(float resScale) {
  return std::isfinite(resScale) && resScale > 0 ? kTolerance / resScale : kTolerance;
}

namespace {

// The contours as Clipper's rings, each point rounded as it is made (those
// of fewer than three points left out); failed at a point out of range.
struct RingSink {
  cl::Paths out;
  cl::Path ring;
  bool failed = false;

  void begin() { ring.clear(); }
  void add(glm::vec2 p) {
    cl::IntPoint ip;
    failed = failed || !toInt(p, ip);
    ring.push_back(ip);
  }
  void dropLast() { ring.pop_back(); }
  void end(bool) {
    if (ring.size() >= 3) out.push_back(ring);
  }
};

}  // namespace

// The contours of a path as Clipper polygons (every contour closed).
std::optional<cl::Paths> toClipper(const Path& path, float tolerance) {
  // Flattening drops contours with non-finite points; refuse those inputs.
  for (glm::vec2 p : path.points()) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  }
  RingSink sink;
  sink.out.reserve(std::size_t(std::count(path.verbs().begin(), path.verbs().end(), PathVerb::Move)));
  flattenContours(path, tolerance, sink);
  if (sink.failed) return std::nullopt;
  return std::move(sink.out);
}

Path fromClipper(const cl::Paths& paths) {
  Path out;
  std::size_t points = 0;
  for (const auto& ring : paths) points += ring.size();
  out.reserve(points + 2 * paths.size(), points);
  for (const auto& ring : paths) appendRing(out, ring);
  return out;
}

void appendRing(Path& out, const cl::Path& ring) {
  if (ring.size() < 3) return;
  out.addClosedPolyline(ring.size(), [&](std::size_t i) {
    return glm::vec2(float(ring[i].X / kScale), float(ring[i].Y / kScale));
  });
}

cl::PolyFillType fillOf(const Path& p) {
  return p.fillRule() == FillRule::EvenOdd ? cl::pftEvenOdd : cl::pftNonZero;
}

std::optional<Path> run(const cl::Paths& subject, cl::PolyFillType subjectFill, const cl::Paths* clip,
                        cl::PolyFillType clipFill, cl::ClipType type) {
  // Clipper reports failure for an empty input; the result is empty.
  if (subject.empty() && (!clip || clip->empty())) return Path();
  try {
    cl::Clipper c;
    c.AddPaths(subject, cl::ptSubject, true);
    if (clip) c.AddPaths(*clip, cl::ptClip, true);
    cl::Paths result;
    if (!c.Execute(type, result, subjectFill, clipFill)) return std::nullopt;
    return fromClipper(result);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace qor::gfx::clipper_paths
