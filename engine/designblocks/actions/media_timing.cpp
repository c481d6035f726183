/*
 * Converts between seconds and the fractions held in Trim, and keeps the duration of the blocks
 * showing a medium in line with its trimmed part. Most paths run the same way: check the
 * components, ask totalDuration for the length of the loaded file, then scale by that length and
 * the playback speed. A medium that is not loaded therefore ends those paths with an error before
 * a component is changed. For a fill, durations reach the design blocks through
 * RenderBlockConnections; an audio block carries its own.
 */
#include "engine/designblocks/actions/media_timing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/animation_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/layout/layout_components.h"

namespace qor::designblocks::MediaTiming {

namespace {

ecs::Registry& sceneRegistry(core::ServiceRegistry& services) {
  return services.get<entities::SceneEntitiesService>().registry;
}

// Asks for PlaybackControl as well as Trim, because the trim functions go on to read the speed
// with a plain get.
Result<void> checkTrim(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& registry = sceneRegistry(services);
  if (!registry.valid(block) || !registry.allOf<Trim, PlaybackControl>(block)) {
    return Error(ErrorId::EDITOR_BLOCK_NO_TRIM_SUPPORT);
  }
  return {};
}

// The block must have PlaybackControl; checkTrim ensures it for the callers.
float speedOf(const ecs::Registry& registry, ecs::Entity block) { return registry.get<PlaybackControl>(block).speed; }

// Gives every block that shows the medium (the design blocks of a fill, or
// the audio block itself) the duration `seconds` and marks it for layout.
void fitDurations(core::ServiceRegistry& services, ecs::Entity block, double seconds) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  if (registry.allOf<RenderBlockTag, RenderBlockConnections>(block)) {
    // Copied, so that the loop does not depend on the component while setDuration runs.
    const auto connections = registry.get<RenderBlockConnections>(block).connections;
    for (const ecs::Entity user : connections) {
      if (registry.valid(user) && registry.allOf<Duration>(user)) DesignBlockActions::setDuration(entities, user, seconds);
    }
  }
  if (registry.allOf<Duration>(block)) DesignBlockActions::setDuration(entities, block, seconds);
  registry.getOrEmplace<layout::NeedsLayoutTag>(block);
}

Result<void> notNumber(double seconds) {
  if (std::isnan(seconds)) return Error(ErrorId::BLOCK_VALUE_NOT_NUMBER, {{"value", seconds}});
  return {};
}

}  // namespace

std::optional<std::string> mediumURI(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const auto& registry = entities.registry;
  if (const auto* source = std::as_const(registry).tryGet<VideoFillSource>(block)) {
    // The source in use wins. Without it, a fill with a source set answers with the set's first
    // entry.
    if (!source->currentURI.empty()) return source->currentURI;
    const auto* fill = std::as_const(registry).tryGet<VideoFill>(block);
    // An empty string still means a video without a file, unlike nullopt, which totalDuration
    // reports as an unsupported block type.
    if (fill == nullptr) return std::string();
    return fill->sourceSet.empty() ? fill->fileURI : fill->sourceSet.begin()->uri;
  }
  if (const auto* audio = std::as_const(registry).tryGet<Audio>(block)) return audio->fileURI;
  return std::nullopt;
}

Result<double> totalDuration(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!entities.registry.valid(block)) {
    return Error(ErrorId::EDITOR_AV_BLOCK_INVALID_WITH_HINT, {{"id", std::int64_t(std::uint32_t(block))}});
  }
  const auto uri = mediumURI(entities, block);
  if (!uri) return Error(ErrorId::EDITOR_AV_OPERATION_BLOCK_TYPE_UNSUPPORTED);
  const compute::VideoLoadResult loaded =
      compute::getVideoContainer(services, *uri, resource::ResourceLifetime::Referenced);
  if (!loaded.value) {
    return Error(entities.registry.allOf<VideoFill>(block) ? ErrorId::EDITOR_VIDEO_NOT_LOADED
                                                           : ErrorId::EDITOR_AUDIO_NOT_LOADED);
  }
  const double d = loaded.value->getDuration();
  // Written as a negated comparison so that NaN is refused together with negative durations.
  if (!(d >= 0.0)) return Error(ErrorId::EDITOR_AV_DURATION_UNDEFINED);
  return d;
}

