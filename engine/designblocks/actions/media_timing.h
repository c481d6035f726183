// The timing of a time-based medium (a video fill or an audio block): the
// total duration of the file behind it, the trimmed part it plays and the
// durations of the blocks that show it. Trim offset and length are stored
// as fractions of the medium; the setters and getters speak seconds of the
// timeline (offsets: seconds of the medium as given).
#pragma once

#include <optional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/result/result.h"

namespace qor::designblocks::MediaTiming {

// The URI a video fill shows (its source, else the narrowest of its set,
// else its file) or an audio block's file; nothing for other blocks.
std::optional<std::string> mediumURI(const entities::SceneEntitiesService& entities, ecs::Entity block);

// The medium's total duration in seconds. "EDITOR.AV_BLOCK_INVALID_WITH_HINT"
// for a dead entity, "EDITOR.AV_OPERATION_BLOCK_TYPE_UNSUPPORTED",
// "EDITOR.VIDEO_NOT_LOADED" / "EDITOR.AUDIO_NOT_LOADED" while the file is
// not loaded (asking starts its load), "EDITOR.AV_DURATION_UNDEFINED".
Result<double> totalDuration(core::ServiceRegistry& services, ecs::Entity block);

// The block must carry Trim (else "EDITOR.BLOCK_NO_TRIM_SUPPORT"); a value
// that is not a number is refused with "BLOCK.VALUE_NOT_NUMBER".
Result<void> setTrimOffset(core::ServiceRegistry& services, ecs::Entity block, double seconds);
Result<double> getTrimOffset(core::ServiceRegistry& services, ecs::Entity block);
// A medium that does not loop makes the blocks showing it as long as the
// trimmed part; they are marked for layout.
Result<void> setTrimLength(core::ServiceRegistry& services, ecs::Entity block, double seconds);
Result<double> getTrimLength(core::ServiceRegistry& services, ecs::Entity block);

// After a block's duration changed: the trim length of its medium (its
// fill's, or its own for an audio block) follows when the medium does not
// loop, and then whether it did. A medium that is not loaded keeps its trim.
bool fitTrimToDuration(core::ServiceRegistry& services, ecs::Entity block, double seconds);

// After a change of speed: the blocks showing a medium that does not loop
// get the trimmed part's length at the new speed; the block is marked for
// layout. Errors of totalDuration.
Result<void> refitToSpeed(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::designblocks::MediaTiming
