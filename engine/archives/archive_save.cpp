/*
 * Turns a scene or a list of blocks into an archive, either by handing the job to the archival
 * service or through a chain of callbacks. That chain collects the blocks, then the used fonts,
 * then the URIs, and builds once the wait for those URIs is over. The callbacks keep the address
 * of the service registry, which must outlive a save that is still waiting.
 */
#include "engine/archives/archive_save.h"

#include <memory>
#include <utility>

#include "engine/archives/archival_service.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/serialize/scene_document_writing.h"
#include "engine/settings/settings_access.h"

namespace qor::scene::archival {

namespace {

UriSet collectUris(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                   const UsedFontVariants& used) {
  UriSet uris;
  // No rewrite callback is given, so the walk leaves the references as they are. Empty URIs are
  // dropped, since there is nothing to wait for.
  iterateResourcesInGraph(
      services, blocks,
      [&uris](const std::string& uri) {
        if (!uri.empty()) uris.insert(uri);
      },
      {}, used);
  return uris;
}

}  // namespace

bool isArchivalServiceEnabled(core::ServiceRegistry& services) {
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  return services.getService<ArchivalService>() != nullptr && settings.features.fileSystemUsageEnabled;
}

void saveScene(core::ServiceRegistry& services, ecs::Entity scene, ArchiveCallback callback) {
  // Checked ahead of both roads, so a refusal reaches the callback inside this call and nothing is
  // queued or collected.
  if (auto refused = editor::sceneio::checkSceneStringsToSave(services, scene)) return callback(std::move(*refused));
  if (isArchivalServiceEnabled(services)) {
    services.get<ArchivalService>().saveSceneAsync(services, scene, std::move(callback));
    return;
  }
  std::vector<ecs::Entity> blocks = collectSceneBlocks(services, scene);
  UsedFontVariants used = collectUsedFontVariants(services, blocks);
  UriSet uris = collectUris(services, blocks, used);
  auto fonts = collectDefaultFontUris(services);
  // No block reports the default fonts, which come from the settings; they are added here to be
  // waited for and resolved with the rest.
  for (const auto& [key, uri] : fonts) uris.insert(uri);
  core::ServiceRegistry* registry = &services;
  // A separate copy, because `uris` is moved into the callback within the same call, where the
  // order of argument evaluation is not fixed.
  UriSet waited = uris;
  waitForResources(services, std::move(waited),
                   [registry, scene, blocks = std::move(blocks), used = std::move(used), uris = std::move(uris),
                    fonts = std::move(fonts), callback = std::move(callback)]() mutable {
                     resolveUrisAsync(*registry, uris,
                                      [registry, scene, blocks, fonts, used, callback](ResolvedUriMap resolved) {
                                        buildSceneArchive(*registry, scene, blocks, fonts, used, callback,
                                                          std::move(resolved));
                                      });
                   });
}

void saveEntities(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks, ArchiveCallback callback) {
  if (isArchivalServiceEnabled(services)) {
    services.get<ArchivalService>().saveEntitiesAsync(services, blocks, std::move(callback));
    return;
  }
  std::vector<ecs::Entity> collected = collectBlockHierarchies(services, blocks);
  UsedFontVariants used = collectUsedFontVariants(services, collected);
  UriSet uris = collectUris(services, collected, used);
  core::ServiceRegistry* registry = &services;
  UriSet waited = uris;
  // `blocks` is captured by value: the parameter is a reference that may be gone when the callback
  // runs. It holds the requested blocks, `collected` their hierarchies.
  waitForResources(services, std::move(waited),
                   [registry, blocks, collected = std::move(collected), used = std::move(used),
                    uris = std::move(uris), callback = std::move(callback)]() mutable {
                     buildEntitiesArchive(*registry, blocks, std::move(collected), std::move(uris), std::move(used),
                                          std::move(callback));
                   });
}

}  // namespace qor::scene::archival
