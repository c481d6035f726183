// A fill whose outline a PDF's page does not draw through Cairo: the page
// draws a stand-in, a triangle over the outline's bounds, in a key colour
// of the fill's own (document_colors.h), and the rewrite of the document's
// inks (document_colors_writing.h) writes the outline in its place, mapped
// as the stand-in's corners were mapped into the content stream. An
// underlayer's outline of a page's worth of glyphs took Cairo longer to
// print and compress than all the rest of the page, and the rewrite as
// long again to read back.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"

namespace qor::gfx {

struct HeldFill {
  // Lines and cubic and quadratic curves, by its own fill rule.
  std::shared_ptr<const Path> outline;
  // The outline's bounds.
  Rect bounds;
  // The map from the outline's space to the page's device as the canvas
  // had it: the outline is placed by it where the stand-in's corners lie
  // where it puts them (within a hundredth), and else as they lie.
  Matrix toDevice;
  // How far its points may move where they are written, in the outline's
  // units (0: they go on Cairo's grid, as Cairo would have written them).
  float tolerance = 0.0f;
};

// Whether `path` can be held: finite points, and no conic curves.
bool canHold(const Path& path);

// The held fill of `path` (copied) drawn through `toDevice`, its points
// written within `tolerance` of where they lie (see HeldFill).
HeldFill holdFill(const Path& path, const Matrix& toDevice, float tolerance = 0.0f);

// The stand-in of a fill of `bounds`: the triangle (left, top),
// (left + 2 w, top), (left, top + 2 h) with w and h the bounds' width and
// height (at least 1), which covers the bounds, so that a page draws it
// wherever any of the outline can be seen. Filled by the nonzero rule.
Path standInOf(const Rect& bounds);

// The outline of `fill` as PDF path operators appended to `out`, each on a
// line of its own, ended by its fill operator ("f", or "f*" by the even-odd
// rule), in the space where the stand-in's three corners are `corners` (in
// their order above), written as whole numbers of a grid in a state of
// their own ("q", the space scaled to the grid by "cm", the path, its
// fill, "Q"): Cairo's grid of 1/256 of a unit, where Cairo puts the points
// it draws, or, with a tolerance, the coarsest grid of 1/2^k of a unit (k
// from 0 to 8) whose steps take at most half the tolerance, so that each
// point moves at most a quarter of it along each axis. A number of the
// grid of 1/256 takes two characters fewer than Cairo's thousandths of it,
// and each halving of the grid a bit less of the compressed stream's.
void appendHeldFillOperators(std::string& out, const HeldFill& fill, const std::array<glm::dvec2, 3>& corners);

}  // namespace qor::gfx
