// Walks the verbs of a path as segments with their start points.
#pragma once

#include <array>
#include <cstddef>

#include "engine/gfx/core/path.h"

namespace qor::gfx {

// One step of a path. `pts[0]` is where the segment starts (for Move the
// new point itself); the verb's own points follow: Line 1, Quad and Conic 2,
// Cubic 3. A Close carries the contour's last point in `pts[0]` and its
// start in `pts[1]`. `weight` is the conic's weight, else 1.
struct PathSegment {
  PathVerb verb = PathVerb::Move;
  std::array<glm::vec2, 4> pts{};
  float weight = 1.0f;
};

class PathIter {
 public:
  explicit PathIter(const Path& path) : path_(path) {}
  // Fills `segment` with the next step; false at the end. (Inline: the
  // walks that flatten a page's outlines take it for each of their verbs.)
  bool next(PathSegment& segment) {
    const auto verbs = path_.verbs();
    const auto points = path_.points();
    if (verb_ >= verbs.size()) return false;
    segment.verb = verbs[verb_++];
    segment.weight = 1.0f;
    segment.pts[0] = last_;
    int count = 0;
    switch (segment.verb) {
      case PathVerb::Move:
        last_ = start_ = segment.pts[0] = points[point_++];
        return true;
      case PathVerb::Close:
        segment.pts[1] = start_;
        last_ = start_;
        return true;
      case PathVerb::Line: count = 1; break;
      case PathVerb::Quad: count = 2; break;
      case PathVerb::Conic:
        count = 2;
        segment.weight = path_.conicWeights()[weight_++];
        break;
      case PathVerb::Cubic: count = 3; break;
    }
    for (int i = 0; i < count; ++i) segment.pts[std::size_t(1 + i)] = points[point_++];
    last_ = segment.pts[std::size_t(count)];
    return true;
  }

 private:
  const Path& path_;
  std::size_t verb_ = 0;
  std::size_t point_ = 0;
  std::size_t weight_ = 0;
  glm::vec2 last_{0.0f, 0.0f};
  glm::vec2 start_{0.0f, 0.0f};
};

}  // namespace qor::gfx
