// How a draw combines its colour with what is already there: one of the
// built-in blend modes, one of the custom modes of the design tools, or the
// mask blender.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/gfx/core/blend_mode.h"

namespace qor::gfx {

// Modes with no built-in counterpart. They unpremultiply source and
// destination, blend the colours, and recombine with source-over alpha.
enum class CustomBlendMode : std::uint8_t {
  LinearBurn, DarkenColor, LinearDodge, LightenColor, VividLight, LinearLight, PinLight, HardMix, Subtract, Divide,
};

class Blender {
 public:
  // Blenders are immutable and shared; each factory returns one
  // process-wide instance per mode.
  static std::shared_ptr<const Blender> mode(BlendMode mode);
  static std::shared_ptr<const Blender> custom(CustomBlendMode mode);
  // The destination colour and alpha multiplied by the source alpha.
  static std::shared_ptr<const Blender> mask();

  // The built-in mode, when this is one.
  std::optional<BlendMode> asBlendMode() const;

  // Premultiplied in, premultiplied out.
  Color4f blend(const Color4f& src, const Color4f& dst) const;

 private:
  enum class Kind : std::uint8_t { Mode, Custom, Mask };
  Blender(Kind kind, std::uint8_t value) : kind_(kind), value_(value) {}
  Kind kind_;
  std::uint8_t value_;
};

// The custom modes' formula on premultiplied colours.
Color4f blendCustom(CustomBlendMode mode, const Color4f& src, const Color4f& dst);

}  // namespace qor::gfx
