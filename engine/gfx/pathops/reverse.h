// A path traced backwards.
#pragma once

#include "engine/gfx/core/path.h"

namespace qor::gfx {

// The path with its contours in reverse order, each traced from its end
// point back to its start: every segment keeps its curve (control points in
// reverse order, conic weights kept) and a closed contour stays closed. A
// lone move stays a lone move. The fill rule is kept.
Path reversedPath(const Path& path);

}  // namespace qor::gfx
