// The ink a PDF prints an engine colour in: a spot colour in its own
// separation, a CMYK colour in device CMYK when the export asks for it,
// either of them overprinting or not. sRGB colours, CMYK colours without
// device CMYK and spot colours without a name have no ink of their own:
// they print as RGB.
#pragma once

#include <optional>

#include "engine/gfx/core/spot_color_info.h"
#include "engine/types/color.h"

namespace qor::scene {
class SpotColorRegistry;
}

namespace qor::render {

// The record the PDF output writes, with the colour drawn on screen
// (resolveColor) as its fallback. A spot colour the registry does not know
// stands for full magenta, RGB (1, 0, 1) or CMYK (0, 1, 0, 0). With
// `deviceCMYK` a spot colour with CMYK components (or an unknown one) has
// a CMYK alternate; otherwise its alternate is its RGB colour at full tint:
// the registry's RGB approximation, else the conversion of its CMYK one,
// else magenta. A CMYK colour with `deviceCMYK` prints its components,
// multiplied by a tint below 1.
std::optional<gfx::SpotColorInfo> inkColorOf(const types::Color& color, const scene::SpotColorRegistry* spots,
                                             bool deviceCMYK, bool overprint);

// The ink as an underlayer prints it: white its look and its alternate at
// full tint, so that it shows nothing where it is drawn (multiplied over
// the page) and a device without the ink prints none of it.
gfx::SpotColorInfo asUnderlayerInk(gfx::SpotColorInfo info);

}  // namespace qor::render
