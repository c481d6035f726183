// How shaders read images and continue patterns beyond their edges.
#pragma once

#include <cstdint>

namespace qor::gfx {

enum class TileMode : std::uint8_t {
  Clamp,   // the edge pixel (or end colour) continues
  Repeat,  // the pattern repeats
  Mirror,  // the pattern repeats, every other copy mirrored
  Decal,   // transparent outside
};

enum class FilterMode : std::uint8_t { Nearest, Linear };

// Mipmaps are not built by this layer; reduced images are filtered by
// `filter` alone.
struct SamplingOptions {
  FilterMode filter = FilterMode::Nearest;

  static SamplingOptions linear() { return {FilterMode::Linear}; }
  bool operator==(const SamplingOptions&) const = default;
};

// `t` mapped into [0, 1) (or [0, 1] for Clamp) by the tile mode; Decal
// returns values outside [0, 1] unchanged for the caller to reject.
float tileUnit(float t, TileMode mode);

}  // namespace qor::gfx
