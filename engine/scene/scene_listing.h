// The scene listing: every block of the root scene's tree with its type and
// whether a click could select it in the current selection context.
#pragma once

#include <vector>

#include "engine/commands/command.h"
#include "engine/commands/render_to_screen_command.h"
#include "engine/core/core_fwd.h"
#include "engine/entities/entities_fwd.h"
#include "engine/model/commands/element_command_records.h"

namespace qor::commands {

// The blocks of the root scene's tree in depth-first pre-order, the scene
// first, children in their stored order (generated children left out).
// A block is selectable when it is neither hidden nor non-selectable, its
// "editor/select" scope allows it, and its group (its parent when that is a
// group) is the group of the most recently selected block. Empty without a
// root scene.
std::vector<GetAllResultItem> listSceneBlocks(core::ServiceRegistry& services);

// The body of "qor/scene/getAll": answers with listSceneBlocks; with no
// root scene it fails with EDITOR.NO_SCENE_AVAILABLE.
void getAllCommand(core::ServiceRegistry& services, const Arguments& arguments, CallbackFn callback);

}  // namespace qor::commands
