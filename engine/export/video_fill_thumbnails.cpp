// The one-shot images of a video fill: its thumbnail (the frame at one
// second) and its atlas (cell k of n showing the frame at (k + 0.5) × the
// duration / n, a single cell the frame at half a second), each cell as
// high as asked with the width of the frame's displayed aspect ratio,
// drawn at most 512 pixels a side and stretched to the delivered size,
// encoded as JPEG. The request ends with an error when the fill goes away
// or is given another video before its frames are in.
#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/thumbnail_job.h"
#include "engine/export/thumbnail_pixels.h"
#include "engine/media/video_frame_reader.h"
#include "engine/gfx/canvas.h"
#include "engine/gfx/image.h"
#include "engine/gfx/surface.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/settings/settings_access.h"

namespace qor::exports {

namespace {

class FillImageJob final : public ThumbnailJob {
 public:
  FillImageJob(ecs::Entity fill, std::int32_t columns, std::int32_t rows, std::int32_t height, bool atlas,
               media::ThumbnailImageCallback callback)
      : fill_(fill), columns_(columns), rows_(rows), height_(height), atlas_(atlas), callback_(std::move(callback)) {}

  bool step(core::ServiceRegistry& services) override {
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (!registry.valid(fill_) || !registry.allOf<designblocks::VideoFill>(fill_)) {
      return complete(Error(ErrorId::MEDIA_BLOCK_NOT_VIDEO_FILL));
    }
    const auto* source = registry.tryGet<designblocks::VideoFillSource>(fill_);
    const std::string uri = source != nullptr ? source->currentURI : registry.get<designblocks::VideoFill>(fill_).fileURI;
    if (reader_ && reader_->uri() != uri) return complete(Error(ErrorId::MEDIA_VIDEO_FETCH_FAILED));
    if (!reader_) {
      const ErrorId failedLoad = atlas_ ? ErrorId::MEDIA_VIDEO_FETCH_FAILED : ErrorId::EDITOR_VIDEO_FETCH_FAILED;
      auto opening = codec::VideoFrameReader::open(services, uri, failedLoad);
      if (std::holds_alternative<codec::VideoFrameReader::Loading>(opening)) return false;
      auto& opened = std::get<Result<std::unique_ptr<codec::VideoFrameReader>>>(opening);
      if (!opened.hasValue()) return complete(opened.error());
      reader_ = std::move(opened).value();
      if (auto failure = checkHeight(services)) return complete(*failure);
    }
    const std::int32_t cells = columns_ * rows_;
    while (next_ < cells) {
      auto frame = reader_->frameAt(timeOf(next_, cells));
      if (!frame.hasValue()) return complete(frame.error());
      if (!frame.value()) return false;
      if (!surface_) {
        if (auto failure = startSurface(services, *frame.value())) return complete(*failure);
      }
      const float x = float(cellWidth_ * (next_ % columns_)), y = float(cellHeight_ * (next_ / columns_));
      gfx::Canvas& canvas = *surface_->getCanvas();
      canvas.save();
      canvas.translate(x, y);
      drawFrameInto(canvas, frame.value(), reader_->display(), float(cellWidth_), float(cellHeight_));
      canvas.restore();
      ++next_;
    }
    return complete(deliverThumbnailJpeg(services, surface_, std::int32_t(std::int64_t(width_) * columns_),
                                         std::int32_t(std::int64_t(height_) * rows_)));
  }

 private:
  // A height below 1 is raised to 1 while thumbnail sizes are clamped;
  // otherwise no canvas of that height exists.
  std::optional<Error> checkHeight(core::ServiceRegistry& services) {
    if (height_ >= 1) return std::nullopt;
    auto& main = services.get<entities::MainEntitiesService>().registry;
    if (!settings::getSettings(main).clampThumbnailTextureSizes) return Error(ErrorId::MEDIA_OFFSCREEN_CANVAS_GET_FAILED);
    height_ = 1;
    return std::nullopt;
  }

  double timeOf(std::int32_t index, std::int32_t cells) const {
    if (!atlas_) return 1.0;
    if (cells == 1) return 0.5;
    return reader_->duration() / cells * (index + 0.5);
  }

  // Sizes beyond what the context can draw are clamped: a thumbnail's own
  // size, an atlas's drawing and delivered sizes (its cells keep their
  // places, so what falls outside a clamped drawing is cut off).
  std::optional<Error> startSurface(core::ServiceRegistry& services, const gfx::Image& frame) {
    const DisplayedSize shown = displayedSize(frame, reader_->display());
    width_ = thumbnailWidth(height_, shown.width / shown.height);
    if (!atlas_) clampThumbnailSize(services, width_, height_);
    if (!thumbnailByteSize(std::int64_t(width_) * columns_, std::int64_t(height_) * rows_)) {
      return Error(atlas_ ? ErrorId::MEDIA_GRID_DIMENSIONS_INVALID : ErrorId::MEDIA_THUMBNAIL_ALLOC_FAILED);
    }
    cellWidth_ = std::min(width_, kThumbnailRenderLimit);
    cellHeight_ = std::min(height_, kThumbnailRenderLimit);
    std::int32_t surfaceWidth = cellWidth_ * columns_, surfaceHeight = cellHeight_ * rows_;
    if (atlas_) clampThumbnailSize(services, surfaceWidth, surfaceHeight);
    surface_ = makeThumbnailSurface(surfaceWidth, surfaceHeight);
    if (!surface_ || surface_->getCanvas() == nullptr) {
      return Error(atlas_ ? ErrorId::MEDIA_OFFSCREEN_SURFACE_CREATE_FAILED : ErrorId::MEDIA_OFFSCREEN_CANVAS_GET_FAILED);
    }
    return std::nullopt;
  }

  bool complete(Result<types::Data> result) {
    auto callback = std::move(callback_);
    callback_ = nullptr;
    reader_.reset();
    surface_.reset();
    callback(std::move(result));
    return true;
  }

  ecs::Entity fill_;
  std::int32_t columns_, rows_, height_;
  bool atlas_;
  media::ThumbnailImageCallback callback_;
  std::unique_ptr<codec::VideoFrameReader> reader_;
  std::shared_ptr<gfx::Surface> surface_;
  std::int32_t width_ = 0, cellWidth_ = 0, cellHeight_ = 0;
  std::int32_t next_ = 0;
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
