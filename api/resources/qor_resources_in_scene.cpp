// The resources a scene uses: transient resources and their bytes, media
// URIs and relocation (engine/archives/scene_resources.h).
#include "api/qor.h"
#include "api/base/qor_impl.h"
#include "api/base/qor_result_flavours.h"
#include "api/base/qor_helpers.h"
#include "engine/archives/forced_resource_loading.h"
#include "engine/archives/scene_resources.h"
#include "engine/entities/entities_service.h"

namespace qor {

QORResult<std::vector<TransientResource>> QORResourcesApi::findAllTransientResources() {
  std::vector<TransientResource> list;
  // Only the URI and size of each entry are passed on. The bytes are not read here; a host that
  // wants them asks getResourceData for each URI.
  for (const auto& entry : scene::archival::findTransientResources(servicesOf(facade()))) {
    list.push_back(TransientResource{entry.uri, entry.size});
  }
  return list;
}

QORResult<std::vector<std::string>> QORResourcesApi::findAllMediaURIs() {
  return scene::archival::findMediaUris(servicesOf(facade()));
}

QORResult<void> QORResourcesApi::relocateResource(const std::string& currentUri, const std::string& relocatedUri) {
  return toFacadeResult(scene::archival::relocateResource(servicesOf(facade()), currentUri, relocatedUri));
}

QORResult<void> QORResourcesApi::getResourceData(const std::string& uri, std::uint32_t chunkSize,
                                                 const std::function<bool(types::Data)>& onChunk) {
  return toFacadeResult(scene::archival::streamResourceData(servicesOf(facade()), uri, chunkSize, onChunk));
}

// Checks the whole list before any load starts, so one invalid block means that nothing is loaded
// for the others either. An empty list passes the loop and still reaches the engine call.
void QORResourcesApi::forceLoadResources(const std::vector<Block>& blocks,
                                         std::function<void(QORResult<void>)> callback) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  for (const Block block : blocks) {
    // The first invalid block ends the call with its error. The callback is still intact here,
    // because it is moved into the completion only after the loop.
    if (auto error = isInvalid(entities, block)) return callback(std::move(*error));
  }
  // The completion owns the callback, so it does not depend on this call's parameters still
  // existing when the result arrives.
  scene::archival::forceLoadResources(
      servicesOf(facade()), toEntities(blocks),
      [callback = std::move(callback)](Result<void> result) { callback(toFacadeResult(result)); });
}

}  // namespace qor
