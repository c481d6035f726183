/*
 * Switches a fill from pending to an error state and marks the resource behind its uri as failed
 * with the matching error.
 */
#include "engine/designblocks/systems/video_decoding_failure.h"

#include "engine/core/service_registry.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/resources/resource_registry.h"

namespace qor::editor {

void failVideoDecoding(core::ServiceRegistry& services, ecs::Registry& registry, ecs::Entity fill,
                       const std::string& uri) {
  using designblocks::ErrorState;
  registry.remove<designblocks::PendingState>(fill);
  // Replaces an error state the fill may already have.
  registry.emplaceOrReplace<ErrorState>(fill, ErrorState{designblocks::BlockErrorType::VIDEO_DECODING_UNSUPPORTED, {}, {}});
  // Without an entry for the uri, only the fill records the failure.
  if (auto* entry = services.get<resource::ResourceRegistry>().findResource(uri)) {
    entry->state = resource::ResourceState::Failed;
    entry->error = resource::ResourceError::VideoDecodingFailed;
  }
}

}  // namespace qor::editor
