// Blocks that wait on a resource (their WaitingOnResource names its URI)
// are woken when it is done: the wait ends and they are pending done, so
// that their next update looks at the resource again.
#pragma once

#include <string>

#include "engine/ecs/fwd.h"
#include "engine/utils/function_ref.h"

namespace qor::resource {

// Wakes every waiting block whose awaited URI `done` accepts.
void wakeWaitingBlocks(ecs::Registry& registry, utils::FunctionRef<bool(const std::string& awaited)> done);

}  // namespace qor::resource
