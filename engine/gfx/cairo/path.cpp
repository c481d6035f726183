/*
 * Replays a path's segments into Cairo as moves, lines, cubics and closes; a line's or curve's
 * p[0] is its start, which Cairo already holds as the current point.
 */
#include "engine/gfx/cairo/path.h"

#include <cairo.h>

#include "engine/gfx/core/path_iter.h"

namespace qor::gfx {

void emitCairoPath(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  PathIter it(path);
  PathSegment s;
  while (it.next(s)) {
    const auto& p = s.pts;
    switch (s.verb) {
      case PathVerb::Move: cairo_move_to(cr, p[0].x, p[0].y); break;
      case PathVerb::Line: cairo_line_to(cr, p[1].x, p[1].y); break;
      case PathVerb::Quad: {
        const glm::vec2 c1 = p[0] + (p[1] - p[0]) * (2.0f / 3.0f), c2 = p[2] + (p[1] - p[2]) * (2.0f / 3.0f);
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p[2].x, p[2].y);
        break;
      }
      case PathVerb::Conic: {
        // Weight 1 gives k = 2/3, the quadratic's factor above; a quarter circle's weight of
        // 0.7071 gives 0.5523, the usual cubic arc constant.
        const float k = 4.0f * s.weight / (3.0f * (1.0f + s.weight));
        const glm::vec2 c1 = p[0] + (p[1] - p[0]) * k, c2 = p[2] + (p[1] - p[2]) * k;
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p[2].x, p[2].y);
        break;
      }
      case PathVerb::Cubic: cairo_curve_to(cr, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y); break;
      case PathVerb::Close: cairo_close_path(cr); break;
    }
  }
}

}  // namespace qor::gfx
