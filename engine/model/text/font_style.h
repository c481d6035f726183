// The slant of a font: 0 upright, 1 italic.
#pragma once

#include <cstdint>

namespace qor::text {

enum class FontStyle : std::uint8_t { Normal = 0, Italic = 1 };

}  // namespace qor::text
