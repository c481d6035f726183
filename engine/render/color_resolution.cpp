#include "engine/render/color_resolution.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/spot_color_registry.h"
#include "engine/types/color.h"

namespace qor::render {

namespace {

float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

gfx::Color4f fromCMYK(float c, float m, float y, float k, float alpha) {
  return {(1.0f - unit(c)) * (1.0f - unit(k)), (1.0f - unit(m)) * (1.0f - unit(k)),
          (1.0f - unit(y)) * (1.0f - unit(k)), unit(alpha)};
}

}  // namespace

gfx::Color4f resolveColor(const types::Color& color, const scene::SpotColorRegistry* spots) {
  const auto& v = color.components;
  switch (color.colorSpace) {
    case types::ColorSpace::sRGB:
      return {unit(v.x), unit(v.y), unit(v.z), unit(v.w)};
    case types::ColorSpace::CMYK: {
      // CMYK colours are opaque; a tint below 1 lightens towards white.
      const gfx::Color4f full = fromCMYK(v.x, v.y, v.z, v.w, 1.0f);
      const float tint = color.tint < 1.0f ? unit(color.tint) : 1.0f;
      return {1.0f - tint * (1.0f - full.r), 1.0f - tint * (1.0f - full.g), 1.0f - tint * (1.0f - full.b), 1.0f};
    }
    case types::ColorSpace::SpotColor: {
      gfx::Color4f full = kUnknownSpotColor;
      if (spots != nullptr) {
        if (const auto it = spots->colors.find(color.spotColorName); it != spots->colors.end()) {
          if (it->second.rgb) {
            full = {unit(it->second.rgb->r), unit(it->second.rgb->g), unit(it->second.rgb->b), 1.0f};
          } else if (it->second.cmyk) {
            const auto& c = *it->second.cmyk;
            full = fromCMYK(c.c, c.m, c.y, c.k, 1.0f);
          }
        }
      }
      // A tint below 1 prints the ink thinner: towards white.
      const float tint = unit(color.tint);
      return {1.0f - tint * (1.0f - full.r), 1.0f - tint * (1.0f - full.g), 1.0f - tint * (1.0f - full.b), 1.0f};
    }
  }
  return {0.0f, 0.0f, 0.0f, 1.0f};
}

}  // namespace qor::render
