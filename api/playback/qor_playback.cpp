// Playback state: which blocks play, their playback heads and solo
// playback. Only tags and values are set here; the playback frame turns the
// page times into the local times that animations and media read.
#include <cmath>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/playback/playback_frame.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/settings/settings_access.h"

namespace qor {

namespace {

using designblocks::IsPlayingTag;
using designblocks::PlaybackTime;
using designblocks::SoloPlaybackTag;

// Live and with a playback time, else "EDITOR.BLOCK_NO_PLAYBACK_SUPPORT".
std::optional<Error> noPlayback(const entities::SceneEntitiesService& entities, Block block) {
  // A dead id and a live block without a playback time share one error here. Methods that must
  // tell the two apart go through playbackTimeCheck.
  if (isInvalid(entities, block) || !entities.registry.allOf<PlaybackTime>(toEntity(block))) {
    return Error(ErrorId::EDITOR_BLOCK_NO_PLAYBACK_SUPPORT);
  }
  return std::nullopt;
}

// The playback time check: an unknown block keeps its own error.
std::optional<Error> playbackTimeCheck(const entities::SceneEntitiesService& entities, Block block) {
  if (auto error = isInvalid(entities, block)) return error;
  // The id is known to be live by now, so the only failure left is the missing PlaybackTime.
  return noPlayback(entities, block);
}

// Takes the tag off every entity that has it. The entities are gathered first, because removing
// tags while walking their view would change the storage under the loop.
template <typename Tag>
void clearTag(ecs::Registry& registry) {
  std::vector<ecs::Entity> tagged;
  for (const ecs::Entity e : registry.view<Tag>()) tagged.push_back(e);
  for (auto it = tagged.rbegin(); it != tagged.rend(); ++it) registry.remove<Tag>(*it);
}

// Recomputes the playback frame at once after a change of playing state or time, instead of
// leaving it to the next frame. Without main entities the showAllBlocks option keeps its default.
void refreshPlaybackFrame(core::ServiceRegistry& services) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto exports = entities.registry.view<scene::ExportSceneTag>();
  designblocks::PlaybackFrameOptions options;
  options.writeBackClampedTime = false;  // the host's value stays until the next frame
  // One entity with the export tag is enough to count as exporting, so the view is only tested for
  // being non-empty.
  options.exporting = exports.begin() != exports.end();
  if (auto* main = services.getService<entities::MainEntitiesService>()) {
    options.showAllBlocks = settings::getSettings(main->registry).playback.showAllBlocks;
  }
  designblocks::updatePlaybackFrame(entities, options);
}

}  // namespace

QORResult<bool> QORPlaybackApi::isPlaying(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = noPlayback(entities, block)) return std::move(*error);
  return entities.registry.allOf<IsPlayingTag>(toEntity(block));
}

// Pages and other blocks do not play together: starting one kind stops the other. With page P
// playing, starting audio block A collects P in the stop list, since P is a page and A is not,
// while another playing audio block goes on. The steps run in a fixed order: tags, scene pass,
// edit mode, then the frame, so each one reads what the former settled.
QORResult<void> QORPlaybackApi::setPlaying(Block block, bool playing) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = noPlayback(entities, block)) return std::move(*error);
  auto& registry = entities.registry;
  const ecs::Entity e = toEntity(block);
  if (playing) {
    const bool page = registry.allOf<designblocks::Page>(e);
    std::vector<ecs::Entity> stop;
    for (const ecs::Entity other : registry.view<IsPlayingTag>()) {
      if (registry.allOf<designblocks::Page>(other) != page) stop.push_back(other);
    }
    // Starting a page ends solo playback; starting a single block leaves the solo mark alone.
    if (page) clearTag<SoloPlaybackTag>(registry);
    for (auto it = stop.rbegin(); it != stop.rend(); ++it) registry.remove<IsPlayingTag>(*it);
    // Starting a block that already plays keeps its tag, so a repeated call is accepted.
    registry.getOrEmplace<IsPlayingTag>(e);
    registry.getOrEmplace<designblocks::BeganPlaybackTag>(e);
  } else if (registry.allOf<IsPlayingTag>(e)) {
    registry.remove<IsPlayingTag>(e);
  }
  // Only the playing tags the pass settles are read after it, not a frame.
  if (auto fresh = entities::bringSceneUpToDate(servicesOf(facade()), false); !fresh.hasValue()) return fresh.error();
  // Playing a page is the playback edit mode; when the last block stops,
  // the transform mode comes back (and stops whatever still plays).
  if (registry.allOf<designblocks::Page>(e)) {
    if (auto* main = servicesOf(facade()).getService<entities::MainEntitiesService>()) {
      // Looks at the whole storage, not just at this page: if two pages play and one is stopped,
      // the storage is not empty and the playback mode stays.
      const bool anyPlaying = !registry.storage<IsPlayingTag>().empty();
      editor::setEditMode(main->registry, registry, anyPlaying ? "qor/editMode/playback" : "qor/editMode/transform");
    }
  }
  // Runs for blocks that are no page too, although they leave the edit mode unchanged.
  refreshPlaybackFrame(servicesOf(facade()));
  return {};
}

QORResult<void> QORPlaybackApi::setPlaybackTime(Block block, double seconds) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = playbackTimeCheck(entities, block)) return std::move(*error);
  if (auto error = isNotFinite(seconds)) return std::move(*error);
  // There is no upper limit here: 4.0 is stored as 4.0 even on a shorter block. The refresh below
  // does not write a clamped time back, so getPlaybackTime returns the given value right after
  // this call.
  const double value = seconds > 0.0 ? seconds : 0.0;  // negative times give 0
  entities.registry.patch<PlaybackTime>(toEntity(block), [value](PlaybackTime& t) { t.value = value; });
  refreshPlaybackFrame(servicesOf(facade()));
  return {};
}

QORResult<double> QORPlaybackApi::getPlaybackTime(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = playbackTimeCheck(entities, block)) return std::move(*error);
  return entities.registry.get<PlaybackTime>(toEntity(block)).value;
}

QORResult<bool> QORPlaybackApi::isVisibleAtCurrentPlaybackTime(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (isInvalid(entities, block)) return Error(ErrorId::BLOCK_NOT_VALID);
  // Visibility is the absence of the exclusion tag, so a live block without any playback time also
  // counts as visible unless it is tagged.
  return !entities.registry.allOf<designblocks::ExcludedInCurrentPlaybackFrameTag>(toEntity(block));
}

QORResult<void> QORPlaybackApi::setSoloPlaybackEnabled(Block block, bool enabled) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = noPlayback(entities, block)) return std::move(*error);
  // Clearing first keeps the solo mark on one block at most, and lets emplace below add a tag the
  // block may have had already. With enabled false, the mark goes from whichever block holds it.
  clearTag<SoloPlaybackTag>(entities.registry);
  if (enabled) entities.registry.emplace<SoloPlaybackTag>(toEntity(block));
  return {};
}

QORResult<bool> QORPlaybackApi::isSoloPlaybackEnabled(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = noPlayback(entities, block)) return std::move(*error);
  return entities.registry.allOf<SoloPlaybackTag>(toEntity(block));
}

}  // namespace qor
