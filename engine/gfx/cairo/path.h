// Paths handed to Cairo.
#pragma once

#include "engine/gfx/core/path.h"

// Cairo's context type (cairo_t).
struct _cairo;

namespace qor::gfx {

// Replaces the context's current path with `path` in the current user
// space. Quadratics become exact cubics; conics become the cubic that
// matches their ends, tangents and midpoint distance, which for circular
// arcs up to a quarter turn stays within 0.03 % of the radius.
void emitCairoPath(_cairo* cr, const Path& path);

}  // namespace qor::gfx
