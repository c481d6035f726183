// Loading a scene or blocks archive from a URI. With the archival service
// taking jobs (archive_save.h) the load is queued there; otherwise the
// archive is requested as one resource and, once it has arrived, loaded from
// memory (archive_memory_load.h). `onLoaded` runs at most once, never when
// it is empty: inside the call when the resource registry already holds the
// settled archive, else during a later update().
#pragma once

#include <functional>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"
#include "engine/types/uri.h"

namespace qor::scene::archival {

using SceneLoadedCallback = std::function<void(Result<ecs::Entity>)>;
using EntitiesLoadedCallback = std::function<void(Result<std::vector<ecs::Entity>>)>;

// Errors of the resource: "SCENE.ARCHIVE_FETCH_FAILED" with the reason of
// the failed load (resource_failure.h), "SCENE.ARCHIVE_DATA_UNAVAILABLE_FOR_URL" when
// its bytes cannot be had.
void loadScene(core::ServiceRegistry& services, const types::URI& uri, SceneLoadedCallback onLoaded,
               bool applyDocumentSettings);
void loadEntities(core::ServiceRegistry& services, const types::URI& uri, EntitiesLoadedCallback onLoaded);

}  // namespace qor::scene::archival
