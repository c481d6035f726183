// The built-in ways to combine a source colour with the destination.
#pragma once

#include <cstdint>

#include "engine/gfx/core/color4f.h"

namespace qor::gfx {

enum class BlendMode : std::uint8_t {
  Clear, Src, Dst, SrcOver, DstOver, SrcIn, DstIn, SrcOut, DstOut, SrcATop, DstATop, Xor, Plus, Modulate,
  Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, HardLight, SoftLight, Difference, Exclusion,
  Multiply, Hue, Saturation, Color, Luminosity,
};

// Blends premultiplied `src` over premultiplied `dst`; the result is
// premultiplied, channels clamped to [0, 1].
Color4f blendColors(BlendMode mode, const Color4f& src, const Color4f& dst);

}  // namespace qor::gfx
