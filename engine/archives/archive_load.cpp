/*
 * Starts the load of a scene or blocks archive by one of two routes. When the archival service is
 * enabled, the job and its callback are handed over to it. Otherwise the archive is requested as a
 * single resource, and a handler loads it from memory once it is ready. Both routes report through
 * the same callback, as a value or an error.
 */
#include "engine/archives/archive_load.h"

#include <utility>

#include "engine/archives/archival_service.h"
#include "engine/archives/archive_memory_load.h"
#include "engine/archives/archive_save.h"
#include "engine/core/service_registry.h"
#include "engine/resources/resource_failure.h"
#include "engine/resources/resource_registry.h"

namespace qor::scene::archival {

namespace {

// Runs `load` on the archive's bytes once the resource has settled.
template <typename Loaded>
void whenArchiveArrives(core::ServiceRegistry& services, const types::URI& uri,
                        std::function<void(Result<Loaded>)> onLoaded,
                        std::function<Result<Loaded>(const types::Data&)> load) {
  const std::string text = uri.toString();
  services.get<resource::ResourceRegistry>().requestResource(
      text, resource::ResourceLifetime::Referenced,
      [text, onLoaded = std::move(onLoaded), load = std::move(load)](const resource::Resource& archive) {
        // A failed fetch ends here without touching the bytes; the error carries the URL and the
        // reason the resource gives.
        if (archive.state == resource::ResourceState::Failed) {
          if (onLoaded) {
            onLoaded(makeError(ErrorId::SCENE_ARCHIVE_FETCH_FAILED,
                               {{"url", text}, {"reason", resource::describeLoadFailure(archive)}}));
          }
          return;
        }
        // States other than Failed and Ready are passed over, and nothing is reported for them.
        if (archive.state != resource::ResourceState::Ready) return;
        // An absent provider is made into an error so that it takes the same branch as a failed
        // read; the caller sees the error with the URL, not this one.
        auto bytes = archive.data ? archive.data->getData() : Result<types::Data>(makeError(ErrorId::SCENE_ARCHIVE_INVALID));
        if (!bytes.hasValue()) {
          if (onLoaded) onLoaded(makeError(ErrorId::SCENE_ARCHIVE_DATA_UNAVAILABLE_FOR_URL, {{"url", text}}));
          return;
        }
        // The load runs even when there is no callback, since its effect on the registries is
        // wanted regardless of who listens.
        Result<Loaded> loaded = load(bytes.value());
        if (onLoaded) onLoaded(std::move(loaded));
      },
      false);
}

}  // namespace

void loadScene(core::ServiceRegistry& services, const types::URI& uri, SceneLoadedCallback onLoaded,
               bool applyDocumentSettings) {
  if (isArchivalServiceEnabled(services)) {
    services.get<ArchivalService>().loadSceneAsync(services, uri, std::move(onLoaded), applyDocumentSettings);
    return;
  }
  // The handler may run after this function has returned, so it holds a pointer to the registry
  // and its own copy of the URI text. The service registry has to outlive the pending request.
  core::ServiceRegistry* registry = &services;
  whenArchiveArrives<ecs::Entity>(services, uri, std::move(onLoaded),
                                  [registry, applyDocumentSettings, text = uri.toString()](const types::Data& bytes) {
                                    return detail::loadScene(*registry, bytes, applyDocumentSettings, text);
                                  });
}

void loadEntities(core::ServiceRegistry& services, const types::URI& uri, EntitiesLoadedCallback onLoaded) {
  if (isArchivalServiceEnabled(services)) {
    services.get<ArchivalService>().loadEntitiesAsync(services, uri, std::move(onLoaded));
    return;
  }
  core::ServiceRegistry* registry = &services;
  whenArchiveArrives<std::vector<ecs::Entity>>(services, uri, std::move(onLoaded),
                                               [registry, text = uri.toString()](const types::Data& bytes) {
                                                 return detail::loadEntities(*registry, bytes, text);
                                               });
}

}  // namespace qor::scene::archival
