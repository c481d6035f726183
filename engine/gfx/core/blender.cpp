/*
 * Hands out shared, immutable blenders and sends a blend to the formula its kind and value select.
 * The instances are built on first use in function-local statics, whose initialisation is
 * thread-safe, and are looked up by enum value afterwards.
 */
#include "engine/gfx/core/blender.h"

#include <array>

namespace qor::gfx {

std::shared_ptr<const Blender> Blender::mode(BlendMode m) {
  static const auto all = [] {
    std::array<std::shared_ptr<const Blender>, std::size_t(BlendMode::Luminosity) + 1> a;
    // The index doubles as the stored mode, so slot m must hold mode m; the array's size relies on
    // Luminosity being the last enumerator. The constructor is private, which rules out
    // std::make_shared.
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = std::shared_ptr<const Blender>(new Blender(Kind::Mode, std::uint8_t(i)));
    return a;
  }();
  return all[std::size_t(m)];
}

std::shared_ptr<const Blender> Blender::custom(CustomBlendMode m) {
  static const auto all = [] {
    std::array<std::shared_ptr<const Blender>, std::size_t(CustomBlendMode::Divide) + 1> a;
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = std::shared_ptr<const Blender>(new Blender(Kind::Custom, std::uint8_t(i)));
    return a;
  }();
  return all[std::size_t(m)];
}

std::shared_ptr<const Blender> Blender::mask() {
  static const std::shared_ptr<const Blender> instance(new Blender(Kind::Mask, 0));
  return instance;
}

std::optional<BlendMode> Blender::asBlendMode() const {
  if (kind_ != Kind::Mode) return std::nullopt;
  return BlendMode(value_);
}

Color4f Blender::blend(const Color4f& src, const Color4f& dst) const {
  switch (kind_) {
    case Kind::Mode: return blendColors(BlendMode(value_), src, dst);
    case Kind::Custom: return blendCustom(CustomBlendMode(value_), src, dst);
    case Kind::Mask: return {dst.r * src.a, dst.g * src.a, dst.b * src.a, dst.a * src.a};
  }
  return src;
}

}  // namespace qor::gfx
