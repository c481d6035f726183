// A colour read from a JSON argument: {r, g, b, a} or [r, g, b(, a)].
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/types/color.h"

namespace qor::types {

// An sRGB colour from an object's "r", "g", "b" and "a" members (0, 0, 0
// and 1 when missing; booleans count 1 or 0; a member of another kind
// raises the JSON library's type error) or from an array of at least three
// numbers (a fourth number is the alpha); anything else is opaque black.
// Components are not clamped.
Color colorFromJSON(const nlohmann::json& value);

}  // namespace qor::types
