// The sources Cairo draws itself, where it draws them the same way as the
// canvas's shaders: one colour, a linear or radial gradient, or an image
// shader's pixels as a surface pattern.
#pragma once

#include <cairo.h>

#include <functional>
#include <optional>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"

namespace qor::gfx {
class CairoDocumentImages;
class Paint;
class Shader;
}  // namespace qor::gfx

namespace qor::gfx::cairo_draw {

// A Cairo gradient for gradients Cairo draws the same way: linear and
// radial ones whose stops share one alpha (then interpolating premultiplied,
// as Cairo does, equals interpolating unpremultiplied). Null otherwise.
cairo_pattern_t* nativeGradient(const Shader& shader, const Matrix& ctm, float alpha);

// The bounds, in a picture's pixels, of what a draw covers, given the
// matrix from device space to them.
using DrawnInPicture = std::function<Rect(const Matrix& deviceToPicture)>;

// A Cairo surface pattern over an image shader's pixels (premultiplied
// BGRA, Cairo's own format), with the shader's tiling and filter. The
// surface keeps the image alive; on document pages it comes from `images`,
// one for all draws of the picture, and a clamped picture whose drawn area
// stays within it is not padded (Cairo would write a padded copy for each
// draw, larger than the picture where it is turned), and a JPEG file that a
// PDF holds as it is may lie on it in its stored orientation (the pattern
// turns it upright). Null for shaders of
// other kinds and for matrices Cairo cannot use.
cairo_pattern_t* nativeImage(const Shader& shader, const Matrix& ctm, CairoDocumentImages* images,
                             const DrawnInPicture& drawn);

// The paint's colour when it paints one (no shader, or a shader of one
// colour), with its alpha, each channel within 0 to 1 (NaN as 0).
std::optional<Color4f> solidColorOf(const Paint& paint);

}  // namespace qor::gfx::cairo_draw
