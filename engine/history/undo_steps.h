// Undo steps of the active history buffer, as the host and the built-in
// actions ask for them: adding and removing a step, whether a step back or
// forward is available, and queuing one.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/result/result.h"
#include "engine/utils/function_ref.h"

namespace qor::editor {

// Marks the root scene for a snapshot and asks for one; it is stored in a
// later pass. Fails with EDITOR.NO_SCENE_AVAILABLE when there is no scene,
// marking and queuing nothing.
Result<void> addUndoStep(core::ServiceRegistry& services);

// Drops the current snapshot of the active buffer and steps its index back;
// the scene keeps its state. Fails with EDITOR.NO_UNDO_STEP_AVAILABLE when
// the index is below 1.
Result<void> removeUndoStep(core::ServiceRegistry& services);

// Whether the active buffer has a step back (index above 0) or forward (a
// snapshot after the current one).
bool canUndo(core::ServiceRegistry& services);
bool canRedo(core::ServiceRegistry& services);

// Queue an undo or redo command when the step is available now; the
// command checks again when it runs. Otherwise nothing is queued.
void requestUndo(core::ServiceRegistry& services);
void requestRedo(core::ServiceRegistry& services);

// The host's undo and redo: the step is taken now and answers how it went.
// When a step is available, its command is queued and `runUpdate` (an update
// of the engine) runs until the command is answered, so that the steps the
// edits before it asked for are stored first; the answer is the step's,
// "EDITOR.HISTORY_STEP_NOT_RESTORED" for one that could not be restored
// (dropped from the buffer, the scene as it was). Nothing to undo or redo
// answers success at once. Asked for inside a pass over the systems, the
// step is queued as requestUndo and requestRedo queue it.
Result<void> undoNow(core::ServiceRegistry& services, utils::FunctionRef<void()> runUpdate);
Result<void> redoNow(core::ServiceRegistry& services, utils::FunctionRef<void()> runUpdate);

}  // namespace qor::editor
