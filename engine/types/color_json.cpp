/*
 * Turns a JSON value into an sRGB colour by starting from opaque black and overwriting the
 * channels that the value supplies.
 */
#include "engine/types/color_json.h"

#include <nlohmann/json.hpp>

namespace qor::types {

Color colorFromJSON(const nlohmann::json& value) {
  float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (value.is_object()) {
    c[0] = value.value("r", 0.0f);
    c[1] = value.value("g", 0.0f);
    c[2] = value.value("b", 0.0f);
    c[3] = value.value("a", 1.0f);
  } else if (value.is_array() && value.size() >= 3 && value[0].is_number() && value[1].is_number() &&
             value[2].is_number()) {
    for (std::size_t i = 0; i < 3; ++i) c[i] = value[i].get<float>();
    // A fourth element that is not a number is ignored and alpha stays 1.
    if (value.size() > 3 && value[3].is_number()) c[3] = value[3].get<float>();
  }
  return makeSRGBColor(c[0], c[1], c[2], c[3]);
}

}  // namespace qor::types
