// The state a host sets on a block (ready, failed with an error kind, or
// pending with a progress) and the state a block reports. Every operation
// checks the block first; a change asks for the block to be drawn again.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/result/result.h"

namespace qor::operations {

// Clears the host's pending and error states.
Result<void> setStateReady(core::ServiceRegistry& services, ecs::Entity block);
// Replaces the host's pending state by an error state.
Result<void> setStateError(core::ServiceRegistry& services, ecs::Entity block, designblocks::BlockErrorType type);
// Replaces the host's error state by a pending state; the progress must be
// in [0, 1] ("BLOCK.PENDING_PROGRESS_INVALID").
Result<void> setStatePending(core::ServiceRegistry& services, ecs::Entity block, float progress);

// The state a block reports: an error when it or what it uses failed, else a
// progress while something pending, else neither (ready).
struct ReportedBlockState {
  std::optional<designblocks::BlockErrorType> error;
  std::optional<float> pendingProgress;
};
Result<ReportedBlockState> getState(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
