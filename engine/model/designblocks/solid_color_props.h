// The props of the solid colour fill and the key of its type.
#pragma once

#include "engine/model/designblocks/components.h"
#include "engine/types/color.h"

namespace qor::designblocks {

inline constexpr const char* kColorFillTypeKey = "//velmar.qor/fill/color";

// A new fill is opaque black.
struct SolidColor : BaseDesignBlockProps {
  types::Color value = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
  bool operator==(const SolidColor&) const = default;
};

}  // namespace qor::designblocks
