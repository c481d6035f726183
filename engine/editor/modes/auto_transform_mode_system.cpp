/*
 * Listeners on component updates only set a flag in a monitor kept in the scene registry's
 * context; the system's update reads that flag and switches the mode. The monitor passes from idle
 * to monitoring when playback is first seen, then to armed once the grace period is over, and back
 * to idle on a detected change or when playback ends. Listeners ignore what happens before arming.
 * The connections are made once by the first update and stay in place in all modes.
 */
#include "engine/editor/modes/auto_transform_mode_system.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/update_time_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using Entities = entities::SceneEntitiesService;

// In seconds of elapsed time. With playback first seen at 10.0, an update at 10.1 still waits and
// one at 10.25 arms the monitor.
constexpr double kGracePeriod = 0.2;

// Lives in the scene registry's context, which owns it.
struct ComponentChangeMonitor {
  // Listeners count changes only while this is set. It implies `monitoring`.
  bool armed = false;
  bool monitoring = false;
  // Set by the listeners, and acted on only by the system's update, so the mode does not change in
  // the middle of a component update.
  bool changeDetected = false;
  double monitoringStartTime = 0.0;
  // Last known playback control of each block. The listener runs when the new value is already in
  // place, so the old one must be kept here for comparison.
  std::unordered_map<ecs::Entity, db::PlaybackControl> playbackControlSnapshot;

  void reset() {
    armed = monitoring = changeDetected = false;
    monitoringStartTime = 0.0;
    playbackControlSnapshot.clear();
  }
};

// The way from a listener, which gets only the registry, to the block queries.
struct MonitoredEntities {
  Entities* entities = nullptr;
};

// A block without a kind, or with one outside the list, is not watched.
bool watchedKind(const ecs::Registry& reg, ecs::Entity e) {
  static constexpr std::string_view kKinds[] = {"image", "video", "sticker", "text", "caption", "shape", "group", "audio"};
  const auto* kind = reg.tryGet<db::DesignBlockKind>(e);
  if (kind == nullptr) return false;
  for (const std::string_view k : kKinds) {
    if (kind->value == k) return true;
  }
  return false;
}

// The widest filter: pages and generated blocks count too, unlike with the two filters below.
bool isAnyBlock(const Entities& entities, ecs::Entity e) { return entities.registry.allOf<db::DesignBlockTag>(e); }

// Placement and size are watched on fewer blocks than content: cameras, scenes, pages and stacks
// are left out here, whatever their kind.
bool isWatchedForTransform(const Entities& entities, ecs::Entity e) {
  const auto& reg = entities.registry;
  if (!reg.allOf<db::DesignBlockTag>(e)) return false;
  if (reg.anyOf<db::Camera, scene::SceneTag, db::RenderBlockTag, db::GeneratedDesignBlockTag, db::PageTag, db::Stack>(e)) {
    return false;
  }
  return watchedKind(reg, e);
}

// Does not exclude pages or stacks by tag as the transform filter does, but the kind must still be
// in the list.
bool isWatchedForContent(const Entities& entities, ecs::Entity e) {
  const auto& reg = entities.registry;
  if (!reg.allOf<db::DesignBlockTag>(e) || reg.anyOf<db::RenderBlockTag, db::GeneratedDesignBlockTag>(e)) return false;
  return watchedKind(reg, e);
}

// The armed monitor and the scene entities, or nulls.
std::pair<ComponentChangeMonitor*, Entities*> armedMonitor(ecs::Registry& reg) {
  auto* monitor = reg.ctx().find<ComponentChangeMonitor>();
  if (monitor == nullptr || !monitor->armed) return {nullptr, nullptr};
  const auto* entities = reg.ctx().find<MonitoredEntities>();
  if (entities == nullptr || entities->entities == nullptr) return {nullptr, nullptr};
  return {monitor, entities->entities};
}

// The filter is a template argument because a listener is connected as a plain function with no
// state of its own; each filter thus yields its own listener.
template <bool (*Filter)(const Entities&, ecs::Entity)>
void onWatchedComponentUpdated(ecs::Registry& reg, ecs::Entity e) {
  const auto [monitor, entities] = armedMonitor(reg);
  if (monitor != nullptr && Filter(*entities, e)) monitor->changeDetected = true;
}

// Muting and looping refresh the kept copy without counting; a change of
// volume, or a block that had no playback control when the monitor armed,
// counts; the speed alone is neither counted nor kept.
void onPlaybackControlUpdated(ecs::Registry& reg, ecs::Entity e) {
  const auto [monitor, entities] = armedMonitor(reg);
  if (monitor == nullptr || !reg.allOf<db::DesignBlockTag>(e)) return;
  const auto* current = reg.tryGet<db::PlaybackControl>(e);
  if (current == nullptr) return;
  const auto found = monitor->playbackControlSnapshot.find(e);
  // The block is added to the snapshot as well, so its later updates are compared like those of
  // the others.
  if (found == monitor->playbackControlSnapshot.end()) {
    monitor->changeDetected = true;
    monitor->playbackControlSnapshot.emplace(e, *current);
    return;
  }
  const db::PlaybackControl& kept = found->second;
  const bool sameVolume = kept.volume == current->volume;
  // With volume 1 kept, muting alone gets past this line and refreshes the copy but sets no flag;
  // a following change to volume 0.5 sets it.
  if (kept.muted == current->muted && kept.looping == current->looping && sameVolume) return;
  found->second = *current;
  if (!sameVolume) monitor->changeDetected = true;
}

