// The fields of the linear, radial and conical gradient props, each described once
// for their document form and their reflection: a point is written under its
// key as {"version", "x", "y"} and reflected as the key followed by "X" and
// "Y" ("startPointX"); a number is written and reflected under its key. The
// order is the document's and the reflection's.
#pragma once

#include <string_view>

#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"

namespace qor::designblocks {

template <typename TProps>
struct GradientField {
  std::string_view key;
  float TProps::*x = nullptr;  // a point's x, or the number
  float TProps::*y = nullptr;  // a point's y; null for a number
};

inline constexpr GradientField<LinearGradient> kLinearGradientFields[] = {
    {"startPoint", &LinearGradient::startPointX, &LinearGradient::startPointY},
    {"endPoint", &LinearGradient::endPointX, &LinearGradient::endPointY},
};

inline constexpr GradientField<RadialGradient> kRadialGradientFields[] = {
    {"centerPoint", &RadialGradient::centerPointX, &RadialGradient::centerPointY},
    {"radius", &RadialGradient::radius},
};

inline constexpr GradientField<ConicalGradient> kConicalGradientFields[] = {
    {"centerPoint", &ConicalGradient::centerPointX, &ConicalGradient::centerPointY},
};

}  // namespace qor::designblocks
