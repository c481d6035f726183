// The metrics of a font as the engine API hands them to the host.
#pragma once

namespace qor::text {

// Metrics of a font in font design units; absent values are 0.
struct FontMetrics {
  float ascender = 0.0f;
  float descender = 0.0f;
  float unitsPerEm = 0.0f;
  float lineGap = 0.0f;
  float capHeight = 0.0f;
  float xHeight = 0.0f;
  float underlineOffset = 0.0f;
  float underlineSize = 0.0f;
  float strikeoutOffset = 0.0f;
  float strikeoutSize = 0.0f;
};

}  // namespace qor::text
