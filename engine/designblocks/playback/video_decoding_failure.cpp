/*
 * Turns a video that cannot be played into a lasting failure, recorded with the same reason text
 * on the fill that shows it and on the video's resource entry.
 */
#include "engine/designblocks/playback/video_decoding_failure.h"

#include "engine/core/service_registry.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/resources/resource_registry.h"
#include "engine/utils/string_utils.h"

namespace qor::editor {

void failVideoDecoding(core::ServiceRegistry& services, ecs::Registry& registry, ecs::Entity fill,
                       const std::string& uri, const Error& error) {
  using designblocks::ErrorState;
  // The entry may be missing. The failure then counts as one of decoding, and only the fill is
  // marked.
  auto* entry = services.get<resource::ResourceRegistry>().findResource(uri);
  // A video read by ranges whose bytes stopped arriving failed to fetch.
  const bool fetch = entry != nullptr && entry->data && entry->data->hasFailed();
  // The fill has nothing left to wait for: the error takes the place of the pending state.
  registry.remove<designblocks::PendingState>(fill);
  const std::string reason = fetch ? entry->data->failure() : decodingFailureReason(error);
  registry.emplaceOrReplace<ErrorState>(
      fill, ErrorState{fetch ? designblocks::BlockErrorType::FILE_FETCH_FAILED
                             : designblocks::BlockErrorType::VIDEO_DECODING_UNSUPPORTED,
                       uri, {}, reason});
  if (entry != nullptr) {
    entry->state = resource::ResourceState::Failed;
    entry->error = fetch ? resource::ResourceError::FetchFailed : resource::ResourceError::VideoDecodingFailed;
    entry->failure = reason;
  }
}

std::string decodingFailureReason(const Error& error) {
  // An error without entries gives an empty reason, since there is no first entry to read.
  return error.entries().empty() ? std::string() : utils::withoutFinalPeriod(error.entries()[0].info.message);
}

}  // namespace qor::editor
