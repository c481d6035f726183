/*
 * Parses "#RRGGBB" and "#RRGGBBAA" text into sRGB colours and composes colour matrices of four
 * rows by five columns, stored row by row.
 */
#include "engine/types/color.h"

namespace qor::types {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Color> colorFromHexString(const std::string& text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  // Alpha starts at 255, so the seven-character form, which fills three channels, comes out
  // opaque.
  std::array<unsigned, 4> channels{0, 0, 0, 255};
  const std::size_t count = (text.size() - 1) / 2;
  for (std::size_t i = 0; i < count; ++i) {
    const int high = hexDigit(text[1 + 2 * i]);
    const int low = hexDigit(text[2 + 2 * i]);
    if (high < 0 || low < 0) return std::nullopt;
    // "8f" gives 8 * 16 + 15 = 143, later 143 / 255, about 0.56.
    channels[i] = static_cast<unsigned>(high * 16 + low);
  }
  return makeSRGBColor(static_cast<float>(channels[0]) / 255.0f, static_cast<float>(channels[1]) / 255.0f,
                       static_cast<float>(channels[2]) / 255.0f, static_cast<float>(channels[3]) / 255.0f);
}

ColorMatrix concatColorMatrices(const ColorMatrix& inner, const ColorMatrix& outer) {
  ColorMatrix result{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 5; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += outer[r * 5 + k] * inner[k * 5 + c];
      // The fifth column is an offset, so outer adds its own after scaling inner's: scale 2 and
      // offset 0.1 over an inner offset of 0.3 give 0.7.
      if (c == 4) sum += outer[r * 5 + 4];
      result[r * 5 + c] = sum;
    }
  }
  return result;
}

}  // namespace qor::types
