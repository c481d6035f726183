// The outline of a text block's glyphs as one path, for cut-outs and
// contours: the text as it is laid out and drawn in the block's frame.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/path.h"

namespace qor::designblocks {

// The union of the block's glyph outlines in its frame's space (origin at
// the frame's top-left corner, y down), over the lines drawing shows
// (text_hidden_lines.h). Nothing for a block without Text, resolved text or
// a frame, for text on a path, and when a glyph has no vector outline (a
// bitmap emoji); the empty path for text without glyphs.
std::optional<gfx::Path> getTextOutlinePath(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::designblocks
