// Named commands answered by a command component and its command system.
#pragma once

#include <memory>

#include "engine/commands/command.h"
#include "engine/reflection/meta_type.h"

namespace qor::commands {

// A command taking one argument, a value of the reflected component type
// `commandType`, and answering with a value of `resultType`. Its body puts
// the value on a new command entity (through the type's reflected set
// function) together with the callback and queues the entity as a batch of
// its own; the component's system answers it in a later pass. When the
// type has no set function, or the function cannot take the value, the
// callback receives that error and nothing is queued.
std::unique_ptr<Command> createComponentBasedCommand(const reflection::MetaType& commandType,
                                                     const reflection::MetaType& resultType);

}  // namespace qor::commands
