#include "engine/export/thumbnail_drawing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/export/export_job.h"
#include "engine/export/render_mode.h"
#include "engine/export/thumbnail_pixels.h"
#include "engine/export/timed_draw.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::exports {

Result<std::optional<ThumbnailPlace>> laidOutThumbnailPlace(core::ServiceRegistry& services, ecs::Entity block) {
  QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, true));
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  ThumbnailPlace place;
  if (registry.allOf<designblocks::PageTag>(block)) {
    place.page = block;
  } else if (const auto* ref = registry.tryGet<designblocks::PageRef>(block)) {
    place.page = ref->value;
  }
  if (!registry.valid(place.page)) return std::optional<ThumbnailPlace>();
  place.scene = designblocks::DesignBlockUtils::getSceneOfBlock(entities, place.page);
  if (!registry.valid(place.scene)) return std::optional<ThumbnailPlace>();
  if (const auto* frame = designblocks::frameOf(fresh, registry, block)) {
    place.width = frame->dimensions.x;
    place.height = frame->dimensions.y;
  }
  return std::optional<ThumbnailPlace>(place);
}

PageTimeScope::PageTimeScope(core::ServiceRegistry& services, ecs::Entity page) : services_(services), page_(page) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (const auto* time = registry.tryGet<designblocks::PlaybackTime>(page)) time_ = time->value;
}

PageTimeScope::~PageTimeScope() {
  auto& registry = services_.get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(page_)) return;
  if (time_) {
    registry.emplaceOrReplace<designblocks::PlaybackTime>(page_, designblocks::PlaybackTime{*time_});
  } else {
    registry.remove<designblocks::PlaybackTime>(page_);
  }
}

ThumbnailDraw drawThumbnailAt(core::ServiceRegistry& services, const ThumbnailPlace& place, ecs::Entity block,
                              double time, std::int32_t width, std::int32_t height) {
  ExportJob job;
  job.useTargetSize = true;
  job.drawBlocksInError = true;
  job.targetWidth = float(std::min(width, kThumbnailRenderLimit));
  job.targetHeight = float(std::min(height, kThumbnailRenderLimit));
  const std::uint32_t mode = renderMode(services);
  setRenderMode(services, 2);
  PassOutcome outcome = drawAtTime(services, place.page, block, place.scene, time, job);
  setRenderMode(services, mode);
  if (std::holds_alternative<Pending>(outcome)) return Pending{};
  auto& drawn = std::get<Result<ExportedFile>>(outcome);
  if (!drawn.hasValue()) return Result<types::Data>(drawn.error());
  const auto drawnWidth = std::int32_t(std::max(1L, std::lround(drawn.value().size.width)));
  const auto drawnHeight = std::int32_t(std::max(1L, std::lround(drawn.value().size.height)));
  return scaleRgbaPixels(drawn.value().data, drawnWidth, drawnHeight, width, height);
}

}  // namespace qor::exports
