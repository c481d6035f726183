// Spot colours in effect uniforms: an effect hands a spot colour to its
// shader as the RGB approximation the scene registers for its name, or as
// magenta (1, 0, 1, 1) when the name has none.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/types/color.h"

namespace qor::designblocks {

// The RGB approximation registered for a spot colour's name, or nothing.
using EffectSpotColorLookup = std::function<std::optional<glm::vec3>(const std::string& name)>;

// A spot colour whose name `lookup` knows becomes that sRGB colour with
// alpha 1; every other colour stays as it is (unknown spot colours are
// drawn magenta by the uniform writers).
inline void resolveEffectSpotColor(types::Color& color, const EffectSpotColorLookup& lookup) {
  if (color.colorSpace != types::ColorSpace::SpotColor || !lookup) return;
  const std::optional<glm::vec3> rgb = lookup(color.spotColorName);
  if (!rgb) return;
  color.colorSpace = types::ColorSpace::sRGB;
  color.components = {rgb->x, rgb->y, rgb->z, 1.0f};
  color.spotColorName.clear();
}

}  // namespace qor::designblocks
