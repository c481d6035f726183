// Media services the main module creates that are not built yet: the video
// thumbnail cache and thumbnails.
// Owed by the media decoding and export encoding areas; until they are
// built the services hold nothing.
#pragma once

#include "engine/core/service.h"
#include "engine/core/shell.h"

namespace qor::compute {

// The cache of video thumbnails, keyed by text.
class VideoThumbnailCache : public core::Service<VideoThumbnailCache>, public shells::Shell {};

}  // namespace qor::compute

namespace qor::media {

class ThumbnailGeneratorService : public core::Service<ThumbnailGeneratorService>, public shells::Shell {};

}  // namespace qor::media
