// The ink of a text block: where its drawn glyphs put paint.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/path.h"

namespace qor::designblocks {

// The union of the ink boxes of the lines the text block draws (the glyphs
// placed along the path for text on a path), in the block's own
// coordinates (its frame from (0, 0), y down). A line of spaces counts with
// its empty box at its first glyph. None when the block has no text or no
// frame, without a text service, or when no drawn line has a glyph.
std::optional<gfx::Rect> getTextInkBounds(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::designblocks
