/*
 * Collects the points that flattenContours hands out, one contour at a time, keeping a contour
 * only if all its points are finite, and computes a polyline's area from the cross products of
 * neighbouring points.
 */
#include "engine/gfx/core/path_flatten.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/core/path_iter.h"

namespace qor::gfx {

namespace {

bool finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The polylines of the contours, those of a non-finite point left out.
struct PolylineSink {
  std::vector<Polyline> out;
  Polyline current;
  bool bad = false;

  void begin() {
    current = Polyline();
    bad = false;
  }
  void add(glm::vec2 p) {
    if (!finite(p)) bad = true;
    current.points.push_back(p);
  }
  void dropLast() { current.points.pop_back(); }
  void end(bool closed) {
    current.closed = closed;
    // The moved-from polyline is not reused: begin() replaces it before the next add().
    if (!bad) out.push_back(std::move(current));
  }
};

}  // namespace

std::vector<Polyline> flattenPath(const Path& path, float tolerance) {
  PolylineSink sink;
  flattenContours(path, tolerance, sink);
  return std::move(sink.out);
}

double signedArea(const Polyline& poly) {
  const auto& p = poly.points;
  double sum = 0.0;
  for (std::size_t i = 0, n = p.size(); i < n; ++i) {
    const glm::vec2 a = p[i], b = p[(i + 1) % n];
    // The modulo joins the last point to the first. Corners (0, 0), (10, 0), (10, 10), (0, 10) sum
    // to 200, an area of 100.
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return sum / 2.0;
}

}  // namespace qor::gfx
