// A spot or process colour as documents need it: its name and components
// beside the RGBA colour that raster drawing uses in its place.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/gfx/core/color4f.h"

namespace qor::gfx {

struct SpotColorInfo {
  std::string name;      // empty for a process CMYK colour
  Color4f color;         // fallback colour (unpremultiplied) for raster drawing
  bool hasCMYK = false;  // `cmyk` holds valid components
  std::array<float, 4> cmyk{};
  // The RGB colour of a spot colour at full tint, where documents have no
  // CMYK components for it: the colour that `color` lightens by the tint.
  std::array<float, 3> rgb{};
  float tint = 1.0f;
  bool isProcessColor = false;
  bool flag1 = false;
  // Overprint: the draw leaves the other inks under it in print.
  bool flag2 = false;
  // The ink of a page's underlayer, drawn over the artwork in white: it
  // names no colour of the artwork, so it changes nothing of how the
  // document's other colours blend.
  bool underlayer = false;

  bool operator==(const SpotColorInfo&) const = default;
};

// Yields the record when a colour is needed, so that resolving it is
// deferred to drawing.
using ColorLookup = std::function<SpotColorInfo()>;

}  // namespace qor::gfx
