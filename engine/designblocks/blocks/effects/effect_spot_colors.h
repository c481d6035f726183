// Spot colours in effect uniforms: effects resolve the colours they hand
// to their shaders through the approximations a scene registers for spot
// colour names (engine/types/color_conversion.h).
#pragma once

#include "engine/types/color_conversion.h"

namespace qor::designblocks {

// The registered look of a spot colour's name, or nothing.
using EffectSpotColorLookup = types::SpotColorLookup;

}  // namespace qor::designblocks
