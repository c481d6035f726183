// Making another history the active one as the host asks for it: the scene
// comes back to that history's current step in a later pass, so the switch
// is taken only where that step comes back under the engine's settings.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::editor {

// Makes `buffer` (a history buffer) the active one (activateHistoryBuffer)
// when the scene can come back to its current snapshot, or it has none;
// otherwise "EDITOR.HISTORY_NOT_ACTIVATED" caused by why not (the refusal
// of a load of the snapshot's document), and the active history, the
// buffers and the scene stay as they were.
Result<void> switchHistory(core::ServiceRegistry& services, ecs::Entity buffer);

}  // namespace qor::editor
