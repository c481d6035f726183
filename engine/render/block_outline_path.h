// The outline of one block in its parent's coordinates, for boolean
// combination: its shape's path, or for text the outlines of its glyphs
// (traced from what it draws where they are not all vector outlines).
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/path.h"

namespace qor::render::PathUtils {

// A block with a shape: the path its live shape block builds for its frame
// (empty while the shape block is gone). A text block: its glyph outlines,
// or, where a glyph has none (colour emoji), the contour traced from what it
// draws (tolerance 0.1, render ratio 1). Any other block, and a block
// without a frame: an empty path. The outline is placed as the block is
// placed in its parent.
gfx::Path blockOutlinePath(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::render::PathUtils
