// The one-shot images of a video fill: its thumbnail (the frame at one
// second) and its atlas (cell k of n showing the frame at (k + 0.5) × the
// duration / n, a single cell the frame at half a second), each cell as
// high as asked with the width of the frame's displayed aspect ratio,
// drawn at most 512 pixels a side and stretched to the delivered size,
// encoded as JPEG. The frames are asked of the video playback system
// through a frame request on the fill, once the fill carries no other
// request; the job watches its request until it ends, and a request that
// goes away with its fill still ends with an error.
#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/frame_request_share.h"
#include "engine/export/thumbnail_job.h"
#include "engine/export/thumbnail_pixels.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/media/av_container.h"
#include "engine/media/load_failure_text.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/settings/settings_access.h"

namespace qor::exports {

namespace {

using compute::VideoFillImageRequest;

// The image's callback while frames are owed, and the surface the frames
// are drawn into as they arrive; let go when the image ends.
struct FillImageDelivery {
  core::ServiceRegistry* services = nullptr;
  media::ThumbnailImageCallback callback;
  std::int32_t columns = 1, rows = 1, height = 0;
  bool atlas = false;
  bool ended = false;
  std::shared_ptr<gfx::Surface> surface;
  std::int32_t width = 0, cellWidth = 0, cellHeight = 0;

  void end(Result<types::Data> result) {
    if (ended) return;
    ended = true;
    auto last = std::move(callback);
    callback = nullptr;
    surface.reset();
    last(std::move(result));
  }

  // Frame `index` drawn into its cell; the last one completes the image.
  void take(Result<std::shared_ptr<gfx::Image>> frame, const gfx::Matrix& display, std::int32_t index) {
    if (ended) return;
    if (!frame.hasValue()) return end(frame.error());
    if (!surface) {
      if (auto failure = startSurface(*frame.value(), display)) return end(*failure);
    }
    const float x = float(cellWidth * (index % columns)), y = float(cellHeight * (index / columns));
    gfx::Canvas& canvas = *surface->getCanvas();
    canvas.save();
    canvas.translate(x, y);
    drawFrameInto(canvas, frame.value(), display, float(cellWidth), float(cellHeight));
    canvas.restore();
    if (index + 1 < columns * rows) return;
    end(deliverThumbnailJpeg(*services, surface, std::int32_t(std::int64_t(width) * columns),
                             std::int32_t(std::int64_t(height) * rows)));
  }

  // A height below 1 is raised to 1 while thumbnail sizes are clamped;
  // otherwise no canvas of that height exists.
  std::optional<Error> checkHeight() {
    if (height >= 1) return std::nullopt;
    auto& main = services->get<entities::MainEntitiesService>().registry;
    if (!settings::getSettings(main).clampThumbnailTextureSizes) return Error(ErrorId::MEDIA_OFFSCREEN_CANVAS_GET_FAILED);
    height = 1;
    return std::nullopt;
  }

  // Sizes beyond what the context can draw are clamped: a thumbnail's own
  // size, an atlas's drawing and delivered sizes (its cells keep their
  // places, so what falls outside a clamped drawing is cut off).
  std::optional<Error> startSurface(const gfx::Image& frame, const gfx::Matrix& display) {
    if (auto failure = checkHeight()) return failure;
    const DisplayedSize shown = displayedSize(frame, display);
    width = thumbnailWidth(height, shown.width / shown.height);
    if (!atlas) clampThumbnailSize(*services, width, height);
    if (!thumbnailByteSize(std::int64_t(width) * columns, std::int64_t(height) * rows)) {
      return Error(atlas ? ErrorId::MEDIA_GRID_DIMENSIONS_INVALID : ErrorId::MEDIA_THUMBNAIL_ALLOC_FAILED);
    }
    cellWidth = std::min(width, kThumbnailRenderLimit);
    cellHeight = std::min(height, kThumbnailRenderLimit);
    std::int32_t surfaceWidth = cellWidth * columns, surfaceHeight = cellHeight * rows;
    if (atlas) clampThumbnailSize(*services, surfaceWidth, surfaceHeight);
    surface = makeThumbnailSurface(surfaceWidth, surfaceHeight);
    if (!surface || surface->getCanvas() == nullptr) {
      return Error(atlas ? ErrorId::MEDIA_OFFSCREEN_SURFACE_CREATE_FAILED : ErrorId::MEDIA_OFFSCREEN_CANVAS_GET_FAILED);
    }
    return std::nullopt;
  }
};

class FillImageJob final : public ThumbnailJob {
 public:
  FillImageJob(ecs::Entity fill, std::int32_t columns, std::int32_t rows, std::int32_t height, bool atlas,
               media::ThumbnailImageCallback callback)
      : fill_(fill), columns_(columns), rows_(rows), height_(height), atlas_(atlas), callback_(std::move(callback)) {}

