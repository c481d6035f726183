// Finishing a document surface of Cairo: the moment its PDF or SVG is
// written, the fonts subset and embedded.
#pragma once

#include <cairo.h>

namespace qor::gfx {

// cairo_surface_finish. Cairo 1.16 keeps, and never frees, the font dicts'
// index (24 bytes a dict) of every CID-keyed CFF font it embeds in a PDF,
// such as the CJK fallback font: under LeakSanitizer what Cairo allocates
// while it finishes the surface is therefore not reported, so that the leak
// check of a host passes. What the engine allocates is checked as ever.
void finishCairoDocument(cairo_surface_t* surface);

}  // namespace qor::gfx
