// The core commands of the main module, the text editing commands and the
// bodies of the core commands that are plain functions.
#pragma once

#include "engine/commands/command.h"
#include "engine/core/core_fwd.h"

namespace qor::commands {
class CommandRegistry;
}  // namespace qor::commands

namespace qor::mainmodule {

// Adds the fourteen core commands to the command registry of `services`, in
// their fixed order, then the text editing commands.
void registerCoreCommands(core::ServiceRegistry& services);

}  // namespace qor::mainmodule

namespace qor::text {

// Adds the eight text editing commands ("qor/text/..."), each taking its
// text editing record and answering nothing.
void registerTextCommands(commands::CommandRegistry& registry);

}  // namespace qor::text

namespace qor::editor {

// "qor/editor/setEditorState": replaces the editor state of the main
// registry as a whole (creating it when absent), raises its update and
// answers nothing.
void setEditorStateCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                           commands::CallbackFn callback);

}  // namespace qor::editor
