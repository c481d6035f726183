// The outline of the glyphs a text block draws, as one path.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/path.h"

namespace qor::designblocks {

// The outlines of the glyphs the text block draws, along its path for text
// on a path, in the block's own coordinates (its frame from (0, 0), y down)
// with the winding fill rule; an empty path for text without glyphs. None
// when the block has no text or no frame, without a text service, and when
// a glyph is drawn as a picture (a colour emoji) that has no outline.
std::optional<gfx::Path> getTextOutlinePath(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::designblocks
