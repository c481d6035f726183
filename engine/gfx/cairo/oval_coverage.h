// Antialiased coverage of axis-aligned ovals and of the rings that stroke
// them, computed per pixel from the distance to the outline.
//
// A general scan converter samples every pixel row of a curved shape many
// times and walks the flattened outline's many short edges; an oval needs
// none of that. Pixels well inside take the colour whole, and each edge
// pixel gets the exact area that a straight edge at its distance and slope
// would cover. The distance is the first-order estimate from the oval's
// implicit function, which is exact for circles and drifts on flat ovals
// far from the outline, so `ovalCoverageFits` admits only the ovals whose
// edges it places within a tenth of a pixel, the tolerance that curve
// flattening allows elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/gfx/core/pixel_bounds.h"

namespace qor::gfx {

// An oval in device pixels: its centre and radii along x and y. A positive
// `halfWidth` makes it the ring of that half width on each side of the
// outline (a stroke), zero the filled oval.
struct OvalShape {
  float cx = 0.0f;
  float cy = 0.0f;
  float rx = 0.0f;
  float ry = 0.0f;
  float halfWidth = 0.0f;
};

// Whether the coverage of `oval` stays within a tenth of a pixel of its
// outline: false for radii under a pixel or over 360 pixels, for
// coordinates beyond a million pixels, and for rings too wide for how flat
// their oval is.
bool ovalCoverageFits(const OvalShape& oval);

// Draws `oval` in `color` over premultiplied 32-bit pixels (0xAARRGGBB
// words in `rows`, `rowBytes` apart), within `bounds`. `color` is the
// premultiplied word; pixels take it over themselves by their coverage.
void drawOvalOver(const OvalShape& oval, const PixelBounds& bounds, std::uint8_t* rows, std::size_t rowBytes,
                  std::uint32_t color);

// Writes the coverage of `oval` (0 to 255) into 8-bit mask bytes whose
// first row and column are device pixel (`bounds.left`, `bounds.top`); bytes
// of pixels it does not touch are left as they are.
void writeOvalCoverage(const OvalShape& oval, const PixelBounds& bounds, std::uint8_t* mask, std::size_t rowBytes);

}  // namespace qor::gfx
