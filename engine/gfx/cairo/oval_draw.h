// Ovals in one colour put straight into the pixels of a Cairo image target,
// and the ovals that paths under a matrix stand for.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/cairo/oval_coverage.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/stroke_style.h"

// Cairo's context type (cairo_t).
struct _cairo;

namespace qor::gfx {

// The oval in device pixels that `path` draws under `m` when it is one oval
// and `m` neither rotates nor skews it; with `stroke`, the ring of the
// stroke's width, which also needs the same scale along both axes. Nothing
// where the oval's coverage would not be exact to a tenth of a pixel.
std::optional<OvalShape> deviceOval(const Path& path, const Matrix& m, const StrokeStyle* stroke);

// The premultiplied pixel word Cairo makes of `color` (not premultiplied,
// each channel in [0, 1]).
std::uint32_t cairoPixelWord(const Color4f& color);

// Draws `oval` in `color` over the pixels of the context's target within
// `clip`, as Cairo's own antialiased draw with the over operator would;
// false, with nothing drawn, where the target is not a 32-bit image
// surface of its own (an open group, an offset or a scale).
bool drawOvalOnTarget(_cairo* cr, const OvalShape& oval, const PixelBounds& clip, const Color4f& color);

}  // namespace qor::gfx
