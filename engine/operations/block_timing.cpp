#include "engine/operations/block_timing.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/animation_actions.h"
#include "engine/designblocks/actions/media_timing.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/timing.h"
#include "engine/entities/change_counts.h"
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
#include "engine/operations/timing_freshness.h"
#include "engine/scene/block_checks.h"

namespace qor::operations {

namespace {

using designblocks::Duration;
using designblocks::TimeOffset;

void markForLayout(ecs::Registry& registry, ecs::Entity e) {
  registry.getOrEmplace<layout::NeedsLayoutTag>(e);
}

// Marks a page's timed children for layout.
void markTimedChildren(ecs::Registry& registry, ecs::Entity page) {
  if (const auto* children = registry.tryGet<scene::Children>(page)) {
    const auto list = children->value;
    for (const ecs::Entity child : list) {
      if (!registry.valid(child) || registry.allOf<designblocks::GeneratedDesignBlockTag>(child)) continue;
      if (registry.allOf<Duration>(child)) markForLayout(registry, child);
    }
  }
}

// Marks what lays out the timing of `owner` (a page, track or scene): the
// block itself, a page's timed children, and a scene's pages with theirs
// (a scene's duration is made of its pages').
void markTimingForLayout(const entities::SceneEntitiesService& entities, ecs::Registry& registry, ecs::Entity owner) {
  markForLayout(registry, owner);
  if (registry.allOf<designblocks::Page>(owner)) markTimedChildren(registry, owner);
  if (!registry.allOf<scene::SceneTag>(owner)) return;
  for (const ecs::Entity page : designblocks::DesignBlockUtils::getPagesOfScene(owner, entities)) {
    markForLayout(registry, page);
    markTimedChildren(registry, page);
  }
}

// The block whose layout gives `block` its timing: pages, tracks and scenes
// their own; a track's child its track, which places it; none for others.
ecs::Entity timingOwner(const ecs::Registry& registry, ecs::Entity block) {
  if (registry.anyOf<designblocks::Page, designblocks::Track, scene::SceneTag>(block)) return block;
  const auto* parent = registry.tryGet<scene::Parent>(block);
  if (parent != nullptr && registry.valid(parent->value) && registry.allOf<designblocks::Track>(parent->value)) {
    return parent->value;
  }
  return ecs::nullEntity;
}

// Every block's duration and time offset, in storage order.
std::vector<std::pair<ecs::Entity, double>> timingValues(const ecs::Registry& registry) {
  std::vector<std::pair<ecs::Entity, double>> values;
  if (const auto* durations = registry.findStorage<Duration>()) {
    for (const ecs::Entity e : *durations) values.emplace_back(e, durations->get(e).value);
  }
  if (const auto* offsets = registry.findStorage<TimeOffset>()) {
    for (const ecs::Entity e : *offsets) values.emplace_back(e, offsets->get(e).value);
  }
  return values;
}

// Tracks, pages and scenes get their durations from layout, and a track's
// children their time offsets: mark the block that lays the read one out
// (timingOwner, with what its timing is made of) and run the systems once.
// Skipped while a block plays in the playback edit mode, and for a block
// whose timing a read brought up to date when the scene passes find nothing
// changed or waiting since (TimingFreshness).
Result<void> refreshTiming(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main != nullptr) {
    const auto& playing = registry.storage<designblocks::IsPlayingTag>();
    if (!playing.empty() && getSingletonComponent<editor::EditorState>(main->registry).editMode ==
                                "qor/editMode/playback") {
      return {};
    }
  }
  const ecs::Entity owner = timingOwner(registry, block);
  if (owner == ecs::nullEntity) return {};
  auto* fresh = services.getService<TimingFreshness>();
  auto* passes = services.getService<entities::ScenePasses>();
  const bool watched = fresh != nullptr && passes != nullptr && main != nullptr;
  bool unchanged = false;
  if (watched && !fresh->empty()) {
    QOR_TRY(const bool same, passes->unchangedSince(services, fresh->at()));
    unchanged = same;
  }
  if (unchanged && fresh->holds(owner)) return {};
  // The blocks refreshed before stay up to date when this refresh changes
  // none of the values their reads give.
  std::vector<std::pair<ecs::Entity, double>> before;
  if (unchanged) before = timingValues(registry);
  markTimingForLayout(entities, registry, owner);
  QOR_TRY_VOID(layOutTimelineAgain(services));
  if (watched) {
    const bool keep = unchanged && timingValues(registry) == before;
    fresh->refreshed(owner, entities::changeCountsNow(entities, *main), keep);
  }
  return {};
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
