// The decoration of a run of text: which lines are drawn (a bit set:
// underline 1, strikethrough 2, overline 4; 0 for none), their style
// (solid 0, double 1, dotted 2, dashed 3, wavy 4), colour, thickness,
// underline offset and whether they skip the ink of descenders. A run keeps
// these as its six textDecoration fields; the record reads and writes them.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/model/designblocks/text_run_props.h"
#include "engine/types/color.h"

namespace qor::text {

enum class TextDecorationLine : std::uint8_t { None = 0, Underline = 1, Strikethrough = 2, Overline = 4 };

struct TextDecorationConfig {
  std::uint8_t lines = 0;
  std::uint8_t style = 0;
  std::optional<types::Color> underlineColor;
  float underlineThickness = 1.0f;
  float underlineOffset = 0.0f;
  bool skipInk = true;
  // Floats compare by value, so a NaN equals nothing.
  bool operator==(const TextDecorationConfig&) const = default;
};

inline TextDecorationConfig decorationOf(const designblocks::TextRunProps& run) {
  return {run.textDecorationLine,      run.textDecorationStyle,           run.textDecorationUnderlineColor,
          run.textDecorationThickness, run.textDecorationUnderlineOffset, run.textDecorationSkipInk};
}

inline void setDecoration(designblocks::TextRunProps& run, const TextDecorationConfig& config) {
  run.textDecorationLine = config.lines;
  run.textDecorationStyle = config.style;
  run.textDecorationUnderlineColor = config.underlineColor;
  run.textDecorationThickness = config.underlineThickness;
  run.textDecorationUnderlineOffset = config.underlineOffset;
  run.textDecorationSkipInk = config.skipInk;
}

}  // namespace qor::text
