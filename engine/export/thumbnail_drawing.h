// Thumbnails of a block drawn through the timed draw of exports: the block
// at a time of its page, rendered at most 512 pixels a side and stretched
// to the thumbnail's size, as unpremultiplied RGBA pixels. The page's
// playback time is put back when a batch of draws ends.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/export/export_pass.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::exports {

// Where a block is drawn: its page (itself for a page) and scene, and the
// block's laid-out size (zero for a block never laid out).
struct ThumbnailPlace {
  ecs::Entity page = ecs::nullEntity;
  ecs::Entity scene = ecs::nullEntity;
  float width = 0.0f;
  float height = 0.0f;
};
// The place after the scene was brought up to date, so that the place,
// size and time span are as the layout has them now (the size read through
// the witness of that pass); nothing when the block lies in no page of a
// scene, the error of a refused pass.
Result<std::optional<ThumbnailPlace>> laidOutThumbnailPlace(core::ServiceRegistry& services, ecs::Entity block);

// The page's playback time for the life of the scope, put back at its end.
class PageTimeScope {
 public:
  PageTimeScope(core::ServiceRegistry& services, ecs::Entity page);
  ~PageTimeScope();
  PageTimeScope(const PageTimeScope&) = delete;
  PageTimeScope& operator=(const PageTimeScope&) = delete;

 private:
  core::ServiceRegistry& services_;
  ecs::Entity page_;
  std::optional<double> time_;
};

using ThumbnailDraw = std::variant<Pending, Result<types::Data>>;

// The video fills below `block` draw their cached frames: their callers
// check once per step that those are complete
// (areVideoThumbnailCachesInHierarchyComplete) before drawing.
// Errors: the export pass's, "MEDIA.THUMBNAIL_UPSCALE_FAILED".
ThumbnailDraw drawThumbnailAt(core::ServiceRegistry& services, const ThumbnailPlace& place, ecs::Entity block,
                              double time, std::int32_t width, std::int32_t height);

}  // namespace qor::exports
