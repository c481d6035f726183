// Steps shared by the scenes built around one image or video.
#pragma once

#include <map>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::scene {

// Offers the medium to the engine's upload source `sourceId` (a local asset
// source), so that it is listed with the user's own media: an asset with the
// URI as id and `meta`. An engine without such a source skips this.
void offerToUploadSource(core::ServiceRegistry& services, const std::string& sourceId, const std::string& uri,
                         const std::map<std::string, std::string>& meta);

// Queues the command that frames `page` with the camera at the next update.
void queueZoomToPage(core::ServiceRegistry& services, ecs::Entity page);

}  // namespace qor::scene
