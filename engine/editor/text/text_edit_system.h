// The text edit mode: while the editor's edit mode is "qor/editMode/text",
// the selected text block is edited. The system starts an edit on the block
// (TextIsBeingEditedTag and a TextEditingState, caret at the end of the
// text), turns a caret recorded as a byte offset back into a grapheme index
// once the text is shaped again, runs the keyboard step and the text
// commands (composition, selection, caret) and ends the edit when the mode changes or the block no
// longer qualifies. In every mode it answers the selected-text and caret
// queries.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system.h"

namespace qor::core {
class ServiceRegistry;
}

namespace qor::text {
class ShapedTextBlock;
}
namespace qor::assets {
class AssetRegistry;
}

namespace qor::editor {

class TextEditSystem final : public entities::System<TextEditSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

// The block the text edit mode works on: the first entity that iteration
// over the SelectedTag storage yields; null when nothing is selected.
ecs::Entity textEditedBlock(const ecs::Registry& scene);

// The shaped text of a text block as drawn in its frame (at the fitted size
// of an automatic font size); none when the block has no frame yet or the
// engine has no text service.
std::shared_ptr<const text::ShapedTextBlock> textEditShapedText(core::ServiceRegistry& services, ecs::Entity block);

// Moves the caret of the block's TextEditingState to the grapheme index.
// Extending grows the selection from its anchor; otherwise a selection
// collapses to its edge in the direction of the move (to exactly `index`
// with `placeExactly`) and is cleared to {0, 0}. The caret is clamped into
// the boundary table and recorded as a byte offset (`byteOffset` when given,
// clamped to the text) for the next pass. A moved caret brings the editing
// style up to date.
void moveTextCursor(entities::SceneEntitiesService& scene, assets::AssetRegistry& assets, std::int32_t index,
                    ecs::Entity block, bool extendSelection,
                    bool placeExactly, const std::vector<std::int32_t>& graphemeOffsets,
                    std::optional<std::int32_t> byteOffset = std::nullopt);

}  // namespace qor::editor
