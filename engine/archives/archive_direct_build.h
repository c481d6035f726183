// The direct road of an archive save: with the saved blocks' resources
// loaded and their URIs resolved, every archivable reference is pointed at
// its entry ("{{scene_root}}/" followed by the entry name), the document is
// serialised, every reference is put back as it was, and the ZIP archive of
// the document and the resources' bytes is written in memory.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/archives/archive_resources.h"
#include "engine/archives/archive_uri_resolution.h"
#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::scene::archival {

using ArchiveCallback = std::function<void(Result<types::Data>)>;

// The archive of a scene: "scene.scene", the resources of `blocks` and the
// fonts of the default font settings (`fontSettingUris`: key path -> URI),
// which the document names by their bare entry names. Calls `callback` once.
void buildSceneArchive(core::ServiceRegistry& services, ecs::Entity scene, std::vector<ecs::Entity> blocks,
                       std::unordered_map<std::string, std::string> fontSettingUris, UsedFontVariants usedFontVariants,
                       ArchiveCallback callback, ResolvedUriMap resolved);

// The archive of blocks: resolves `uris` first, then writes "blocks.blocks"
// (the document of `blocks`) and the resources of `collected`.
void buildEntitiesArchive(core::ServiceRegistry& services, std::vector<ecs::Entity> blocks,
                          std::vector<ecs::Entity> collected, UriSet uris, UsedFontVariants usedFontVariants,
                          ArchiveCallback callback);

}  // namespace qor::scene::archival
