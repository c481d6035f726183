// A block's opacity and blend mode, each one component of the block's own
// entity that the block's type adds at creation; a block supports the
// property exactly when it carries the component. Every operation checks
// the block first.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/types/component_values.h"
#include "engine/result/result.h"

namespace qor::operations {

Result<bool> supportsOpacity(core::ServiceRegistry& services, ecs::Entity block);
// "BLOCK.MISSING_REQUESTED_COMPONENT" for a block without opacity.
Result<float> getOpacity(core::ServiceRegistry& services, ecs::Entity block);
// Needs the "layer/opacity" scope and a value in [0, 1].
Result<void> setOpacity(core::ServiceRegistry& services, ecs::Entity block, float opacity);

Result<bool> supportsBlendMode(core::ServiceRegistry& services, ecs::Entity block);
Result<types::BlendMode> getBlendMode(core::ServiceRegistry& services, ecs::Entity block);
// Needs the "layer/blendMode" scope; recorded for synced blocks that carry
// a blend mode.
Result<void> setBlendMode(core::ServiceRegistry& services, ecs::Entity block, types::BlendMode mode);

}  // namespace qor::operations
