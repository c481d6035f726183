/*
 * Splits in two stages: split refuses an unknown block and a NaN time, then splitChecked does the
 * work and gives any failure as plain text, which split wraps into one error. The order inside
 * splitChecked matters: duration and offset are read while the block is still whole, then the copy
 * is made, both parts are timed, and trims, track and selection follow.
 */
#include "engine/operations/block_split.h"

#include <algorithm>
#include <cmath>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/media_timing.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/operations/block_fill.h"
#include "engine/operations/block_hierarchy.h"
#include "engine/operations/block_lifecycle.h"
#include "engine/operations/block_metadata.h"
#include "engine/operations/block_selection.h"
#include "engine/operations/block_timing.h"
#include "engine/result/error_cause.h"
#include "engine/scene/block_checks.h"

namespace qor::operations {

namespace {

constexpr const char* kTrackType = "//velmar.qor/track";

struct SplitFailure {
  std::string reason;
};

// Lets steps with different result types share one early return: an empty optional means the step
// succeeded.
template <typename T>
std::optional<SplitFailure> failedStep(const Result<T>& result) {
  if (result.hasValue()) return std::nullopt;
  return SplitFailure{errorChainText(result.error())};
}

// The part of the medium of `first` that now ends at `time` is where the
// medium of `second` goes on. Trim offsets are seconds of the medium, trim
// lengths seconds of the timeline; a medium that loops starts again.
void continueTrim(core::ServiceRegistry& services, ecs::Entity first, ecs::Entity second, double time, double duration) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(first) || !registry.allOf<designblocks::Trim>(first)) return;
  auto startOffset = designblocks::MediaTiming::getTrimOffset(services, first);
  // Trims are best effort: an offset that cannot be read ends the work here without failing the
  // split, and the results of the setters below are dropped too.
  if (!startOffset.hasValue()) return;
  bool looping = false;
  double speed = 1.0;
  if (const auto* control = registry.tryGet<designblocks::PlaybackControl>(first)) {
    looping = control->looping;
    speed = static_cast<double>(control->speed);
  }
  (void)designblocks::MediaTiming::setTrimLength(services, first, time);
  (void)designblocks::MediaTiming::setTrimOffset(services, second, looping ? 0.0 : speed * (startOffset.value() + time));
  (void)designblocks::MediaTiming::setTrimLength(services, second, duration - time);
  (void)layOutTimelineAgain(services);
}

// The trim is looked for on the fill, or on the block itself when getFill fails, so that failure
// is a case and not an error. If just the copy lacks a fill, no trim changes.
void adjustTrims(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity copy, double time, double duration) {
  auto fill = getFill(services, block);
  if (!fill.hasValue()) return continueTrim(services, block, copy, time, duration);
  auto copyFill = getFill(services, copy);
  if (copyFill.hasValue()) continueTrim(services, fill.value(), copyFill.value(), time, duration);
}

// An empty result means success. In a track the copy goes right behind the block; under another
// kind of parent a new track takes the block's place and receives both, block first.
std::optional<SplitFailure> placeInTrack(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity copy) {
  auto parent = getParent(services, block);
  if (auto failure = failedStep(parent)) return failure;
  auto parentType = getType(services, parent.value());
  if (auto failure = failedStep(parentType)) return failure;
  auto children = getChildren(services, parent.value());
  if (auto failure = failedStep(children)) return failure;
  const auto& list = children.value();
  const auto found = std::find(list.begin(), list.end(), block);
  // Equals the list's size when the block is not found; both branches test for that before using
  // it.
  const auto index = static_cast<std::uint32_t>(found - list.begin());
  if (parentType.value() == kTrackType) {
    if (found == list.end()) return SplitFailure{"Could not find original block in parent track's children"};
    // A block at index 2 puts its copy at index 3.
    return failedStep(insertChild(services, parent.value(), copy, index + 1));
  }
  if (found == list.end()) return SplitFailure{"Could not find block in parent's children"};
  auto track = createBlock(services, kTrackType);
  if (auto failure = failedStep(track)) return failure;
  // The track goes in while the block still sits at this index, so it gets the block's position
  // among its siblings before the block moves into it.
  if (auto failure = failedStep(insertChild(services, parent.value(), track.value(), index))) return failure;
  // Turned off before the blocks join, so that the track does not manage the offsets splitChecked
  // has just set.
  services.get<entities::SceneEntitiesService>().registry.patch<designblocks::Track>(
      track.value(), [](designblocks::Track& props) { props.automaticallyManageBlockOffsets = false; });
  if (auto failure = failedStep(appendChild(services, track.value(), block))) return failure;
  return failedStep(appendChild(services, track.value(), copy));
}

// The copy, or why the split failed.
std::expected<ecs::Entity, std::string> splitChecked(core::ServiceRegistry& services, ecs::Entity block, double time,
                                                     const SplitOptions& options) {
  auto duration = getDuration(services, block);
  if (auto step = failedStep(duration)) return std::unexpected(step->reason);
  auto offset = getTimeOffset(services, block);
  if (auto step = failedStep(offset)) return std::unexpected(step->reason);
  const double total = duration.value();
  // Both ends are excluded, so each part lasts longer than zero. NaN would pass this test, which
  // is why split refuses it beforehand.
  if (time <= 0.0 || time >= total) return std::unexpected("Split time must be within the block's duration bounds");
  auto copy = duplicate(services, block, options.attachToParent);
  if (auto step = failedStep(copy)) return std::unexpected(step->reason);
  const ecs::Entity second = copy.value();
  // With offset 3, duration 10 and time 4, the block stays at 3 and lasts 4, while the copy starts
  // at 7 and lasts 6. The total must be the value read earlier, as the block's own duration is now
  // shorter.
  if (auto step = failedStep(setDuration(services, block, time))) return std::unexpected(step->reason);
  if (auto step = failedStep(setTimeOffset(services, second, offset.value() + time))) return std::unexpected(step->reason);
  if (auto step = failedStep(setDuration(services, second, total - time))) return std::unexpected(step->reason);
  // Runs after setDuration, which may itself fit a trim to the new duration, so the trims written
  // here are the ones that stay.
  adjustTrims(services, block, second, time, total);
  if (options.attachToParent && options.createParentTrackIfNeeded) {
    if (auto step = placeInTrack(services, block, second)) return std::unexpected(step->reason);
  }
  if (options.selectNewBlock) {
    if (auto step = failedStep(select(services, second))) return std::unexpected(step->reason);
  }
  return second;
}

}  // namespace

Result<ecs::Entity> split(core::ServiceRegistry& services, ecs::Entity block, double time, const SplitOptions& options) {
  if (auto error = scene::unknownBlockError(services.get<entities::SceneEntitiesService>(), block)) {
    return std::move(*error);
  }
  if (std::isnan(time)) return Error(ErrorId::BLOCK_VALUE_NOT_NUMBER, {{"value", time}});
  // Needed just for the error text, so a failed read does not stop the split.
  auto type = getType(services, block);
  const std::string blockType = type.hasValue() ? type.value() : std::string("unknown");
  auto copy = splitChecked(services, block, time, options);
  if (!copy) return Error(ErrorId::EDITOR_SPLIT_BLOCK_FAILED, {{"blockType", blockType}, {"reason", copy.error()}});
  return *copy;
}

}  // namespace qor::operations
