// The colour a draw uses for an engine colour: the conversion of
// engine/types/color_conversion.h (sRGB as it is, CMYK through the plain
// device conversion, a spot colour through its RGB, else CMYK,
// approximation in the scene's spot colour registry; CMYK and spot colours
// lightened by a tint below 1), clamped for painting.
#pragma once

#include "engine/gfx/core/color4f.h"
#include "engine/types/color_conversion.h"

namespace qor::scene {
class SpotColorRegistry;
}

namespace qor::render {

// The colour a spot colour shows when the registry knows no approximation
// of its name: full magenta, so that a missing definition is visible.
inline constexpr gfx::Color4f kUnknownSpotColor{1.0f, 0.0f, 1.0f, 1.0f};

// Unpremultiplied; components clamped to [0, 1]. `spots` may be null (every
// spot colour is then unknown).
gfx::Color4f resolveColor(const types::Color& color, const scene::SpotColorRegistry* spots);

// The registry's approximations by name; an empty lookup for a null
// registry.
types::SpotColorLookup spotColorLookup(const scene::SpotColorRegistry* spots);

}  // namespace qor::render
