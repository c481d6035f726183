#include "engine/gfx/pathops/reverse.h"

#include <cstddef>
#include <vector>

namespace qor::gfx {

namespace {

// One contour of a path as verbs over its own points; `points[0]` is the
// move's point.
struct ReversibleContour {
  std::vector<PathVerb> verbs;  // drawing verbs only, no move and no close
  std::vector<glm::vec2> points;
  std::vector<float> weights;
  bool closed = false;
};

std::vector<ReversibleContour> splitIntoContours(const Path& path) {
  std::vector<ReversibleContour> contours;
  const auto points = path.points();
  const auto weights = path.conicWeights();
  std::size_t p = 0, w = 0;
  for (const PathVerb verb : path.verbs()) {
    switch (verb) {
      case PathVerb::Move:
        contours.emplace_back();
        contours.back().points.push_back(points[p++]);
        break;
      case PathVerb::Close:
        if (!contours.empty()) contours.back().closed = true;
        break;
      default: {
        if (contours.empty() || contours.back().closed) {
          // A drawing verb always follows a move in a well-formed path; keep
          // going from the last point should one be missing.
          ReversibleContour next;
          next.points.push_back(p > 0 ? points[p - 1] : glm::vec2{0.0f, 0.0f});
          contours.push_back(std::move(next));
        }
        ReversibleContour& contour = contours.back();
        const std::size_t count = verb == PathVerb::Line ? 1 : verb == PathVerb::Cubic ? 3 : 2;
        contour.verbs.push_back(verb);
        for (std::size_t i = 0; i < count; ++i) contour.points.push_back(points[p++]);
        if (verb == PathVerb::Conic) contour.weights.push_back(weights[w++]);
        break;
      }
    }
  }
  return contours;
}

}  // namespace

Path reversedPath(const Path& path) {
  Path out;
  out.setFillRule(path.fillRule());
  const std::vector<ReversibleContour> contours = splitIntoContours(path);
  for (auto contour = contours.rbegin(); contour != contours.rend(); ++contour) {
    const std::vector<glm::vec2>& pts = contour->points;
    std::size_t end = pts.size() - 1;  // index of the current segment's end point
    std::size_t weight = contour->weights.size();
    out.moveTo(pts[end]);
    for (auto verb = contour->verbs.rbegin(); verb != contour->verbs.rend(); ++verb) {
      switch (*verb) {
        case PathVerb::Line:
          out.lineTo(pts[end - 1]);
          end -= 1;
          break;
        case PathVerb::Quad:
          out.quadTo(pts[end - 1], pts[end - 2]);
          end -= 2;
          break;
        case PathVerb::Conic:
          out.conicTo(pts[end - 1], pts[end - 2], contour->weights[--weight]);
          end -= 2;
          break;
        case PathVerb::Cubic:
          out.cubicTo(pts[end - 1], pts[end - 2], pts[end - 3]);
          end -= 3;
          break;
        default: break;
      }
    }
    if (contour->closed) out.close();
  }
  return out;
}

}  // namespace qor::gfx
