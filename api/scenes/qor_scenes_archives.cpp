// Loading scenes and blocks from archives by URL.
#include "api/qor.h"
#include "api/scenes/qor_documents.h"
#include "api/base/qor_impl.h"
#include "engine/archives/archive_load.h"

namespace qor {

void QORScenesApi::loadSceneFromArchiveURL(const std::string& url,
                                           std::function<void(QORResult<unsigned int>)> callback,
                                           bool applyDocumentSettings, bool waitForResources) {
  // The callback is only lent to uriOrAnswer, so this has to come before it is moved into the
  // lambda below. On a bad URL it has already been answered, and the return must not call it
  // again.
  auto uri = documents::uriOrAnswer(url, callback);
  if (!uri) return;
  // The lambda may outlive this call, so it captures a pointer to the registry and not a local
  // reference. The registry has to exist until the load has answered.
  core::ServiceRegistry* services = &servicesOf(facade());
  scene::archival::loadScene(
      *services, *uri,
      [services, callback = std::move(callback), waitForResources](Result<ecs::Entity> loaded) {
        documents::reportLoadedScene(*services, std::move(loaded), callback, waitForResources);
      },
      applyDocumentSettings);
}

void QORScenesApi::loadBlocksFromArchiveURL(const std::string& url,
                                            std::function<void(QORResult<std::vector<Block>>)> callback) {
  auto uri = documents::uriOrAnswer(url, callback);
  if (!uri) return;
  // Reporting blocks needs no services and runs no systems update, so this lambda carries only the
  // callback.
  scene::archival::loadEntities(servicesOf(facade()), *uri,
                                [callback = std::move(callback)](Result<std::vector<ecs::Entity>> loaded) {
                                  documents::reportLoadedBlocks(std::move(loaded), callback);
                                });
}

}  // namespace qor
