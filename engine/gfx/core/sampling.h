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

// With Linear, an image drawn at half its size or less is read from the
// level of its mipmaps that matches the reduction (the smallest level not
// below it; levels are not blended), filtered by `filter`.
enum class MipmapMode : std::uint8_t { None, Linear };

struct SamplingOptions {
  FilterMode filter = FilterMode::Nearest;
  MipmapMode mipmap = MipmapMode::None;

  static SamplingOptions linear() { return {FilterMode::Linear}; }
  static SamplingOptions linearMipmapped() { return {FilterMode::Linear, MipmapMode::Linear}; }
  bool operator==(const SamplingOptions&) const = default;
};

// `t` mapped into [0, 1) (or [0, 1] for Clamp) by the tile mode; Decal
// returns values outside [0, 1] unchanged for the caller to reject.
float tileUnit(float t, TileMode mode);

}  // namespace qor::gfx
