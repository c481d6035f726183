// The contours of a path appended to another, each point mapped: glyph
// outlines sized to their run and placed on their line.
#pragma once

#include <glm/vec2.hpp>

#include "engine/gfx/core/path.h"
#include "engine/gfx/core/path_iter.h"

namespace qor::text {

// Appends the contours of `glyph` to `out`, each point mapped by `map`.
template <typename Map>
void appendMappedContours(gfx::Path& out, const gfx::Path& glyph, const Map& map) {
  gfx::PathIter it(glyph);
  gfx::PathSegment s;
  while (it.next(s)) {
    const auto& p = s.pts;
    switch (s.verb) {
      case gfx::PathVerb::Move: out.moveTo(map(p[0])); break;
      case gfx::PathVerb::Line: out.lineTo(map(p[1])); break;
      case gfx::PathVerb::Quad: out.quadTo(map(p[1]), map(p[2])); break;
      case gfx::PathVerb::Conic: out.conicTo(map(p[1]), map(p[2]), s.weight); break;
      case gfx::PathVerb::Cubic: out.cubicTo(map(p[1]), map(p[2]), map(p[3])); break;
      case gfx::PathVerb::Close: out.close(); break;
    }
  }
}

// A point of a glyph's outline in its font's units as glyphOutline places
// it at the size of `scale` (harfbuzz::glyphScaleOf).
inline glm::vec2 sizedGlyphPoint(glm::vec2 p, float scale) { return {0.0f + p.x * scale, 0.0f + p.y * scale}; }

}  // namespace qor::text
