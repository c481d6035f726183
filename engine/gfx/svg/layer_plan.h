// The layers a document's translucent elements are drawn in, each only as
// large as what it draws. The renderer draws an element that has an
// opacity into a transparent surface of the whole document's size and
// composites all of it, so that a document of many such elements costs as
// many full-size surfaces; the plan takes the opacity out of each such
// element that it can, and the drawing (dom.h) composites the element,
// drawn into a surface of its own ink's bounds, at that opacity.
#pragma once

#include <string>
#include <vector>

namespace qor::gfx {

// One step of the drawing, in document order: the element (or run of
// elements, wrapped in a group of its own) of the id, composited at
// `opacity` when below 1, drawn directly otherwise. `plain` when it is made
// of shapes and groups alone, painted in colours and gradients (no filter,
// mask, clip, marker, pattern, picture, text or <use>): what the renderer
// draws of it is paths and gradients only, which its drawing may keep.
struct SvgLayerStep {
  std::string id;
  double opacity = 1.0;
  bool plain = false;
};


}  // namespace qor::gfx
