// Media services the main module creates: shaders, decoded media caches,
// decoding, encoding, transcoding and thumbnails. Owed by the rendering, media
// decoding and export encoding areas. Until those are built the services hold
// nothing: every cache is empty and no codec is attached.
#pragma once

#include "engine/core/service.h"

namespace qor::compute {

class ShaderLibrary : public core::Service<ShaderLibrary> {};

// Caches of decoded images, opened video containers, video thumbnails and
// typefaces, each keyed by text.
class ImageCache : public core::Service<ImageCache> {};
class VideoCache : public core::Service<VideoCache> {};
class VideoThumbnailCache : public core::Service<VideoThumbnailCache> {};
class SkTypefaceCache : public core::Service<SkTypefaceCache> {};

class VideoDemuxingService : public core::Service<VideoDemuxingService> {};
class VideoLoadService : public core::Service<VideoLoadService> {};

}  // namespace qor::compute

namespace qor::codec {

class CodecService : public core::Service<CodecService> {};

}  // namespace qor::codec

namespace qor::encode {

class AudioEncodeService : public core::Service<AudioEncodeService> {};
class ImageEncodeService : public core::Service<ImageEncodeService> {};
class VideoEncodeService : public core::Service<VideoEncodeService> {};

}  // namespace qor::encode

namespace qor::transcode {

class VideoTranscodeService : public core::Service<VideoTranscodeService> {};

}  // namespace qor::transcode

namespace qor::media {

class ThumbnailGeneratorService : public core::Service<ThumbnailGeneratorService> {};

}  // namespace qor::media
