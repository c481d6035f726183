// Colour profiles embedded in encoded images, so that viewers read the
// pixels in the colour space they were drawn in.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::gfx {

// An ICC v4 display profile of Display P3: the P3 primaries with the D65
// white point (adapted to the D50 connection space) and the sRGB transfer
// curve on each channel.
const std::vector<std::uint8_t>& displayP3IccProfile();

}  // namespace qor::gfx
