// Video thumbnail sequences of a block without a video source: the block
// drawn at the middle of each of the range's equal slices, shifted by its
// time offset, up to eight per step; a step whose draw still waits for
// loading tries the same thumbnail again in the next one.
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/thumbnail_drawing.h"
#include "engine/export/thumbnail_job.h"
#include "engine/export/thumbnail_pixels.h"
#include "engine/export/video_thumbnail_caches.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::exports {

namespace {

constexpr std::int32_t kDrawsPerStep = 8;

class BlockSequenceJob final : public ThumbnailJob {
 public:
  BlockSequenceJob(ecs::Entity entity, std::int32_t height, SequenceRange range, media::VideoThumbnailCallback callback)
      : entity_(entity), height_(height), range_(range), callback_(std::move(callback)) {}

  bool step(core::ServiceRegistry& services) override {
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (!registry.valid(entity_)) return report(Error(ErrorId::MEDIA_BLOCK_NOT_VALID));
    if (height_ < 1) return report(Error(ErrorId::MEDIA_THUMBNAIL_HEIGHT_INVALID));
    auto laidOut = laidOutThumbnailPlace(services, entity_);
    if (!laidOut.hasValue()) return report(laidOut.error());
    const std::optional<ThumbnailPlace> place = laidOut.value();
    // A block outside a page's scene, or one never placed in it, has
    // nothing to draw.
    if (!place || !registry.allOf<scene::LocalToWorld>(entity_)) {
      return report(Error(ErrorId::MEDIA_BLOCK_NOT_PAGE_OR_CHILD));
    }
    if (place->width == 0.0f || place->height == 0.0f) return report(Error(ErrorId::MEDIA_BLOCK_SIZE_ZERO));
    std::int32_t width = thumbnailWidth(height_, place->width / place->height);
    std::int32_t height = height_;
    clampThumbnailSize(services, width, height);
    if (!thumbnailByteSize(width, height)) return report(Error(ErrorId::MEDIA_THUMBNAIL_ALLOC_FAILED));
    const auto* offset = registry.tryGet<designblocks::TimeOffset>(entity_);
    const double start = (offset != nullptr ? offset->value : 0.0) + range_.timeBegin;
    PageTimeScope time(services, place->page);
    // Video fills draw their cached frames while thumbnails render.
    if (next_ < range_.count && !areVideoThumbnailCachesInHierarchyComplete(services, entity_)) return false;
    for (std::int32_t made = 0; made < kDrawsPerStep && next_ < range_.count; ++made) {
      const double t = ((next_ + 0.5) * (range_.timeEnd - range_.timeBegin)) / range_.count + start;
      ThumbnailDraw drawn = drawThumbnailAt(services, *place, entity_, t, width, height);
      if (std::holds_alternative<Pending>(drawn)) return false;
      auto& pixels = std::get<Result<types::Data>>(drawn);
      if (!pixels.hasValue()) return report(pixels.error());
      callback_(next_++, width, height, std::move(pixels).value());
    }
    return next_ >= range_.count;
  }

  void end(core::ServiceRegistry&, Error error) override {
    if (callback_) report(std::move(error));
  }

 private:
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
  std::int32_t next_ = 0;
};

}  // namespace

std::unique_ptr<ThumbnailJob> makeBlockSequenceJob(ecs::Entity entity, std::int32_t height, SequenceRange range,
                                                   media::VideoThumbnailCallback callback) {
  return std::make_unique<BlockSequenceJob>(entity, height, range, std::move(callback));
}

}  // namespace qor::exports
