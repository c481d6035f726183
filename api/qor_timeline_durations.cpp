// Durations and time offsets of timed blocks. Reads that depend on the
// layout of the timeline (a page's duration follows its duration source,
// a track's its children) first refresh the timing by running the systems
// once, unless a page is being played back.
#include <cmath>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/animation_actions.h"
#include "engine/designblocks/actions/media_timing.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/designblocks/model/timing.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor {

namespace {

using designblocks::Duration;
using designblocks::TimeOffset;

void markForLayout(ecs::Registry& registry, ecs::Entity e) {
  registry.getOrEmplace<layout::NeedsLayoutTag>(e);
}

// Tracks, pages and scenes get their durations from layout: mark them (and
// a page's timed children) and run the systems once. Skipped while a block
// plays in the playback edit mode.
void refreshTiming(core::ServiceRegistry& services, ecs::Entity block) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (auto* main = services.getService<entities::MainEntitiesService>()) {
    const auto& playing = registry.storage<designblocks::IsPlayingTag>();
    if (!playing.empty() && getSingletonComponent<editor::EditorState>(main->registry).editMode ==
                                "qor/editMode/playback") {
      return;
    }
  }
  const bool page = registry.allOf<designblocks::Page>(block);
  if (!page && !registry.allOf<designblocks::Track>(block) && !registry.allOf<scene::SceneTag>(block)) return;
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
  designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, false);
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

}  // namespace

QORResult<void> QOR::setDuration(Block block, double seconds) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  auto supported = supportsDuration(entities, block);
  if (!supported.hasValue() || !supported.value()) return makeError(ErrorId::EDITOR_BLOCK_NO_DURATION_SUPPORT);
  if (seconds < 0.0) return makeError(ErrorId::EDITOR_NEGATIVE_DURATION);
  // NaN is no duration and an endless one cannot be saved: both are refused
  // before anything changes.
  if (std::isnan(seconds)) return Error(ErrorId::BLOCK_VALUE_NOT_NUMBER, {{"value", seconds}});
  if (auto error = isNotFinite(seconds)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  auto& registry = entities.registry;
  if (registry.allOf<designblocks::Page>(e) && !registry.allOf<designblocks::PageDurationSourceTag>(e)) {
    (void)setPageDurationSource(block, block);
  }
  designblocks::DesignBlockActions::setDuration(entities, e, seconds);
  designblocks::MediaTiming::fitTrimToDuration(getServices(), e, seconds);
  return {};
}

QORResult<double> QOR::getDuration(Block block) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  auto& registry = entities.registry;
  const bool scene = registry.allOf<scene::SceneTag>(e);
  if (!scene && !registry.allOf<Duration>(e)) return makeError(ErrorId::EDITOR_BLOCK_NO_DURATION);
  refreshTiming(getServices(), e);
  if (scene) return sceneDuration(entities, e);
  return registry.get<Duration>(e).value;
}

QORResult<void> QOR::setTimeOffset(Block block, double seconds) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  auto supported = supportsTimeOffset(entities, block);
  if (!supported.hasValue() || !supported.value()) return makeError(ErrorId::EDITOR_BLOCK_NO_TIME_OFFSET_SUPPORT);
  if (std::isnan(seconds)) return Error(ErrorId::BLOCK_VALUE_NOT_NUMBER, {{"value", seconds}});
  if (auto error = isNotFinite(seconds)) return std::move(*error);
  entities.registry.patch<TimeOffset>(toEntity(block), [seconds](TimeOffset& o) { o.value = seconds; });
  return {};
}

QORResult<double> QOR::getTimeOffset(Block block) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  auto supported = supportsTimeOffset(entities, block);
  if (!supported.hasValue() || !supported.value()) return makeError(ErrorId::EDITOR_BLOCK_NO_TIME_OFFSET_SUPPORT);
  refreshTiming(getServices(), toEntity(block));
  return entities.registry.get<TimeOffset>(toEntity(block)).value;
}

QORResult<double> QOR::getTotalSceneDuration(Block scene) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  const ecs::Entity e = toEntity(scene);
  if (!entities.registry.valid(e) || !entities.registry.allOf<scene::SceneTag>(e)) {
    return makeError(ErrorId::EDITOR_NO_SCENE_AVAILABLE);
  }
  return designblocks::DesignBlockUtils::collectTimedMediaBlocks(getServices(), e);
}

}  // namespace qor
