// A small grey PNG that holds every sample value once, with a gAMA chunk:
// decoded by libpng, it shows what libpng's gamma conversion makes of each
// value, which the engine's own PNG reader then applies to a file of that
// gamma (png_pixel_rows.h).
#pragma once

#include <cstdint>
#include <vector>

namespace qor::gfx {

// Samples of 8 bits: 256 x 1 pixels, pixel x of value x. Of 16 bits
// (`deep`): 256 x 256, pixel (x, y) of value y * 256 + x. The gAMA chunk
// holds `gamma` (in units of 1/100000). Throws std::bad_alloc when memory
// runs out.
std::vector<std::uint8_t> pngGammaProbe(std::uint32_t gamma, bool deep);

// The value of the probe's pixel (x, y).
inline unsigned pngGammaProbeValue(int x, int y) { return unsigned(y) * 256 + unsigned(x); }

}  // namespace qor::gfx
