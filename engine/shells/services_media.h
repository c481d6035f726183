// The media service the main module creates that is not built yet: the
// video thumbnail cache. Owed by the media decoding area; until it is
// built the service holds nothing.
#pragma once

#include "engine/core/service.h"
#include "engine/core/shell.h"

namespace qor::compute {

// The cache of video thumbnails, keyed by text.
class VideoThumbnailCache : public core::Service<VideoThumbnailCache>, public shells::Shell {};

}  // namespace qor::compute
