// Turns rendered pixels into a vector outline: pixels are classed as drawn
// or empty, the boundaries of both classes are walked on 2 x 2 pixel cells
// (marching squares, vertices on pixel corners), the staircases become
// lines and quadratic curves within a tolerance, and the outlines of drawn
// regions are cut by the empty regions they enclose.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "engine/gfx/core/path.h"
#include "engine/gfx/core/pixmap.h"

namespace qor::gfx {

// One vertex of a traced contour and the direction of the step to the next
// (0 none, 1 east, 2 north-east, 3 north, 4 north-west, 5 west, 6
// south-west, 7 south, 8 south-east; y grows downwards).
struct ContourSample {
  float x = 0;
  float y = 0;
  std::uint8_t direction = 0;
};

// The outline of the drawn pixels of `pixmap` (premultiplied BGRA with a
// one-pixel margin ring), in content pixels (surface pixels minus 1).
// `tolerance` is a squared distance in pixels. An error text when the cell
// grids cannot be allocated.
std::expected<Path, std::string> traceRasterContour(const Pixmap& pixmap, float tolerance);

// Appends to `path` lines and quadratic curves that follow the samples from
// `start` forward (cyclically) to `end`, splitting where neither a line nor
// a quadratic stays within the tolerances (squared distances).
void fitSampleRange(std::span<const ContourSample> samples, int start, int end, Path& path, float lineTolerance,
                    float quadTolerance);

}  // namespace qor::gfx
