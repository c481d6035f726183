// Conversions between a block outline's path and the vector edit mode's
// path data.
#pragma once

#include <string>

#include "engine/model/editor/vector_edit_components.h"

namespace qor::gfx {
class Path;
}

namespace qor::editor {

// The path's contours as nodes: an oval as four smooth nodes, lines and
// cubics as they are, quadratics raised to cubics exactly, conics through
// quadratics within 0.25. A closing point that repeats the start is merged
// into the first node.
VectorEditPathData vectorPathDataFromPath(const gfx::Path& path, float width, float height);

// Fills `path` (reset first) from the data and returns its path text.
std::string vectorPathDataToPath(const VectorEditPathData& data, gfx::Path& path);

// The data of a path text; text that does not parse gives no contours.
VectorEditPathData vectorPathDataFromPathText(const std::string& text, float width, float height);

}  // namespace qor::editor
