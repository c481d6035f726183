// Media services the main module creates that are not built yet: the video
// thumbnail cache, video encoding, transcoding and thumbnails.
// Owed by the media decoding and export encoding areas; until they are
// built the services hold nothing.
#pragma once

#include "engine/core/service.h"
#include "engine/core/shell.h"

namespace qor::compute {

// The cache of video thumbnails, keyed by text.
class VideoThumbnailCache : public core::Service<VideoThumbnailCache>, public shells::Shell {};

}  // namespace qor::compute

namespace qor::encode {


class VideoEncodeService : public core::Service<VideoEncodeService>, public shells::Shell {};

}  // namespace qor::encode

namespace qor::transcode {

class VideoTranscodeService : public core::Service<VideoTranscodeService>, public shells::Shell {};

}  // namespace qor::transcode

namespace qor::media {

class ThumbnailGeneratorService : public core::Service<ThumbnailGeneratorService>, public shells::Shell {};

}  // namespace qor::media
