// The handlers of the text edit commands: input-method composition, select
// all, selection and caret placement, and the two queries that every pass
// answers (the selected text and the caret range). Positions are grapheme
// boundary indices into `graphemeOffsets`, the block's boundary table taken
// when the editing pass began.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"

namespace qor::core {
class ServiceRegistry;
}
namespace qor::assets {
class AssetRegistry;
}

namespace qor::editor {

// Runs every committed composition, selection and caret command against the
// edited block, in the order the edit mode gives them; the block's editing
// style follows the selection and caret (`assets` null: no typeface
// lookups).
void handleTextEditCommands(entities::MainEntitiesService& main, entities::SceneEntitiesService& scene,
                            assets::AssetRegistry* assets, ecs::Entity block,
                            const std::vector<std::int32_t>& graphemeOffsets);

// Fails every committed composition, selection and caret command with
// "BLOCK.TEXT_NO_BLOCK_BEING_EDITED": no block is being edited to run them.
void failTextEditCommandsWithoutBlock(entities::MainEntitiesService& main);

// Answers every committed GetSelectedText and GetTextCursorPosition command
// for the block `edited` (null when none is selected); the selected text is
// taken from the block's shaped text.
void answerTextQueryCommands(core::ServiceRegistry& services, entities::MainEntitiesService& main,
                             entities::SceneEntitiesService& scene, ecs::Entity edited);

}  // namespace qor::editor
