// Lines that lie outside a text block's frame are hidden when the block
// clips them, except while its text is edited: then they show, unless
// "features/textEditModeTransformHandlesEnabled" is on and the block is
// being moved or resized at the same time.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::designblocks {

// Whether drawing (and the glyph outline) includes the block's hidden lines.
bool textShowsHiddenLines(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::designblocks
