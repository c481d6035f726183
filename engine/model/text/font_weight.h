// The weight of a font or a text run: 100 (thin) to 900 (black).
#pragma once

#include <cstdint>

namespace qor::text {

enum class FontWeight : std::uint16_t {};

}  // namespace qor::text
