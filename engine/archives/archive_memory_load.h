// Loading a scene or blocks archive whose bytes are complete in memory:
// every resource entry becomes a buffer of the buffer registry, the main
// document is loaded and its references are pointed at the buffers.
//
// Before anything is registered the archive's records are checked (entries
// that overlap each other or the central directory, the limits of
// archive_limits.h); every entry is counted and its CRC-32 checked while it
// is read. A failed load destroys the buffers it made and leaves the
// current scene alone unless the document itself was already loaded.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::scene::archival::detail {

// "SCENE.ARCHIVE_INVALID" for bytes that are no readable, consistent ZIP
// archive (also for an entry that fails its size or CRC-32 check), with why
// and the archive's `uri` as its context; "UTILS.SETTING_LIMIT_EXCEEDED"
// beyond the limits, naming the "archival/max..." setting, with the `uri`
// as its context;
// "SCENE.ARCHIVE_LOAD_AS_BLOCKS_NOT_SCENE" when it holds "blocks.blocks",
// the document loader's errors ("Received empty scene content." without
// "scene.scene"), "SCENE.ARCHIVE_CORRUPTED_EMPTY_RESOURCE".
Result<ecs::Entity> loadScene(core::ServiceRegistry& services, const types::Data& archive, bool applyDocumentSettings,
                              std::string_view uri = {});

// The same for a blocks archive ("SCENE.ARCHIVE_LOAD_AS_SCENE_NOT_BLOCKS"
// when it holds "scene.scene"); empty entries become empty buffers.
Result<std::vector<ecs::Entity>> loadEntities(core::ServiceRegistry& services, const types::Data& archive,
                                              std::string_view uri = {});

}  // namespace qor::scene::archival::detail