  bool step(core::ServiceRegistry& services) override {
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (delivery_) return watch(registry);
    const auto* source = registry.valid(fill_) && registry.allOf<designblocks::VideoFill>(fill_)
                             ? registry.tryGet<designblocks::VideoFillSource>(fill_)
                             : nullptr;
    if (source == nullptr) return report(Error(ErrorId::MEDIA_BLOCK_NOT_VIDEO_FILL));
    double duration = 0.0;
    if (atlas_) {
      // The atlas spreads its cells over the video, so it waits for the
      // video to load.
      const compute::VideoLoadResult loaded =
          compute::getVideoContainer(services, source->currentURI, resource::ResourceLifetime::Referenced);
      if (!loaded.value) {
        if (loaded.status.state == resource::ResourceState::Failed) {
          return report(compute::withContext(Error(ErrorId::MEDIA_VIDEO_FETCH_FAILED),
                                             compute::loadFailureText(services, source->currentURI)));
        }
        return false;
      }
      duration = loaded.value->getDuration();
    }
    // The fill serves one request at a time.
    if (registry.allOf<VideoFillImageRequest>(fill_)) return false;
    handOver(services, registry, source->currentURI, duration);
    return false;
  }

  void end(core::ServiceRegistry& services, Error error) override {
    if (!delivery_) {
      if (callback_) report(std::move(error));
      return;
    }
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (carriesOwnFrameRequest(registry, fill_, delivery_)) registry.remove<VideoFillImageRequest>(fill_);
    delivery_->end(std::move(error));
  }

 private:
  void handOver(core::ServiceRegistry& services, ecs::Registry& registry, const std::string& uri, double duration) {
    delivery_ = std::make_shared<FillImageDelivery>();
    delivery_->services = &services;
    delivery_->callback = std::move(callback_);
    delivery_->columns = columns_;
    delivery_->rows = rows_;
    delivery_->height = height_;
    delivery_->atlas = atlas_;
    const std::int32_t cells = columns_ * rows_;
    VideoFillImageRequest request;
    request.numberOfFrames = cells;
    if (!atlas_) {
      request.timeBegin = 1.0;
    } else if (cells == 1) {
      request.timeBegin = 0.5;
      request.uri = uri;
    } else {
      request.timeStep = duration / double(cells);
      request.timeBegin = request.timeStep * 0.5;
      request.uri = uri;
    }
    request.callback = [delivery = delivery_](Result<std::shared_ptr<gfx::Image>> frame, const gfx::Matrix& display,
                                              std::int32_t index) { delivery->take(std::move(frame), display, index); };
    registry.emplace<VideoFillImageRequest>(fill_, std::move(request));
  }

  // True once the handed-over request has ended. An image that ended with
  // frames still asked for lets its request go; a request that went away
  // unanswered (its fill destroyed or no longer a video fill) ends the
  // image with an error.
  bool watch(ecs::Registry& registry) {
    const bool own = carriesOwnFrameRequest(registry, fill_, delivery_);
    if (delivery_->ended) {
      if (own) registry.remove<VideoFillImageRequest>(fill_);
      return true;
    }
    if (own) return false;
    delivery_->end(Error(ErrorId::MEDIA_BLOCK_NOT_VIDEO_FILL));
    return true;
  }

  bool report(Error error) {
    auto callback = std::move(callback_);
    callback_ = nullptr;
    callback(std::move(error));
    return true;
  }

  ecs::Entity fill_;
  std::int32_t columns_, rows_, height_;
  bool atlas_;
  media::ThumbnailImageCallback callback_;
  std::shared_ptr<FillImageDelivery> delivery_;
};

}  // namespace

std::unique_ptr<ThumbnailJob> makeFillThumbnailJob(ecs::Entity fill, std::int32_t height,
                                                   media::ThumbnailImageCallback callback) {
  return std::make_unique<FillImageJob>(fill, 1, 1, height, false, std::move(callback));
}

std::unique_ptr<ThumbnailJob> makeFillAtlasJob(ecs::Entity fill, std::int32_t columns, std::int32_t rows,
                                               std::int32_t height, media::ThumbnailImageCallback callback) {
  return std::make_unique<FillImageJob>(fill, columns, rows, height, true, std::move(callback));
}

}  // namespace qor::exports
