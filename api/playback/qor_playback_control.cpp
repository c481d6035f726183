// The playback settings of a time-based medium (audio blocks, video fills
// and pages carry PlaybackControl): looping, mute, volume and speed. A video
// fill played faster than 3 is silenced (force-muted) without its mute
// switch changing.
#include <algorithm>
#include <cmath>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/operations/block_timing.h"

namespace qor {

namespace {

using designblocks::PlaybackControl;

// The limit itself is still allowed: at exactly 3 a video fill is audible, and 3 is also the
// highest speed for media that are no video fill.
constexpr float kForceMuteSpeed = 3.0f;

// The playback-control check: a live design block with PlaybackControl.
std::optional<Error> controlCheck(QOR& qor, Block block) {
  // An error from the support query, such as the one for a dead id, is passed on unchanged; only a
  // live block that answers false gets the playback control error.
  auto supported = qor.supportsPlaybackControl(block);
  if (!supported.hasValue()) return supported.error();
  if (!supported.value()) return Error(ErrorId::EDITOR_BLOCK_NO_PLAYBACK_CONTROL_SUPPORT);
  return std::nullopt;
}

// Call this only after controlCheck has passed, since the component must exist. The reference
// points into the registry, so read it at once and do not hold it across changes.
const PlaybackControl& controlOf(QOR& qor, Block block) {
  return servicesOf(qor).get<entities::SceneEntitiesService>().registry.get<PlaybackControl>(toEntity(block));
}

// Has the same precondition as controlOf. The change edits the component in place, so a setter for
// one setting leaves the other settings as they were.
template <typename Change>
void patchControl(QOR& qor, Block block, Change&& change) {
  servicesOf(qor).get<entities::SceneEntitiesService>().registry.patch<PlaybackControl>(toEntity(block), change);
}

// Worked out from the current speed on each call and stored nowhere, so slowing a video fill from
// 4 to 2 ends the silence with no further step.
bool forceMuted(QOR& qor, Block block) {
  const auto& registry = servicesOf(qor).get<entities::SceneEntitiesService>().registry;
  return registry.allOf<designblocks::VideoFill>(toEntity(block)) && controlOf(qor, block).speed > kForceMuteSpeed;
}

}  // namespace

QORResult<void> QORPlaybackApi::setLooping(Block block, bool looping) {
  if (auto error = controlCheck(facade(), block)) return std::move(*error);
  patchControl(facade(), block, [looping](PlaybackControl& c) { c.looping = looping; });
  return {};
}

QORResult<bool> QORPlaybackApi::isLooping(Block block) {
  if (auto error = controlCheck(facade(), block)) return std::move(*error);
  return controlOf(facade(), block).looping;
}

QORResult<void> QORPlaybackApi::setMuted(Block block, bool muted) {
  if (auto error = controlCheck(facade(), block)) return std::move(*error);
  patchControl(facade(), block, [muted](PlaybackControl& c) { c.muted = muted; });
  return {};
}

QORResult<bool> QORPlaybackApi::isMuted(Block block) {
  if (auto error = controlCheck(facade(), block)) return std::move(*error);
  // Combines the switch and the speed rule: a video fill at speed 4 with its switch off reads as
  // muted, and keeps doing so after setMuted(false).
  return controlOf(facade(), block).muted || forceMuted(facade(), block);
}

QORResult<bool> QORPlaybackApi::isForceMuted(Block block) {
  if (auto error = controlCheck(facade(), block)) return std::move(*error);
  return forceMuted(facade(), block);
}

QORResult<void> QORPlaybackApi::setVolume(Block block, float volume) {
  if (auto error = controlCheck(facade(), block)) return std::move(*error);
  // Out-of-range values are clamped, not refused; NaN counts as silence.
  const float clamped = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  // A volume of 1.7 is stored as 1 and -0.2 as 0. The mute switch is a separate field, so unmuting
  // brings back the volume set before.
  patchControl(facade(), block, [clamped](PlaybackControl& c) { c.volume = clamped; });
  return {};
}

QORResult<float> QORPlaybackApi::getVolume(Block block) {
  if (auto error = controlCheck(facade(), block)) return std::move(*error);
  return controlOf(facade(), block).volume;
}

QORResult<float> QORPlaybackApi::getPlaybackSpeed(Block block) {
  if (auto error = controlCheck(facade(), block)) return std::move(*error);
  return controlOf(facade(), block).speed;
}

QORResult<void> QORPlaybackApi::setPlaybackSpeed(Block block, float speed) {
  if (auto error = controlCheck(facade(), block)) return std::move(*error);
  // NaN needs its own test, because comparisons with it are false and it would slip through both
  // limits below.
  if (std::isnan(speed)) return Error(ErrorId::BLOCK_VALUE_NOT_NUMBER, {{"value", double(speed)}});
  if (speed < 0.25f) return Error(ErrorId::EDITOR_PLAYBACK_SPEED_TOO_LOW, {{"speed", double(speed)}});
  const auto& registry = servicesOf(facade()).get<entities::SceneEntitiesService>().registry;
  // A speed of 4 passes for a video fill but is refused for an audio block; 3 passes for both.
  if (speed > kForceMuteSpeed && !registry.allOf<designblocks::VideoFill>(toEntity(block))) {
    return Error(ErrorId::EDITOR_PLAYBACK_SPEED_OUT_OF_RANGE, {{"speed", double(speed)}});
  }
  patchControl(facade(), block, [speed](PlaybackControl& c) { c.speed = speed; });
  // The speed must be stored before this call, which is given only the block and not the new
  // speed. An error from the refit becomes the result of the method.
  if (auto refit = operations::refitToSpeed(servicesOf(facade()), toEntity(block)); !refit.hasValue()) {
    return refit.error();
  }
  return {};
}

}  // namespace qor
