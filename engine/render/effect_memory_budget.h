// The memory budget of a fill drawn through its effects and blur
// ("effects/maxMemoryMiB"): what its drawing would hold at once, counted
// before it takes any of it.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::render {

// Nothing when `bytes` is within the budget of the engine's settings (or
// it sets none), else "UTILS.SETTING_LIMIT_EXCEEDED": "The memory in MiB
// that the effects of block <block> take <MiB> is above the limit of <max>
// set by "effects/maxMemoryMiB"."
std::optional<Error> checkEffectMemory(core::ServiceRegistry& services, ecs::Entity block, std::uint64_t bytes);

}  // namespace qor::render
