// The engine operation behind the facade's video export: the block must be
// a page of a scene; the export itself is the video encode service's.
#pragma once

#include <string_view>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/export/video_encode_service.h"

namespace qor::exports {

// mimeText: exactly "video/mp4"; anything else is refused by the service.
// Errors before the service: "BLOCK.UNKNOWN", "BLOCK.NOT_ATTACHED_TO_SCENE",
// "ENCODE.BLOCK_MUST_BE_PAGE".
void exportVideo(core::ServiceRegistry& services, ecs::Entity block, std::string_view mimeText,
                 encode::VideoEncodeOptions options, encode::VideoProgress progress, encode::VideoDone done);

}  // namespace qor::exports
