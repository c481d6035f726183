/*
 * Holds the two systems that keep playback moving. The progression adds the elapsed time to the
 * PlaybackTime of playing blocks, held back while the audio output device has yet to deliver its
 * first frame. The playback system turns page times into local times through the playback frame.
 * They meet in the scene registry: a PlaybackTime written by the first reaches the local times
 * when the second next runs. With a tracker service, that run can be limited to the pages touched
 * by recorded changes; without one, every page is walked.
 */
#include "engine/designblocks/playback/playback_systems.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>
#include <utility>

#include "engine/audio/audio_context.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/playback/audio_playback.h"
#include "engine/designblocks/playback/playback_frame.h"
#include "engine/designblocks/playback/playback_frame_tracker.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/entities/update_time_service.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/settings/settings_access.h"

namespace qor::editor {

namespace {

using designblocks::BeganPlaybackTag;
using designblocks::Duration;
using designblocks::IsPlayingTag;
using designblocks::PlaybackTime;
using ecs::Entity;

constexpr double kPlaybackEndless = std::numeric_limits<double>::infinity();

// If several scenes carry the tag, the last one in the view is taken; if none does, the result is
// nullEntity.
Entity rootScene(ecs::Registry& registry) {
  Entity root = ecs::nullEntity;
  for (const Entity e : registry.view<scene::RootSceneTag>()) root = e;
  return root;
}

// A scene answers for itself, a SceneRef comes next, and a render block without one counts as part
// of the root scene. advancePlayback uses only whether the result is valid: a block without a
// scene does not advance.
Entity playbackSceneOf(ecs::Registry& registry, Entity block) {
  if (registry.allOf<scene::SceneTag>(block)) return block;
  if (const auto* ref = std::as_const(registry).tryGet<scene::SceneRef>(block)) return ref->value;
  if (registry.allOf<designblocks::RenderBlockTag>(block)) return rootScene(registry);
  return ecs::nullEntity;
}

double durationOr(const ecs::Registry& registry, Entity e, double fallback) {
  const auto* d = std::as_const(registry).tryGet<Duration>(e);
  return d != nullptr ? d->value : fallback;
}

}  // namespace

void advancePlayback(designblocks::SceneEntitiesService& entities, double deltaTime) {
  auto& registry = entities.registry;
  // A negative or NaN delta counts as 0, so the clock cannot move playback backwards.
  const double dt = deltaTime > 0.0 ? deltaTime : 0.0;
  std::vector<Entity> playing;
  for (const Entity e : registry.view<IsPlayingTag>()) {
    if (registry.allOf<PlaybackTime>(e)) playing.push_back(e);
  }
  for (const Entity b : playing) {
    // Listeners to the writes made for an earlier block may have destroyed this one or taken its
    // time away.
    if (!registry.valid(b) || !registry.allOf<PlaybackTime>(b)) continue;
    const bool solo = registry.allOf<designblocks::SoloPlaybackTag>(b);
    const Entity scene = playbackSceneOf(registry, b);
    const double own = durationOr(registry, b, kPlaybackEndless);
    Entity page = ecs::nullEntity;
    // Used as the end for solo blocks only. For a render block it becomes the Duration of its
    // first connected block, falling back to its own and then to endless.
    double length = own;
    if (const auto* ref = std::as_const(registry).tryGet<designblocks::PageRef>(b)) {
      page = ref->value;
    } else if (const auto* connections = std::as_const(registry).tryGet<designblocks::RenderBlockConnections>(b);
               connections != nullptr && registry.allOf<designblocks::RenderBlockTag>(b)) {
      // The first connected block supplies the page. With an empty list the page stays null and
      // the block is skipped below.
      if (!connections->connections.empty()) {
        const Entity c = *connections->connections.begin();
        if (registry.valid(c)) {
          if (const auto* owner = std::as_const(registry).tryGet<designblocks::PageRef>(c)) page = owner->value;
          length = durationOr(registry, c, own);
        }
      }
    }
    if (!registry.valid(scene) || !registry.valid(page)) continue;
    // A page without its duration or playback control cannot say where it
    // ends: such a block is left alone.
    const auto* control = std::as_const(registry).tryGet<designblocks::PlaybackControl>(page);
    // The reads of `control` and of the page's Duration further down rely on this check; for a
    // solo block neither is read.
    if (!solo && (control == nullptr || !registry.allOf<Duration>(page))) continue;
    double step = dt;
    // The first pass after playback began uses up the tag and adds nothing, so the frame at the
    // stored time is shown before time moves on. A block that begins at its end still wraps or
    // stops in this pass.
    if (registry.allOf<BeganPlaybackTag>(b)) {
      registry.remove<BeganPlaybackTag>(b);
      step = 0.0;
    }
    const bool looping = solo || control->looping;
    const double end = solo ? length : registry.get<Duration>(page).value;
    bool stopPage = false;
    registry.patch<PlaybackTime>(b, [&](PlaybackTime& time) {
      double t = time.value + step;
      // With an end of 10, a time of 9.98 and a step of 0.05 give 10.03, which wraps to 0.03 when
      // looping and otherwise becomes 10 and stops the page. The remainder is kept so that a loop
      // does not lose time at each turn. A loop of length 0 stays at 0, and an endless solo block
      // does not get here.
      if (t >= end) {
        if (looping) {
          t = end > 0.0 ? std::fmod(t, end) : 0.0;
        } else {
          t = end;
          stopPage = true;
        }
      }
      time.value = t;
    });
    // The tag is taken from the page, even when `b` is another block. This happens after the
    // patch, so listeners to the removal find the end time already stored.
    if (stopPage && registry.allOf<IsPlayingTag>(page)) registry.remove<IsPlayingTag>(page);
  }
}

namespace {

// The seconds this update's progression moves: the update clock's delta,
// of which only the part after the output device's first frame is heard
// while the device starts (none before it).
double heardDeltaTime(core::ServiceRegistry& services) {
  const auto* clock = services.getService<transitions::UpdateTimeService>();
  if (clock == nullptr) return 0.0;
  audio::AudioContext* context = activeAudioContext(services);
  const auto first = context != nullptr ? context->outputDeviceFirstFrameTime() : std::nullopt;
  // Without an active context, or while it reports no first frame time, the full delta counts.
  if (!first) return clock->deltaTime;
  const std::chrono::steady_clock::time_point now{std::chrono::nanoseconds(clock->lastUpdateTime)};
  if (*first >= now) return 0.0;
  // If the first frame came 0.010 s before this update and the delta is 0.033 s, only 0.010 s
  // counts. Once the device has run for longer than a delta, the whole delta does.
  return std::min(clock->deltaTime, std::chrono::duration<double>(now - *first).count());
}

}  // namespace

void PlaybackProgressionSystem::update(core::ServiceRegistry& services) const {
  advancePlayback(services.get<designblocks::SceneEntitiesService>(), heardDeltaTime(services));
}

namespace {

// The pages whose walk reaches the changed blocks (their pages and the
// pages above those), once each.
std::vector<ecs::Entity> pagesOf(const ecs::Registry& registry, const std::vector<ecs::Entity>& changes) {
  std::vector<ecs::Entity> pages;
  for (const ecs::Entity block : changes) {
    ecs::Entity at = block;
    // The climb goes on past the first page found, since that page may lie below another. The step
    // count ends it even if the parent links form a cycle: no proper chain is longer than the
    // number of living entities.
    for (std::size_t steps = registry.alive() + 1; steps > 0 && registry.valid(at); --steps) {
      if (registry.allOf<designblocks::Page>(at) && std::find(pages.begin(), pages.end(), at) == pages.end()) {
        pages.push_back(at);
      }
      const auto* parent = std::as_const(registry).tryGet<scene::Parent>(at);
      if (parent == nullptr) break;
      at = parent->value;
    }
  }
  return pages;
}

// Keeps the tracker from taking the frame's own writes for changes.
struct MutedFrame {
  designblocks::PlaybackFrameTracker& tracker;
  // Counted rather than set, so that an inner guard going away does not end the muting of an outer
  // one.
  explicit MutedFrame(designblocks::PlaybackFrameTracker& t) : tracker(t) { ++tracker.muted; }
  ~MutedFrame() { --tracker.muted; }
  MutedFrame(const MutedFrame&) = delete;
  MutedFrame& operator=(const MutedFrame&) = delete;
};

// With the tracker: the pages the changes reach, when nothing the frame
// reads for every page changed since the last run; every page otherwise.
void updateTrackedFrame(designblocks::SceneEntitiesService& entities, const designblocks::PlaybackFrameOptions& options,
                        designblocks::PlaybackFrameTracker& tracker) {
  auto& registry = entities.registry;
  tracker.connect(registry);
  const auto playing = registry.view<designblocks::IsPlayingTag>();
  const bool anythingPlaying = playing.begin() != playing.end();
  const auto* marked = registry.findStorage<designblocks::InExportHierarchyTag>();
  // Must be worked out before `everything` is set below. Export marks rule out the short walk for
  // as long as any exist, not only when they change.
  const bool same = !tracker.everything && !tracker.nestedPages && tracker.playing == anythingPlaying &&
                    tracker.showAll == options.showAllBlocks && tracker.exporting == options.exporting &&
                    (marked == nullptr || marked->empty());
  const std::vector<ecs::Entity> changes = std::move(tracker.changes);
  tracker.changes.clear();
  // If the frame throws, the flag stays set and the next run walks every page, which makes up for
  // the changes already taken out.
  tracker.everything = true;  // until the frame is through
  const MutedFrame muted(tracker);
  // Starts as true so that the full walk below runs when the short one is not allowed. It also
  // runs when the short walk meets a nested page, because its result cannot be relied on then.
  bool nested = true;
  if (same) {
    // Without changes the list is empty: no page is walked and only the solo blocks get their
    // times.
    const std::vector<ecs::Entity> pages = pagesOf(registry, changes);
    nested = designblocks::updatePlaybackFrameOf(entities, options, &pages);
  }
  if (nested) nested = designblocks::updatePlaybackFrameOf(entities, options, nullptr);
  tracker.nestedPages = nested;
  tracker.playing = anythingPlaying;
  tracker.showAll = options.showAllBlocks;
  tracker.exporting = options.exporting;
  tracker.everything = false;
}

}  // namespace

void PlaybackSystem::update(core::ServiceRegistry& services) const {
  auto& entities = services.get<designblocks::SceneEntitiesService>();
  designblocks::PlaybackFrameOptions options;
  // The scene's export mark, not a request: an export holds the scene
  // across ordinary passes (a video export's frames), which carry none.
  const auto exports = entities.registry.view<scene::ExportSceneTag>();
  options.exporting = exports.begin() != exports.end();
  // The setting is read from the main registry, not the scene's; without that service, showing all
  // blocks stays off.
  if (auto* main = services.getService<entities::MainEntitiesService>()) {
    options.showAllBlocks = settings::getSettings(main->registry).playback.showAllBlocks;
  }
  if (auto* tracker = services.getService<designblocks::PlaybackFrameTracker>()) {
    updateTrackedFrame(entities, options, *tracker);
  } else {
    designblocks::updatePlaybackFrame(entities, options);
  }
}

}  // namespace qor::editor
