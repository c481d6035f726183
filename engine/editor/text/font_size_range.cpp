/*
 * Compares a font size in points with the fixed limits and words the error in the caller's unit.
 */
#include "engine/editor/text/font_size_range.h"

#include <string>

#include <fmt/format.h>

#include "engine/designblocks/base/stored_value_bounds.h"

namespace qor::editor {

std::optional<Error> checkFontSizeRange(std::string_view what, float given, float points,
                                        std::optional<float> pixelDpi) {
  // Both limits are allowed; NaN fails both comparisons and is reported.
  if (points >= kMinFontSize && points <= kMaxFontSize) return std::nullopt;
  // At 144 DPI the factor is 2, so 10000 points read as 20000 pixels.
  const double scale = pixelDpi ? static_cast<double>(*pixelDpi) / 72.0 : 1.0;
  const std::string range = fmt::format("from {:g} to {:g} {}", static_cast<double>(kMinFontSize) * scale,
                                        static_cast<double>(kMaxFontSize) * scale, pixelDpi ? "pixels" : "points");
  return designblocks::storedValueOutOfRange(what, static_cast<double>(given), range);
}

}  // namespace qor::editor
