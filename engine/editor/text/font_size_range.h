// The font sizes a setter gives a text or caption: those that lay out. A
// line is laid out within a side of designblocks::kUnboundedTextSide design
// pixels (1,000,000), so a size whose lines pass it loses all lines but the
// first, and one whose line height passes the float range has no height at
// all; sizes smaller than the smallest normal float shrink to nothing. Sizes
// are held in points from kMinFontSize to kMaxFontSize: the largest keeps a
// line of the largest published line height (2.5) within the side at up to
// 1,200 DPI; the smallest is the floor a scaled text keeps.
#pragma once

#include <optional>
#include <string_view>

#include "engine/result/error.h"

namespace qor::editor {

inline constexpr float kMinFontSize = 1e-7f;
inline constexpr float kMaxFontSize = 10000.0f;

// Nothing when `points`, a positive finite font size in points, lies within
// the range, else "BLOCK.PROPERTY_VALUE_OUT_OF_RANGE" naming `what`, the
// size as the caller gave it and the range in the caller's unit: points, or
// pixels at `pixelDpi` when the scene exchanges sizes in pixels.
std::optional<Error> checkFontSizeRange(std::string_view what, float given, float points,
                                        std::optional<float> pixelDpi);

}  // namespace qor::editor
