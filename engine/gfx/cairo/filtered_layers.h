// The pixels of a layer that went through its image filter, as Cairo
// surfaces and patterns: a filter's result as a surface, and the filtered
// layer of a document page (PDF, SVG), whose recorded drawing is rasterised
// for the filter first (filters work on pixels; a page has none of its
// own).
#pragma once

#include <cairo.h>

#include "engine/gfx/cairo/device_extents.h"
#include "engine/gfx/core/matrix.h"

namespace qor::gfx {
class ImageFilter;
struct FilterResult;
}  // namespace qor::gfx

namespace qor::gfx::cairo_draw {

// Pixels per page unit at which a filtered layer of a document page is
// rasterised.
inline constexpr double kDocumentFilterScale = 2.0;

// An image surface over a filter's result, placed at its origin in device
// pixels; the surface owns the pixels (user data frees them with it).
cairo_surface_t* surfaceOwning(FilterResult&& filtered);

// A filtered layer of a document page: the layer's recorded drawing
// rasterised over the clip at kDocumentFilterScale, run through the
// filter, and returned as an image pattern in device units; null when
// nothing remains.
cairo_pattern_t* filterDocumentLayer(cairo_pattern_t* layer, const IRect& clip, const ImageFilter& filter,
                                     const Matrix& ctm);

}  // namespace qor::gfx::cairo_draw
