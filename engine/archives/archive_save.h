// Saving a scene or a list of blocks as an archive. Each call takes one of
// two roads: with the setting "features/fileSystemUsageEnabled" on (and the
// archival service registered) the job is queued on the archival service,
// which advances it a few steps per frame; otherwise the blocks' resources
// are collected, waited for and resolved, and the archive is built at once
// (archive_direct_build.h). The callback receives the archive's bytes or an
// error, once: inside the call when nothing has to be waited for, else
// during a later update().
#pragma once

#include <vector>

#include "engine/archives/archive_direct_build.h"
#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::scene::archival {

void saveScene(core::ServiceRegistry& services, ecs::Entity scene, ArchiveCallback callback);
void saveEntities(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks, ArchiveCallback callback);

// Whether the archival service takes archive jobs.
bool isArchivalServiceEnabled(core::ServiceRegistry& services);

}  // namespace qor::scene::archival
