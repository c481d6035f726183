// The command "qor/editor/history/createSnapshot" (edit name, include the
// camera): asks for a snapshot and marks the root scene for it under the
// name. Fails with EDITOR.NO_SCENE_AVAILABLE without a root scene, marking
// nothing.
#pragma once

#include "engine/commands/command.h"
#include "engine/core/core_fwd.h"

namespace qor::editor {

void createHistorySnapshotCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                                  commands::CallbackFn callback);

}  // namespace qor::editor
