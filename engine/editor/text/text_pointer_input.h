// The pointer on the edited text block: a press places the caret, a drag
// or a shift press extends the selection, two, three and four presses
// select the word, the caret's line and the whole text, a click outside the
// block ends the edit, and the cursor shows the text beam over the block.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::text {
class ShapedTextBlock;
}
namespace qor::settings {
struct QORSettings;
}

namespace qor::editor {

// One pass of the pointer step for the edited block; runs only when the
// input changed and the pointer is over no handle. Returns false when a
// click outside the block ended the edit.
bool handleTextPointerInput(core::ServiceRegistry& services, ecs::Entity block, const text::ShapedTextBlock& shaped,
                            const std::vector<std::int32_t>& graphemeOffsets, const settings::QORSettings& settings);

}  // namespace qor::editor
