/*
 * Decodes single frames of one video, picked by time, through a decoder that lives in the codec
 * service and is known here by its handle. The caller repeats open() while it answers Loading;
 * once the container and its sample bytes are there, open() creates the decoder and gives it to a
 * new reader, which owns it until destruction. frameAt() then moves that decoder to the asked time
 * and fetches the picture.
 */
#include "engine/export/video_frame_reader.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/gfx/image.h"
#include "engine/media/codec_service.h"
#include "engine/media/video_load_service.h"

namespace qor::exports {

VideoFrameReader::VideoFrameReader(codec::CodecService& codec, std::uint32_t handle, std::string uri,
                                   gfx::Matrix display, double duration)
    : codec_(codec),
      lifetime_(codec.lifetime()),
      handle_(handle),
      uri_(std::move(uri)),
      display_(display),
      duration_(duration) {}

VideoFrameReader::~VideoFrameReader() {
  // The lifetime token is locked before codec_ is touched, since codec_ is a bare reference and
  // says nothing about whether the service still exists.
  if (auto alive = lifetime_.lock(); alive && codec_.hasVideoDecoder(handle_)) codec_.destroyVideoDecoder(handle_);
}

VideoFrameReader::Opening VideoFrameReader::open(core::ServiceRegistry& services, const std::string& uri,
                                                 ErrorId failedLoad) {
  const compute::VideoLoadResult loaded =
      compute::getVideoContainer(services, uri, resource::ResourceLifetime::Referenced);
  if (!loaded.value) {
    // Only a Failed state is an error; a missing container in another state counts as still
    // loading.
    if (loaded.status.state == resource::ResourceState::Failed) {
      return Result<std::unique_ptr<VideoFrameReader>>(Error(failedLoad));
    }
    return Loading{};
  }
  // A video read by ranges is decoded once its file has arrived.
  if (!loaded.value->awaitSampleBytes()) return Loading{};
  auto& codec = services.get<codec::CodecService>();
  auto handle = codec.createVideoDecoder(services, loaded.value);
  if (!handle.hasValue()) {
    return Result<std::unique_ptr<VideoFrameReader>>(
        Error(ErrorId::EDITOR_VIDEO_DECODER_CREATE_FAILED, {{"reason", handle.error().getMessage()}}));
  }
  return Result<std::unique_ptr<VideoFrameReader>>(std::unique_ptr<VideoFrameReader>(new VideoFrameReader(
      codec, handle.value(), uri, loaded.value->getVideoTransform(), loaded.value->getDuration())));
}

Result<std::shared_ptr<gfx::Image>> VideoFrameReader::frameAt(double time) {
  if (auto updated = codec_.updateVideo(handle_, time); !updated.hasValue()) {
    return Error(ErrorId::EDITOR_VIDEO_DECODE_FAILED, {{"reason", updated.error().getMessage()}});
  }
  // An empty pointer is a success that means "no frame yet", so callers must test it before
  // drawing.
  if (!codec_.isVideoFrameReady(handle_)) return std::shared_ptr<gfx::Image>();
  return codec_.getVideoFrame(handle_);
}

}  // namespace qor::exports
