// The crop and edit-mode actions: "crop.reset" and "crop.fillFrame" on
// every selected block (one undo step when any succeeded), and
// "editmode.exit" and "crop.enter", which switch to the transform and the
// crop edit mode whatever is selected and answer "null".
#pragma once

#include "engine/core/core_fwd.h"

namespace qor::core {
class ActionRegistry;
}

namespace qor::editor {

void registerCropActions(core::ActionRegistry& registry, core::ServiceRegistry& services);

}  // namespace qor::editor
