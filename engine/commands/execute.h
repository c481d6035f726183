// Running a registered command by name.
#pragma once

#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "engine/core/core_fwd.h"
#include "engine/result/result.h"

namespace qor {

// Checks the name and the arguments against the registered command and
// queues a command entity carrying an ExecuteCommand as a batch of its own;
// the body runs in a later pass (of the next update, or of the running one
// when called during a pass). On success the callback is called exactly
// once with the outcome, checked against the declared return type. A
// failure (EDITOR.COMMAND_NOT_REGISTERED, EDITOR.COMMAND_WRONG_ARG_COUNT,
// EDITOR.COMMAND_ARG_TYPE_MISMATCH) is returned here; then nothing is queued
// and the callback is never called.
Result<void> execute(core::ServiceRegistry& services, const std::string_view& name,
                     const commands::Arguments& arguments, const commands::CallbackFn& callback);

// The argument check of execute: count, then each type from index 0 (the
// first mismatch is reported). An argument fits when its type is exactly
// the declared one (an empty value counts as void), or when the declared
// type's first registered base is IDependentTypeArgument.
Result<void> validateArguments(const std::string& name, const commands::Command& command,
                               const commands::Arguments& arguments);

}  // namespace qor
