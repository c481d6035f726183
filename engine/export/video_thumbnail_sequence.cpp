// Video thumbnail sequences of a video fill: its decoded frames at evenly
// spaced times of the range, both ends included. The frames are asked of
// the video playback system through a frame request on the fill, so the
// request leaves the queue as soon as it is handed over (a second request
// of the same fill waits until the first one's frames are in); it is then
// watched until it ends, and a fill that goes away meanwhile ends it with
// an error. An entity without a video source is rendered instead
// (block_thumbnail_sequence.cpp).
#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/frame_request_share.h"
#include "engine/export/thumbnail_job.h"
#include "engine/export/thumbnail_pixels.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/model/compute/video_fill_image_request.h"
#include "engine/model/designblocks/fill_props.h"

namespace qor::exports {

namespace {

using compute::VideoFillImageRequest;

// The sequence's callback while frames are owed; let go when it ends.
struct FrameDelivery {
  media::VideoThumbnailCallback callback;
  std::int32_t height = 0;
  bool ended = false;

  void end(Error error) {
    if (ended) return;
    ended = true;
    auto last = std::move(callback);
    callback = nullptr;
    last(0, 0, 0, std::move(error));
  }
};

// One frame scaled to the thumbnail size (the width rounded up to keep the
// displayed aspect ratio) and read back as RGBA.
std::optional<Error> deliverFrame(core::ServiceRegistry& services, FrameDelivery& delivery,
                                  const std::shared_ptr<gfx::Image>& frame, const gfx::Matrix& display,
                                  std::int32_t index, bool last) {
  const DisplayedSize shown = displayedSize(*frame, display);
  std::int32_t width = thumbnailWidth(delivery.height, shown.width / shown.height, true);
  std::int32_t height = delivery.height;
  clampThumbnailSize(services, width, height);
  if (!thumbnailByteSize(width, height)) return Error(ErrorId::MEDIA_THUMBNAIL_ALLOC_FAILED);
  auto surface = renderFrame(frame, display, width, height);
  if (!surface.hasValue()) return surface.error();
  auto pixels = readThumbnailPixels(*surface.value());
  if (!pixels.hasValue()) return pixels.error();
  auto callback = last ? std::move(delivery.callback) : delivery.callback;
  if (last) {
    delivery.ended = true;
    delivery.callback = nullptr;
  }
  callback(index, width, height, std::move(pixels).value());
  return std::nullopt;
}

class VideoSequenceJob final : public ThumbnailJob {
 public:
  VideoSequenceJob(ecs::Entity entity, std::int32_t height, SequenceRange range, media::VideoThumbnailCallback callback)
      : entity_(entity), height_(height), range_(range), callback_(std::move(callback)) {}

  bool step(core::ServiceRegistry& services) override {
    if (blockPath_) return blockPath_->step(services);
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (delivery_) return watch(registry);
    if (!registry.valid(entity_)) return report(Error(ErrorId::MEDIA_BLOCK_NOT_VALID));
    if (height_ < 1) return report(Error(ErrorId::MEDIA_THUMBNAIL_HEIGHT_INVALID));
    if (!registry.allOf<designblocks::VideoFillSource>(entity_)) {
      blockPath_ = makeBlockSequenceJob(entity_, height_, range_, std::move(callback_));
      return blockPath_->step(services);
    }
    if (!registry.allOf<designblocks::VideoFill>(entity_)) return report(Error(ErrorId::MEDIA_BLOCK_NOT_VIDEO_FILL));
    // The fill is busy with another sequence.
    if (registry.allOf<VideoFillImageRequest>(entity_)) return false;
    handOver(services, registry);
    return false;
  }

  bool leavesQueue() const override { return delivery_ != nullptr; }

  void cancel(core::ServiceRegistry& services) override {
    if (!delivery_ || delivery_->ended) return;
    delivery_->ended = true;
    delivery_->callback = nullptr;
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (ownRequestOn(registry)) registry.remove<VideoFillImageRequest>(entity_);
  }

  void end(core::ServiceRegistry& services, Error error) override {
    if (blockPath_) return blockPath_->end(services, std::move(error));
    if (!delivery_) {
      if (callback_) report(std::move(error));
      return;
    }
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (ownRequestOn(registry)) registry.remove<VideoFillImageRequest>(entity_);
    delivery_->end(std::move(error));
  }

 private:
  void handOver(core::ServiceRegistry& services, ecs::Registry& registry) {
    delivery_ = std::make_shared<FrameDelivery>(FrameDelivery{std::move(callback_), height_});
    VideoFillImageRequest request;
    request.numberOfFrames = range_.count;
    request.timeBegin = range_.timeBegin;
    request.timeStep = range_.count == 1 ? 0.0 : (range_.timeEnd - range_.timeBegin) / double(range_.count - 1);
    request.callback = [services = &services, delivery = delivery_, count = range_.count](
                           Result<std::shared_ptr<gfx::Image>> frame, const gfx::Matrix& display, std::int32_t index) {
      if (delivery->ended) return;
      if (!frame.hasValue()) return delivery->end(frame.error());
      const bool last = index + 1 >= count;
      if (auto failure = deliverFrame(*services, *delivery, frame.value(), display, index, last)) {
        delivery->end(*failure);
      }
    };
    registry.emplace<VideoFillImageRequest>(entity_, std::move(request));
  }

  bool ownRequestOn(ecs::Registry& registry) const { return carriesOwnFrameRequest(registry, entity_, delivery_); }

  // True once the handed-over request has ended; a fill that went away
  // (and its request with it) ends it with an error.
  bool watch(ecs::Registry& registry) {
    if (delivery_->ended) {
      // A frame that could not be made ends the sequence; the frames still
      // asked for are not wanted.
      if (ownRequestOn(registry)) registry.remove<VideoFillImageRequest>(entity_);
      return true;
    }
    if (ownRequestOn(registry)) return false;
    delivery_->end(Error(ErrorId::MEDIA_BLOCK_NOT_VALID));
    return true;
  }

  bool report(Error error) {
    auto callback = std::move(callback_);
    callback_ = nullptr;
    callback(0, 0, 0, std::move(error));
    return true;
  }

  ecs::Entity entity_;
  std::int32_t height_;
  SequenceRange range_;
  media::VideoThumbnailCallback callback_;
  std::unique_ptr<ThumbnailJob> blockPath_;
  std::shared_ptr<FrameDelivery> delivery_;
};

}  // namespace

std::unique_ptr<ThumbnailJob> makeVideoSequenceJob(ecs::Entity entity, std::int32_t height, SequenceRange range,
                                                   media::VideoThumbnailCallback callback) {
  return std::make_unique<VideoSequenceJob>(entity, height, range, std::move(callback));
}

}  // namespace qor::exports
