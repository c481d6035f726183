// The drawable subset of an SVG document as plain geometry, for the jobs
// that need every shape as a draw of its own (drawing with replaced colours,
// extracting outlines) rather than rendered pixels.
//
// Understood: the root's width, height, viewBox and preserveAspectRatio
// ("none" or any meet alignment, taken as centred); groups; the shapes path,
// rect, circle, ellipse, line, polyline and polygon; transform attributes;
// fill, stroke, stroke-width, fill-rule, opacity, fill-opacity,
// stroke-opacity, stroke-linecap, stroke-linejoin, stroke-miterlimit,
// display and visibility, as attributes or in style attributes (class rules
// are inlined first). Paint servers (url(...)) count as black, so their
// shapes still draw and have outlines. Everything else (text, images, use,
// definitions, clips, masks) is left out. No external resource is read.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"

namespace qor::gfx {

class SvgShapes {
 public:
  struct Shape {
    // In the element's own user space.
    Path path;
    // From that space to document pixels: the element's and its groups'
    // transforms, then the viewBox mapping.
    Matrix matrix;
    // Fill style, antialiased; nothing for "none".
    std::optional<Paint> fill;
    // Stroke style, antialiased; nothing for "none" or a width of 0.
    std::optional<Paint> stroke;
  };

  // An error text for data that is not a well-formed document with an svg
  // root element.
  static std::expected<SvgShapes, std::string> parse(std::span<const std::uint8_t> bytes);

  // In document order.
  const std::vector<Shape>& shapes() const { return shapes_; }

  // Draws every shape under the canvas's matrix: its fill, then its stroke.
  void draw(Canvas& canvas) const;

 private:
  std::vector<Shape> shapes_;
};

}  // namespace qor::gfx
