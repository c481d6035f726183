// The style runs of a text block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/model/text/text_enums.h"
#include "engine/types/color.h"

namespace qor::designblocks {

// One style run of a text block over the bytes [runStart, runEnd) of its
// text; absent values take the block's own.
struct TextRunProps {
  std::optional<types::Color> color;
  std::optional<std::string> font;
  std::string typeface;
  std::string externalReference;
  std::optional<float> fontSize;  // points
  text::TextCase textCase = text::TextCase::Normal;
  std::uint8_t textDecorationLine = 0;  // underline 1, strikethrough 2, overline 4
  std::uint8_t textDecorationStyle = 0;
  std::optional<types::Color> textDecorationUnderlineColor;
  float textDecorationThickness = 1.0f;
  float textDecorationUnderlineOffset = 0.0f;
  bool textDecorationSkipInk = true;
  float kerning = 0.0f;  // in units of the run's font size
  std::int32_t runStart = 0;
  std::int32_t runEnd = 0;
  bool operator==(const TextRunProps&) const = default;
};

}  // namespace qor::designblocks
