// Durations and time offsets of timed blocks. Reads that depend on the
// layout of the timeline (a page's duration follows its duration source, a
// track's its children) first refresh the timing by running the systems
// once, unless a page is being played back or nothing changed or waits
// since a read refreshed that block's timing (TimingFreshness).
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::operations {

// Sets the duration. "EDITOR.BLOCK_NO_DURATION_SUPPORT" for an unknown block
// or one without a duration, "EDITOR.NEGATIVE_DURATION" below zero,
// "BLOCK.VALUE_NOT_NUMBER" for NaN and "BLOCK.VALUE_NOT_FINITE" for an
// endless one, all before anything changes. A page that has no duration
// source becomes its own.
Result<void> setDuration(core::ServiceRegistry& services, ecs::Entity block, double seconds);

// The duration after a refresh of the timing; a scene's is its pages'
// durations plus their time offsets. The block check, then
// "EDITOR.BLOCK_NO_DURATION" for a block without one.
Result<double> getDuration(core::ServiceRegistry& services, ecs::Entity block);

// Sets (reads, after a refresh of the timing) the time offset.
// "EDITOR.BLOCK_NO_TIME_OFFSET_SUPPORT" for an unknown block or one without
// a time offset; a value set must be finite.
Result<void> setTimeOffset(core::ServiceRegistry& services, ecs::Entity block, double seconds);
Result<double> getTimeOffset(core::ServiceRegistry& services, ecs::Entity block);

// The time the scene's timed media blocks need; "EDITOR.NO_SCENE_AVAILABLE"
// unless `scene` is a scene.
Result<double> getTotalSceneDuration(core::ServiceRegistry& services, ecs::Entity scene);

// Sets a medium's trim length (designblocks::MediaTiming::setTrimLength),
// then lays the timeline out again.
Result<void> setTrimLength(core::ServiceRegistry& services, ecs::Entity block, double seconds);

// After a change of the block's playback speed: the blocks showing its
// medium follow (designblocks::MediaTiming::refitToSpeed), then the
// timeline is laid out again.
Result<void> refitToSpeed(core::ServiceRegistry& services, ecs::Entity block);

// Lays the timeline out again at once, after the timing of media changed
// (the blocks showing them were marked for layout), so that what the host
// reads next is laid out.
Result<void> layOutTimelineAgain(core::ServiceRegistry& services);

}  // namespace qor::operations
