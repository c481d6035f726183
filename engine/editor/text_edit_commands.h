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

namespace qor::editor {

// Runs every committed composition, selection and caret command against the
// edited block, in the order the edit mode gives them.
void handleTextEditCommands(entities::MainEntitiesService& main, entities::SceneEntitiesService& scene,
                            ecs::Entity block, const std::vector<std::int32_t>& graphemeOffsets);

// Answers every committed GetSelectedText and GetTextCursorPosition command
// for the block `edited` (null when none is selected); the selected text is
// taken from the block's shaped text.
void answerTextQueryCommands(core::ServiceRegistry& services, entities::MainEntitiesService& main,
                             entities::SceneEntitiesService& scene, ecs::Entity edited);

}  // namespace qor::editor
