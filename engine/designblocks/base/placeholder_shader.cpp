/*
 * Blends two shaders into one: a vertical gradient and a flat grey.
 */
#include "engine/designblocks/base/placeholder_shader.h"

#include <array>

#include "engine/gfx/shaders/blend.h"
#include "engine/gfx/core/blender.h"
#include "engine/gfx/core/color4f.h"
#include "engine/gfx/shaders/color.h"
#include "engine/gfx/shaders/gradient.h"

namespace qor::designblocks::DesignBlockUtils {

std::shared_ptr<const gfx::Shader> makePlaceholderShader(float height) {
  // The alpha is the leading byte: 0x28 is 40 of 255, about 16 percent, and 0x14 is 20, about 8
  // percent.
  const std::array<gfx::Color4f, 2> colors = {gfx::Color4f::fromARGB(0x28FFFFFF), gfx::Color4f::fromARGB(0x14000000)};
  const std::array<float, 2> positions = {0.0f, 1.0f};
  // Both x values are 0, so the colour changes with y alone; Clamp continues the end colours
  // beyond 0 and `height`.
  auto gradient = gfx::GradientShader::makeLinear({0.0f, 0.0f}, {0.0f, height}, colors, positions,
                                                  gfx::TileMode::Clamp);
  auto grey = gfx::ColorShader::make(gfx::Color4f::fromARGB(0x29AAAAAA));
  // Without a gradient there is nothing to blend, and the grey stands alone.
  if (!gradient) return grey;
  return gfx::BlendShader::make(gfx::Blender::mode(gfx::BlendMode::SrcOver), std::move(gradient), std::move(grey));
}

}  // namespace qor::designblocks::DesignBlockUtils
