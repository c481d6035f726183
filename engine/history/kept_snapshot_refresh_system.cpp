/*
 * Calls refreshKeptSnapshot on each update and holds no state of its own.
 */
#include "engine/history/kept_snapshot_refresh_system.h"

#include "engine/history/deferred_snapshots.h"

namespace qor::editor {

void KeptSnapshotRefreshSystem::update(core::ServiceRegistry& services) const { refreshKeptSnapshot(services); }

}  // namespace qor::editor
