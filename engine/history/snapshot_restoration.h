// Bringing a recorded snapshot back into the scene: the scene is reloaded
// from the snapshot's document, then the editor state that the document
// does not carry is put back (the camera unless the step includes it, block
// playback times, the visible page in single-page mode, the zoom fitting and
// camera clamping requests and the edit mode).
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/result/result.h"

namespace qor::editor {

// `previous` is the snapshot that was current before the step (none for a
// re-application). Fails when the document does not load; the scene is then
// as the loader left it and nothing is put back.
Result<void> applySnapshot(core::ServiceRegistry& services, const HistorySnapshot& snapshot,
                           const std::optional<HistorySnapshot>& previous, bool includeCameraState);

// Nothing when applySnapshot would bring the snapshot back under the
// engine's settings now, else why not: the refusal of a load of its
// document (or the failure to write a deferred one). Changes nothing.
std::optional<Error> checkSnapshotRestores(core::ServiceRegistry& services, const HistorySnapshot& snapshot);

}  // namespace qor::editor
