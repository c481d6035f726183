#include "engine/operations/block_timing.h"

#include <cmath>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/animation_actions.h"
#include "engine/designblocks/actions/media_timing.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/timing.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_checks.h"
#include "engine/operations/page_duration_source.h"
#include "engine/scene/block_checks.h"

namespace qor::operations {

namespace {

using designblocks::Duration;
using designblocks::TimeOffset;

void markForLayout(ecs::Registry& registry, ecs::Entity e) {
  registry.getOrEmplace<layout::NeedsLayoutTag>(e);
}

// Tracks, pages and scenes get their durations from layout: mark them (and
// a page's timed children) and run the systems once. Skipped while a block
// plays in the playback edit mode.
Result<void> refreshTiming(core::ServiceRegistry& services, ecs::Entity block) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (auto* main = services.getService<entities::MainEntitiesService>()) {
    const auto& playing = registry.storage<designblocks::IsPlayingTag>();
    if (!playing.empty() && getSingletonComponent<editor::EditorState>(main->registry).editMode ==
                                "qor/editMode/playback") {
      return {};
    }
  }
  const bool page = registry.allOf<designblocks::Page>(block);
  if (!page && !registry.allOf<designblocks::Track>(block) && !registry.allOf<scene::SceneTag>(block)) return {};
  markForLayout(registry, block);
  if (page) {
    if (const auto* children = registry.tryGet<scene::Children>(block)) {
      const auto list = children->value;
      for (const ecs::Entity child : list) {
        if (!registry.valid(child) || registry.allOf<designblocks::GeneratedDesignBlockTag>(child)) continue;
        if (registry.allOf<Duration>(child)) markForLayout(registry, child);
      }
    }
  }
  return layOutTimelineAgain(services);
}

// A scene's duration: its pages' durations plus their time offsets.
double sceneDuration(const entities::SceneEntitiesService& entities, ecs::Entity scene) {
  const auto& registry = entities.registry;
  double total = 0.0;
  for (const ecs::Entity page : designblocks::DesignBlockUtils::getPagesOfScene(scene, entities)) {
    if (const auto* d = registry.tryGet<Duration>(page)) total += d->value;
    if (const auto* o = registry.tryGet<TimeOffset>(page)) total += o->value;
  }
  return total;
}

// A known block that carries T.
template <typename T>
bool carries(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  return scene::isKnownBlock(entities, block) && entities.registry.allOf<T>(block);
}

}  // namespace

Result<void> setDuration(core::ServiceRegistry& services, ecs::Entity block, double seconds) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!carries<Duration>(entities, block)) return makeError(ErrorId::EDITOR_BLOCK_NO_DURATION_SUPPORT);
  if (seconds < 0.0) return makeError(ErrorId::EDITOR_NEGATIVE_DURATION);
  // NaN is no duration and an endless one cannot be saved: both are refused
  // before anything changes.
  if (std::isnan(seconds)) return Error(ErrorId::BLOCK_VALUE_NOT_NUMBER, {{"value", seconds}});
  if (auto error = checkFinite(seconds)) return std::move(*error);
  auto& registry = entities.registry;
  if (registry.allOf<designblocks::Page>(block) && !registry.allOf<designblocks::PageDurationSourceTag>(block)) {
    (void)setPageDurationSource(services, block, block);
  }
  designblocks::DesignBlockActions::setDuration(entities, block, seconds);
  if (designblocks::MediaTiming::fitTrimToDuration(services, block, seconds)) return layOutTimelineAgain(services);
  return {};
}

Result<double> getDuration(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  auto& registry = entities.registry;
  const bool scene = registry.allOf<scene::SceneTag>(block);
  if (!scene && !registry.allOf<Duration>(block)) return makeError(ErrorId::EDITOR_BLOCK_NO_DURATION);
  QOR_TRY_VOID(refreshTiming(services, block));
  if (scene) return sceneDuration(entities, block);
  return registry.get<Duration>(block).value;
}

Result<void> setTimeOffset(core::ServiceRegistry& services, ecs::Entity block, double seconds) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!carries<TimeOffset>(entities, block)) return makeError(ErrorId::EDITOR_BLOCK_NO_TIME_OFFSET_SUPPORT);
  if (std::isnan(seconds)) return Error(ErrorId::BLOCK_VALUE_NOT_NUMBER, {{"value", seconds}});
  if (auto error = checkFinite(seconds)) return std::move(*error);
  entities.registry.patch<TimeOffset>(block, [seconds](TimeOffset& o) { o.value = seconds; });
  return {};
}

Result<double> getTimeOffset(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!carries<TimeOffset>(entities, block)) return makeError(ErrorId::EDITOR_BLOCK_NO_TIME_OFFSET_SUPPORT);
  QOR_TRY_VOID(refreshTiming(services, block));
  return entities.registry.get<TimeOffset>(block).value;
}

Result<double> getTotalSceneDuration(core::ServiceRegistry& services, ecs::Entity scene) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(scene) || !registry.allOf<scene::SceneTag>(scene)) {
    return makeError(ErrorId::EDITOR_NO_SCENE_AVAILABLE);
  }
  return designblocks::DesignBlockUtils::collectTimedMediaBlocks(services, scene);
}

Result<void> setTrimLength(core::ServiceRegistry& services, ecs::Entity block, double seconds) {
  QOR_TRY_VOID(designblocks::MediaTiming::setTrimLength(services, block, seconds));
  return layOutTimelineAgain(services);
}

Result<void> refitToSpeed(core::ServiceRegistry& services, ecs::Entity block) {
  QOR_TRY_VOID(designblocks::MediaTiming::refitToSpeed(services, block));
  return layOutTimelineAgain(services);
}

Result<void> layOutTimelineAgain(core::ServiceRegistry& services) {
  // Run for the timeline it lays out; nothing derived is read after it here.
  QOR_TRY_VOID(entities::bringSceneUpToDate(services, false));
  return {};
}

}  // namespace qor::operations
