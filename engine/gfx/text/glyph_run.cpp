/*
 * Builds a glyph run's outline and tells whether it would draw anything. Both methods prefer the
 * run's ready outlines and otherwise look up each glyph's outline.
 */
#include "engine/gfx/text/glyph_run.h"

#include "engine/gfx/core/path.h"
#include "engine/gfx/core/path_iter.h"

namespace qor::gfx {

namespace {

// Appends `glyph` moved by `origin` to `path`.
void appendMoved(Path& path, const Path& glyph, glm::vec2 origin) {
  // In a segment p[0] is where the pen already stands, so only Move uses it. A conic's weight is
  // unchanged by a move.
  PathIter it(glyph);
  PathSegment s;
  while (it.next(s)) {
    const auto& p = s.pts;
    switch (s.verb) {
      case PathVerb::Move: path.moveTo(p[0] + origin); break;
      case PathVerb::Line: path.lineTo(p[1] + origin); break;
      case PathVerb::Quad: path.quadTo(p[1] + origin, p[2] + origin); break;
      case PathVerb::Conic: path.conicTo(p[1] + origin, p[2] + origin, s.weight); break;
      case PathVerb::Cubic: path.cubicTo(p[1] + origin, p[2] + origin, p[3] + origin); break;
      case PathVerb::Close: path.close(); break;
    }
  }
}

}  // namespace

Path GlyphRun::outlinePath() const {
  if (outlines != nullptr) return *outlines;
  Path path;
  path.setFillRule(FillRule::Winding);
  if (glyphOutlines == nullptr) return path;
  // Stops at the shorter list, so a glyph without a position is left out.
  for (std::size_t i = 0; i < glyphs.size() && i < positions.size(); ++i) {
    appendMoved(path, glyphOutlines->outline(glyphs[i]), positions[i]);
  }
  return path;
}

// Returns at the first glyph with an outline, without building the joined path.
bool GlyphRun::hasInk() const {
  if (outlines != nullptr) return !outlines->isEmpty();
  if (glyphOutlines == nullptr) return false;
  for (std::size_t i = 0; i < glyphs.size() && i < positions.size(); ++i) {
    if (!glyphOutlines->outline(glyphs[i]).isEmpty()) return true;
  }
  return false;
}

}  // namespace qor::gfx
