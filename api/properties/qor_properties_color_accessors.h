// The gradient stop operations that the property table binds as free
// functions of the facade and the block.
#pragma once

#include <vector>

#include "api/qor.h"

namespace qor {

// "BLOCK.GRADIENT_COLOR_UNSUPPORTED" for a block without GradientBase. The
// setter stores any list; the write by key checks the stops before it.
QORResult<std::vector<types::GradientColorStop>> getGradientColorStops(QOR& qor, Block block);
QORResult<void> setGradientColorStops(QOR& qor, Block block, const std::vector<types::GradientColorStop>& stops);

}  // namespace qor