void snapshotPlaybackControls(Entities& entities, ComponentChangeMonitor& monitor) {
  monitor.playbackControlSnapshot.clear();
  auto& reg = entities.registry;
  for (const ecs::Entity e : reg.view<db::PlaybackControl, db::DesignBlockTag>()) {
    monitor.playbackControlSnapshot.emplace(e, reg.get<db::PlaybackControl>(e));
  }
}

template <typename T, auto Listener>
void listen(ecs::Registry& reg) {
  // Disconnecting first leaves one connection when the setup runs again after another onAdded.
  reg.onUpdate<T>().template disconnect<Listener>();
  reg.onUpdate<T>().template connect<Listener>();
}

// The props of the shape types whose outline is drawn from a few values of
// them (IDesignBlock::outlineProps of a type whose outline is no stored path
// data), each once.
std::vector<ecs::StorageBase*> shapeParameterProps(db::DesignBlocksRegistry& types, ecs::Registry& reg) {
  std::vector<ecs::StorageBase*> found;
  types.forEach([&](db::IDesignBlock& type) {
    // Types whose outline comes from path data are passed over.
    if (type.outlineFromPathData()) return;
    ecs::StorageBase* props = type.outlineProps(reg);
    // Two types may name the same storage, hence the search before adding.
    if (props != nullptr && std::find(found.begin(), found.end(), props) == found.end()) found.push_back(props);
  });
  return found;
}

// The fourteen watched components are fixed by the definition of this mode:
// the placement and size, the fill and text content, the opacity, the
// adjustments, the playback control and the props of the five shapes drawn
// from parameters (star, polygon, rectangle, ellipse and line), which the
// shape types name.
void setUp(Entities& entities, db::DesignBlocksRegistry& types) {
  auto& reg = entities.registry;
  reg.ctx().emplace<ComponentChangeMonitor>();
  reg.ctx().emplace<MonitoredEntities>(MonitoredEntities{&entities});
  constexpr auto transform = &onWatchedComponentUpdated<&isWatchedForTransform>;
  constexpr auto content = &onWatchedComponentUpdated<&isWatchedForContent>;
  constexpr auto any = &onWatchedComponentUpdated<&isAnyBlock>;
  listen<layout::Position, transform>(reg);
  listen<layout::Size, transform>(reg);
  listen<scene::EulerRotation, transform>(reg);
  listen<scene::Scale, transform>(reg);
  listen<db::Fill, content>(reg);
  listen<db::Text, content>(reg);
  listen<types::Opacity, any>(reg);
  listen<db::Adjustments, any>(reg);
  listen<db::PlaybackControl, &onPlaybackControlUpdated>(reg);
  // The component types behind these storages are not known here, so the connection goes through
  // the storage base instead of `listen`.
  for (ecs::StorageBase* props : shapeParameterProps(types, reg)) {
    props->onUpdate().disconnect<any>();
    props->onUpdate().connect<any>();
  }
}

}  // namespace

// True from the first update that sees playback until the one that arms the monitor.
bool AutoTransformModeSystem::awaitsGracePeriod(ecs::Registry& scene) {
  const auto* monitor = scene.ctx().find<ComponentChangeMonitor>();
  return monitor != nullptr && monitor->monitoring && !monitor->armed;
}

void AutoTransformModeSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>();
  // Has to come before the lookup below, since the setup puts the monitor into the context.
  if (setupPending_) {
    setUp(entities, registry.get<db::DesignBlocksRegistry>());
    setupPending_ = false;
  }
  auto* monitor = entities.registry.ctx().find<ComponentChangeMonitor>();
  if (monitor == nullptr) return;
  const bool playback = getSingletonComponent<EditorState>(main.registry).editMode == "qor/editMode/playback";
  const double now = registry.get<transitions::UpdateTimeService>().elapsedTime;
  if (!playback) {
    // Playback ended by other means: dropping the state here gives the next playback a full grace
    // period of its own.
    if (monitor->monitoring) monitor->reset();
    return;
  }
  // The update that first sees playback only notes the time; arming is left to a later one.
  if (!monitor->monitoring) {
    monitor->reset();
    monitor->monitoring = true;
    monitor->monitoringStartTime = now;
    return;
  }
  if (now - monitor->monitoringStartTime >= kGracePeriod && !monitor->armed) {
    monitor->armed = true;
    monitor->changeDetected = false;
    // Taken at the moment of arming, so volume changes made during the grace period are part of
    // the baseline and do not count.
    snapshotPlaybackControls(entities, *monitor);
  }
  // Cannot hold in the update that arms, as the flag was just cleared; the earliest switch is one
  // update later.
  if (monitor->armed && monitor->changeDetected) {
    // Reset before the mode is set, so component updates caused by the switch find the monitor
    // disarmed.
    monitor->reset();
    setEditMode(main.registry, entities.registry, kTransformEditModeId);
  }
}

}  // namespace qor::editor
