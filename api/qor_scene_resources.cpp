// The resources a scene uses: transient resources and their bytes, media
// URIs and relocation (engine/archives/scene_resources.h).
#include "api/qor.h"
#include "api/qor_impl.h"
#include "api/qor_result_flavours.h"
#include "engine/archives/scene_resources.h"

namespace qor {

// Copies each entry into the facade's own struct, so callers do not depend on the engine's type.
// With no transient resources the answer is an empty list, not an error.
QORResult<std::vector<TransientResource>> QOR::findAllTransientResources() {
  std::vector<TransientResource> list;
  for (const auto& entry : scene::archival::findTransientResources(impl_->services)) {
    list.push_back(TransientResource{entry.uri, entry.size});
  }
  return list;
}

QORResult<std::vector<std::string>> QOR::findAllMediaURIs() { return scene::archival::findMediaUris(impl_->services); }

QORResult<void> QOR::relocateResource(const std::string& currentUri, const std::string& relocatedUri) {
  return toFacadeResult(scene::archival::relocateResource(impl_->services, currentUri, relocatedUri));
}

// The bytes go to onChunk rather than into the result, which carries only success or an error.
// chunkSize is passed on as given, zero included.
QORResult<void> QOR::getResourceData(const std::string& uri, std::uint32_t chunkSize,
                                     const std::function<bool(types::Data)>& onChunk) {
  return toFacadeResult(scene::archival::streamResourceData(impl_->services, uri, chunkSize, onChunk));
}

}  // namespace qor
