// Media services the main module creates: video caches, decoding, audio and
// video encoding, transcoding and thumbnails. Owed by the media decoding and
// export encoding areas. Until those are built the services hold nothing:
// every cache is empty and no codec is attached.
#pragma once

#include "engine/core/service.h"
#include "engine/core/shell.h"

namespace qor::compute {

// Caches of opened video containers and video thumbnails, each keyed by
// text.
class VideoCache : public core::Service<VideoCache>, public shells::Shell {};
class VideoThumbnailCache : public core::Service<VideoThumbnailCache>, public shells::Shell {};

class VideoDemuxingService : public core::Service<VideoDemuxingService>, public shells::Shell {};
class VideoLoadService : public core::Service<VideoLoadService>, public shells::Shell {};

}  // namespace qor::compute

namespace qor::codec {

class CodecService : public core::Service<CodecService>, public shells::Shell {};

}  // namespace qor::codec

namespace qor::encode {

class AudioEncodeService : public core::Service<AudioEncodeService>, public shells::Shell {};
class VideoEncodeService : public core::Service<VideoEncodeService>, public shells::Shell {};

}  // namespace qor::encode

namespace qor::transcode {

class VideoTranscodeService : public core::Service<VideoTranscodeService>, public shells::Shell {};

}  // namespace qor::transcode

namespace qor::media {

class ThumbnailGeneratorService : public core::Service<ThumbnailGeneratorService>, public shells::Shell {};

}  // namespace qor::media