Result<void> setTrimOffset(core::ServiceRegistry& services, ecs::Entity block, double seconds) {
  if (auto checked = checkTrim(services, block); !checked.hasValue()) return checked;
  if (auto number = notNumber(seconds); !number.hasValue()) return number;
  auto total = totalDuration(services, block);
  if (!total.hasValue()) return total.error();
  // The test for 0 avoids 0/0 on a medium of length 0. An offset of 3 seconds in a 12 second
  // medium is stored as 0.25.
  const double f = seconds == 0.0 ? 0.0 : seconds / total.value();
  const double stored = std::min(std::max(f, 0.0), 1.0);
  // NaN passes through min and max, for instance from infinity divided by infinity, and is stored
  // as 0.
  sceneRegistry(services).patch<Trim>(block, [stored](Trim& t) { t.offset = std::isnan(stored) ? 0.0 : stored; });
  return {};
}

Result<double> getTrimOffset(core::ServiceRegistry& services, ecs::Entity block) {
  if (auto checked = checkTrim(services, block); !checked.hasValue()) return checked.error();
  auto total = totalDuration(services, block);
  if (!total.hasValue()) return total.error();
  const auto& registry = sceneRegistry(services);
  const double r = registry.get<Trim>(block).offset * total.value() / double(speedOf(registry, block));
  // Catches 0/0, as with an offset of 0 at speed 0.
  if (std::isnan(r)) return Error(ErrorId::EDITOR_TRIM_OFFSET_UNDEFINED);
  return r;
}

Result<void> setTrimLength(core::ServiceRegistry& services, ecs::Entity block, double seconds) {
  if (auto checked = checkTrim(services, block); !checked.hasValue()) return checked;
  if (auto number = notNumber(seconds); !number.hasValue()) return number;
  auto total = totalDuration(services, block);
  if (!total.hasValue()) return total.error();
  auto& registry = sceneRegistry(services);
  const float speed = speedOf(registry, block);
  // Timeline seconds times speed give seconds of the medium: 3 seconds at speed 2 use 6 of 10
  // seconds, so 0.6 is stored.
  const double f = seconds * double(speed) / total.value();
  const double stored = std::isnan(f) ? 0.0 : std::min(std::max(f, 0.0), 1.0);
  registry.patch<Trim>(block, [stored](Trim& t) { t.length = stored; });
  // A looping medium can fill a block longer than its trimmed part, so the durations are left as
  // they are.
  if (registry.get<PlaybackControl>(block).looping) return {};
  // Uses the fraction before clamping: 20 seconds asked of a 10 second medium at speed 1 store a
  // length of 1.0, yet the blocks get 20 seconds. A speed of 0 or less counts as 1 here.
  const double d = f * total.value() / double(speed > 0.0f ? speed : 1.0f);
  // With a medium of length 0 the product is NaN, and the requested seconds are used directly.
  fitDurations(services, block, std::isnan(d) ? seconds : d);
  return {};
}

Result<double> getTrimLength(core::ServiceRegistry& services, ecs::Entity block) {
  if (auto checked = checkTrim(services, block); !checked.hasValue()) return checked.error();
  auto total = totalDuration(services, block);
  if (!total.hasValue()) return total.error();
  const auto& registry = sceneRegistry(services);
  return registry.get<Trim>(block).length * total.value() / double(speedOf(registry, block));
}

bool fitTrimToDuration(core::ServiceRegistry& services, ecs::Entity block, double seconds) {
  const auto& registry = sceneRegistry(services);
  ecs::Entity medium = block;
  // A block with a live fill is judged by that fill; otherwise the block is its own medium, as
  // with audio.
  if (const auto* fill = std::as_const(registry).tryGet<Fill>(block); fill != nullptr && registry.valid(fill->value)) medium = fill->value;
  const auto* control = std::as_const(registry).tryGet<PlaybackControl>(medium);
  if (control == nullptr || control->looping || !registry.allOf<Trim>(medium)) return false;
  (void)setTrimLength(services, medium, seconds);
  // The result of setTrimLength is dropped, so true says that the medium is one that follows the
  // duration, also when it is not loaded yet.
  return true;
}

// The block must have PlaybackControl. The stored fraction stays the same; what changes is the
// time it takes to play.
Result<void> refitToSpeed(core::ServiceRegistry& services, ecs::Entity block) {
  auto total = totalDuration(services, block);
  if (!total.hasValue()) return total.error();
  auto& registry = sceneRegistry(services);
  const auto& control = std::as_const(registry).get<PlaybackControl>(block);
  if (control.looping) {
    registry.getOrEmplace<layout::NeedsLayoutTag>(block);
    return {};
  }
  const auto* trim = std::as_const(registry).tryGet<Trim>(block);
  // Without Trim the whole medium plays. Half of a 10 second medium at speed 2 gives the blocks
  // 2.5 seconds.
  const double length = trim != nullptr ? trim->length : 1.0;
  fitDurations(services, block, length * total.value() / double(control.speed));
  return {};
}

}  // namespace qor::designblocks::MediaTiming
