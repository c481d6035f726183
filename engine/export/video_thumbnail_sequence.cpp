// Video thumbnail sequences of a video fill: its decoded frames at evenly
// spaced times of the range, both ends included. An entity without a video
// source is rendered instead (block_thumbnail_sequence.cpp).
#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/thumbnail_job.h"
#include "engine/export/thumbnail_pixels.h"
#include "engine/export/video_frame_reader.h"
#include "engine/gfx/image.h"
#include "engine/gfx/surface.h"
#include "engine/model/designblocks/fill_props.h"

namespace qor::exports {

namespace {

// Frames delivered per step at most.
constexpr std::int32_t kFramesPerStep = 8;

class VideoSequenceJob final : public ThumbnailJob {
 public:
  VideoSequenceJob(ecs::Entity entity, std::int32_t height, SequenceRange range, media::VideoThumbnailCallback callback)
      : entity_(entity), height_(height), range_(range), callback_(std::move(callback)) {}

  bool step(core::ServiceRegistry& services) override {
    if (blockPath_) return blockPath_->step(services);
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (!registry.valid(entity_)) return report(Error(ErrorId::MEDIA_BLOCK_NOT_VALID));
    if (height_ < 1) return report(Error(ErrorId::MEDIA_THUMBNAIL_HEIGHT_INVALID));
    const auto* source = registry.tryGet<designblocks::VideoFillSource>(entity_);
    if (source == nullptr && !reader_) {
      blockPath_ = makeBlockSequenceJob(entity_, height_, range_, std::move(callback_));
      return blockPath_->step(services);
    }
    if (source == nullptr || !registry.allOf<designblocks::VideoFill>(entity_)) {
      return report(Error(ErrorId::MEDIA_BLOCK_NOT_VIDEO_FILL));
    }
    if (reader_ && reader_->uri() != source->currentURI) return report(Error(ErrorId::MEDIA_VIDEO_FETCH_FAILED));
    if (!reader_) {
      auto opening = VideoFrameReader::open(services, source->currentURI, ErrorId::EDITOR_VIDEO_FETCH_FAILED);
      if (std::holds_alternative<VideoFrameReader::Loading>(opening)) return false;
      auto& opened = std::get<Result<std::unique_ptr<VideoFrameReader>>>(opening);
      if (!opened.hasValue()) return report(opened.error());
      reader_ = std::move(opened).value();
    }
    for (std::int32_t made = 0; made < kFramesPerStep && next_ < range_.count; ++made) {
      auto frame = reader_->frameAt(timeOf(next_));
      if (!frame.hasValue()) return report(frame.error());
      if (!frame.value()) return false;
      if (auto failure = deliver(frame.value())) return report(*failure);
      ++next_;
    }
    return next_ >= range_.count;
  }

 private:
  double timeOf(std::int32_t index) const {
    if (range_.count == 1) return range_.timeBegin;
    return range_.timeBegin + double(index) * ((range_.timeEnd - range_.timeBegin) / double(range_.count - 1));
  }

  std::optional<Error> deliver(const std::shared_ptr<gfx::Image>& frame) {
    const DisplayedSize shown = displayedSize(*frame, reader_->display());
    const std::int32_t width = thumbnailWidth(height_, shown.width / shown.height, true);
    if (!thumbnailByteSize(width, height_)) return Error(ErrorId::MEDIA_THUMBNAIL_ALLOC_FAILED);
    auto surface = renderFrame(frame, reader_->display(), width, height_);
    if (!surface.hasValue()) return surface.error();
    auto pixels = readThumbnailPixels(*surface.value());
    if (!pixels.hasValue()) return pixels.error();
    callback_(next_, width, height_, std::move(pixels).value());
    return std::nullopt;
  }

  bool report(Error error) {
    callback_(0, 0, 0, std::move(error));
    return true;
  }

  ecs::Entity entity_;
  std::int32_t height_;
  SequenceRange range_;
  media::VideoThumbnailCallback callback_;
  std::unique_ptr<ThumbnailJob> blockPath_;
  std::unique_ptr<VideoFrameReader> reader_;
  std::int32_t next_ = 0;
};

}  // namespace

std::unique_ptr<ThumbnailJob> makeVideoSequenceJob(ecs::Entity entity, std::int32_t height, SequenceRange range,
                                                   media::VideoThumbnailCallback callback) {
  return std::make_unique<VideoSequenceJob>(entity, height, range, std::move(callback));
}

}  // namespace qor::exports
