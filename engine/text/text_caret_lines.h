// The caret stops of each line of shaped text, in visual order, for caret
// movement by character and for placing a caret at a point.
//
// A line's stops are the grapheme boundaries from its start to its end
// offset (both included); no stop lies after a zero width joiner or strictly
// inside an atomic range, so an emoji sequence or a base letter with its
// combining marks is passed over in one step. The stops are sorted by x
// (equal x by offset), and the stop at the line's end offset is moved last,
// or first on a right-to-left run. `positionByOffset` maps a stop's offset to
// its first place in `stops`.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qor::text {

class ShapedTextBlock;

struct CaretStop {
  std::int32_t offset = 0;  // byte offset into the text
  float x = 0.0f;           // caret x at the offset, as getCaretInfo places it
  std::int32_t run = -1;    // the run the stop belongs to; -1 on a line without runs
  bool rightToLeft = false;
  bool wordEnd = false;    // a word boundary other than the text's start
  bool wordStart = false;  // a word boundary other than the text's end
  bool lineEnd = false;    // offset at or after the line's end
  std::int32_t caretIndex = 0;
};

struct CaretLine {
  std::vector<CaretStop> stops;
  std::unordered_map<std::int32_t, std::size_t> positionByOffset;
  std::vector<std::int32_t> offsets;  // the stops' offsets, in stop order
  std::uint8_t direction = 1;         // 1 left to right, 2 right to left
  float firstX = 0.0f;
  float lastX = 0.0f;
};

// One caret line per line of the block; needs the final layout.
std::vector<CaretLine> computeCaretLines(const ShapedTextBlock& block);

}  // namespace qor::text
