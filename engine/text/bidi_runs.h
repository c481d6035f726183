// The bidirectional runs of a text range in visual order, as ICU finds
// them, with byte offsets into the UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::text::harfbuzz {

struct BidiRun {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int32_t direction = 0;  // 0 left to right, 1 right to left
};

// The visual-order bidi runs of the range; `paragraphDirection` receives
// ICU's direction of the range (0 ltr, 1 rtl, 2 mixed, 3 neutral).
std::vector<BidiRun> getBidiRuns(const std::string& text, std::pair<std::int32_t, std::int32_t> range,
                                 int* paragraphDirection = nullptr);

}  // namespace qor::text::harfbuzz
