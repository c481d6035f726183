// The axis of a one-dimensional geometry edit: X for x, width and
// horizontal flips, Y for y, height and vertical flips.
#pragma once

#include <cstdint>

namespace qor::operations {

enum class Axis : std::uint8_t { X, Y };

}  // namespace qor::operations
