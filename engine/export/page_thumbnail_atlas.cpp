// The thumbnail atlas of a page: the page drawn into a grid of cells, row
// by row from the top left, cell k at its time offset plus its duration ×
// (k + 0.5) / cells, rendered at most 512 pixels a side per cell, stretched
// to the requested cell size and encoded as JPEG. Cells are drawn as soon
// as the page is ready at their time; a cell that waits for loading is
// tried again in the next step.
#include <algorithm>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/thumbnail_drawing.h"
#include "engine/export/thumbnail_job.h"
#include "engine/export/thumbnail_pixels.h"
#include "engine/export/video_thumbnail_caches.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/timing_components.h"

namespace qor::exports {

namespace {

class PageAtlasJob final : public ThumbnailJob {
 public:
  PageAtlasJob(ecs::Entity page, std::int32_t columns, std::int32_t rows, std::int32_t height,
               media::ThumbnailImageCallback callback)
      : page_(page), columns_(columns), rows_(rows), height_(height), callback_(std::move(callback)) {}

  bool step(core::ServiceRegistry& services) override {
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (!registry.valid(page_) || !registry.allOf<designblocks::PageTag>(page_)) {
      return complete(Error(ErrorId::MEDIA_BLOCK_NOT_A_PAGE));
    }
    auto laidOut = laidOutThumbnailPlace(services, page_);
    if (!laidOut.hasValue()) return complete(laidOut.error());
    const std::optional<ThumbnailPlace> place = laidOut.value();
    if (!place) return complete(Error(ErrorId::MEDIA_BLOCK_NOT_PAGE_OR_CHILD));
    if (place->width == 0.0f || place->height == 0.0f) return complete(Error(ErrorId::MEDIA_BLOCK_SIZE_ZERO));
    if (!atlas_) {
      if (auto failure = startAtlas(services, place->width / place->height)) return complete(*failure);
    }
    const auto* offset = registry.tryGet<designblocks::TimeOffset>(page_);
    const auto* duration = registry.tryGet<designblocks::Duration>(page_);
    const double start = offset != nullptr ? offset->value : 0.0;
    const double length = duration != nullptr ? duration->value : 0.0;
    const std::int32_t cells = columns_ * rows_;
    PageTimeScope time(services, page_);
    // Video fills draw their cached frames while thumbnails render.
    if (next_ < cells && !areVideoThumbnailCachesInHierarchyComplete(services, page_)) return false;
    while (next_ < cells) {
      const double t = start + length * (next_ + 0.5) / cells;
      ThumbnailDraw drawn = drawThumbnailAt(services, *place, page_, t, cellWidth_, cellHeight_);
      if (std::holds_alternative<Pending>(drawn)) return false;
      auto& pixels = std::get<Result<types::Data>>(drawn);
      if (!pixels.hasValue()) return complete(pixels.error());
      const float x = float(cellWidth_ * (next_ % columns_)), y = float(cellHeight_ * (next_ / columns_));
      drawRgbaPixels(*atlas_->getCanvas(), pixels.value(), cellWidth_, cellHeight_,
                     {x, y, x + float(cellWidth_), y + float(cellHeight_)});
      ++next_;
    }
    return complete(deliverThumbnailJpeg(services, atlas_, std::int32_t(std::int64_t(width_) * columns_),
                                         std::int32_t(std::int64_t(height_) * rows_)));
  }

  void end(core::ServiceRegistry&, Error error) override {
    if (callback_) complete(std::move(error));
  }

 private:
  // The drawing surface: cells of at most 512 pixels a side. A grid whose
  // delivered size does not fit a thumbnail buffer is refused. The
  // drawing, its cells and the delivered image are each clamped to what
  // the context can draw.
  std::optional<Error> startAtlas(core::ServiceRegistry& services, float aspect) {
    width_ = thumbnailWidth(height_, aspect);
    if (!thumbnailByteSize(std::int64_t(width_) * columns_, std::int64_t(height_) * rows_)) {
      return Error(ErrorId::MEDIA_GRID_DIMENSIONS_INVALID);
    }
    cellWidth_ = std::min(width_, kThumbnailRenderLimit);
    cellHeight_ = std::min(height_, kThumbnailRenderLimit);
    clampThumbnailSize(services, cellWidth_, cellHeight_);
    std::int32_t surfaceWidth = cellWidth_ * columns_, surfaceHeight = cellHeight_ * rows_;
    clampThumbnailSize(services, surfaceWidth, surfaceHeight);
    atlas_ = makeThumbnailSurface(surfaceWidth, surfaceHeight);
    if (!atlas_ || atlas_->getCanvas() == nullptr) return Error(ErrorId::MEDIA_OFFSCREEN_SURFACE_CREATE_FAILED);
    return std::nullopt;
  }

  bool complete(Result<types::Data> result) {
    auto callback = std::move(callback_);
    callback_ = nullptr;
    atlas_.reset();
    callback(std::move(result));
    return true;
  }

  ecs::Entity page_;
  std::int32_t columns_, rows_, height_;
  media::ThumbnailImageCallback callback_;
  std::shared_ptr<gfx::Surface> atlas_;
  std::int32_t width_ = 0, cellWidth_ = 0, cellHeight_ = 0;
  std::int32_t next_ = 0;
};

}  // namespace

std::unique_ptr<ThumbnailJob> makePageAtlasJob(ecs::Entity page, std::int32_t columns, std::int32_t rows,
                                               std::int32_t height, media::ThumbnailImageCallback callback) {
  return std::make_unique<PageAtlasJob>(page, columns, rows, height, std::move(callback));
}

}  // namespace qor::exports
