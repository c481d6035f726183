// Blur through the editing operations: a design block that can be blurred
// carries a Blur record naming a blur render block and whether the blur is
// on. Blur blocks are shared: replacing one disconnects it from the block
// but never destroys it. Without a Blur record (or for an unknown block)
// every operation but supportsBlur answers "BLOCK.BLUR_UNSUPPORTED".
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::operations {

// The block check, then whether the block carries a Blur record.
Result<bool> supportsBlur(core::ServiceRegistry& services, ecs::Entity block);
// Replaces the blur block. Checks: support, the "appearance/blur" scope, a
// live blur render block.
Result<void> setBlur(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity blur);
Result<ecs::Entity> getBlur(core::ServiceRegistry& services, ecs::Entity block);
Result<void> setBlurEnabled(core::ServiceRegistry& services, ecs::Entity block, bool enabled);
Result<bool> isBlurEnabled(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
