// The shaders effects are drawn with: the engine's shader library answers
// for them, so a shader whose source still loads leaves its effect pending.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/designblocks/blocks/effects/effect_stack.h"

namespace qor::render {

// Looks shader keys up in the registered `compute::ShaderLibrary`; without
// one, the empty lookup (the engine's built-in effects answer).
designblocks::EffectShaderLookup effectShaderLookup(core::ServiceRegistry& services);

}  // namespace qor::render
