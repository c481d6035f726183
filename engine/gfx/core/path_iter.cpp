/*
 * Steps through a path with separate cursors for verbs, points and conic weights, carrying the
 * current point along so that each segment knows its start.
 */
#include "engine/gfx/core/path_iter.h"

namespace qor::gfx {

bool PathIter::next(PathSegment& s) {
  const auto verbs = path_.verbs();
  const auto points = path_.points();
  if (verb_ >= verbs.size()) return false;
  s.verb = verbs[verb_++];
  s.weight = 1.0f;
  s.pts[0] = last_;
  int count = 0;
  switch (s.verb) {
    case PathVerb::Move:
      last_ = start_ = s.pts[0] = points[point_++];
      return true;
    case PathVerb::Close:
      s.pts[1] = start_;
      // A segment that follows the close without a Move starts from here.
      last_ = start_;
      return true;
    case PathVerb::Line: count = 1; break;
    case PathVerb::Quad: count = 2; break;
    case PathVerb::Conic:
      count = 2;
      // Only conics advance this cursor, which keeps each weight with its own curve.
      s.weight = path_.conicWeights()[weight_++];
      break;
    case PathVerb::Cubic: count = 3; break;
  }
  for (int i = 0; i < count; ++i) s.pts[1 + i] = points[point_++];
  last_ = s.pts[count];
  return true;
}

}  // namespace qor::gfx
