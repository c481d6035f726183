// The one compiled copy of the storage of each component declared
// "extern template" in the headers below.
#include "engine/commands/command.h"

template class qor::ecs::Storage<qor::commands::CommittedTag>;
template class qor::ecs::Storage<qor::commands::ExecuteFunction>;
template class qor::ecs::Storage<qor::commands::CommandCallback>;
