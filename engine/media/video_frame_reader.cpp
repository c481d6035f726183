/*
 * Opens a video by URI and answers frame requests from one of two sources, chosen once in open:
 * the container itself, or a decoder of the codec service addressed by a handle. open does not
 * block on the load; it returns Loading until the container is there, so callers repeat it.
 * frameAt then follows whichever source was set, and the destructor gives the decoder back.
 */
#include "engine/media/video_frame_reader.h"

#include "engine/media/load_failure_text.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/gfx/scale/image.h"
#include "engine/media/codec_service.h"
#include "engine/media/video_load_service.h"
#include "engine/result/error_cause.h"

namespace qor::codec {

// Without a codec the lifetime is an empty weak pointer, so the destructor's lock fails and codec_
// is never dereferenced there.
VideoFrameReader::VideoFrameReader(CodecService* codec, std::uint32_t handle,
                                   std::shared_ptr<const compute::IAVContainer> frames, std::string uri,
                                   gfx::Matrix display, double duration)
    : codec_(codec),
      lifetime_(codec != nullptr ? codec->lifetime() : std::weak_ptr<CodecService* const>()),
      handle_(handle),
      frames_(std::move(frames)),
      uri_(std::move(uri)),
      display_(display),
      duration_(duration) {}

VideoFrameReader::~VideoFrameReader() {
  // codec_ is a plain pointer, so the lifetime is locked before it is used; a service that is gone
  // gets no call.
  if (auto alive = lifetime_.lock(); alive && codec_->hasVideoDecoder(handle_)) codec_->destroyVideoDecoder(handle_);
}

VideoFrameReader::Opening VideoFrameReader::open(core::ServiceRegistry& services, const std::string& uri) {
  using Opened = Result<std::unique_ptr<VideoFrameReader>>;
  const compute::VideoLoadResult loaded =
      compute::getVideoContainer(services, uri, resource::ResourceLifetime::Referenced);
  if (!loaded.value) {
    if (loaded.status.state == resource::ResourceState::Failed) {
      return Opened(compute::withContext(Error(ErrorId::EDITOR_VIDEO_FETCH_FAILED), compute::loadFailureText(services, uri)));
    }
    return Loading{};
  }
  const compute::IAVContainer& container = *loaded.value;
  // A container that has encoded video goes to the decoder even if it supports frame access.
  if (container.hasVideo() && !container.hasEncodedVideo() && container.supportsFrameAccess()) {
    return Opened(std::unique_ptr<VideoFrameReader>(new VideoFrameReader(
        nullptr, 0, loaded.value, uri, container.getVideoTransform(), container.getDuration())));
  }
  auto& codec = services.get<CodecService>();
  auto handle = codec.createVideoDecoder(services, loaded.value);
  if (!handle.hasValue()) {
    return Opened(compute::withContext(errorCausedBy(ErrorId::EDITOR_VIDEO_DECODER_CREATE_FAILED, handle.error()), uri));
  }
  return Opened(std::unique_ptr<VideoFrameReader>(new VideoFrameReader(
      &codec, handle.value(), nullptr, uri, container.getVideoTransform(), container.getDuration())));
}

Result<std::shared_ptr<gfx::Image>> VideoFrameReader::frameAt(double time) {
  if (frames_) {
    auto frame = frames_->getFrameSkImage(time);
    if (!frame) return Error(ErrorId::EDITOR_VIDEO_DECODE_FAILED, {{"reason", "no frame at the requested time"}});
    return frame;
  }
  if (auto updated = codec_->updateVideo(handle_, time); !updated.hasValue()) {
    return errorCausedBy(ErrorId::EDITOR_VIDEO_DECODE_FAILED, updated.error());
  }
  // A null image here is a success: the decoder accepted the time but has not reached the frame,
  // so the caller asks again.
  if (!codec_->isVideoFrameReady(handle_)) return std::shared_ptr<gfx::Image>();
  return codec_->getVideoFrame(handle_);
}

}  // namespace qor::codec
