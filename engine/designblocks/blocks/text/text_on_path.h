// Text blocks whose text runs along a path: the measured path and the
// glyph outline that layout keeps on the block, and the layout step that
// rebuilds them.
#pragma once

#include "engine/designblocks/blocks/text/text_on_path_components.h"
#include "engine/ecs/entity.h"

namespace qor::core {
class ServiceRegistry;
}

namespace qor::designblocks {

struct Text;

// The offset and alignment fractions of the block's text on its path:
// horizontal Right 1, Center 0.5, else 0; vertical Bottom 1, Center 0.5,
// else (Top and values no document should hold) 0.
text::TextOnPathAlignment textOnPathAlignmentOf(const Text& props);

// The post-layout step of a text block: without a baseline path (or with
// one that cannot be measured) the block loses TextOnPathContours and
// TextBaselineAscenderY. Otherwise an offset beyond [-1, 1] is clamped, an
// automatic side becomes absolute at its frame size, and the path is fitted
// to the frame and measured, with the outline of the glyphs placed on it.
// `fontScale` is the scale the block's text is laid out with.
void updateTextOnPath(core::ServiceRegistry& services, ecs::Entity block, float fontScale);

}  // namespace qor::designblocks
