// Where the text caret stands in shaped text.
//
// A caret index i names the caret position caretPositions[i] of the
// shaped text; the last index (the text length) is the end of the text, so
// caretPositionCount(block) = caretPositions.size() - 1 positions stand
// before a grapheme and one more after the last. Coordinates are those of
// the text layout: y grows upwards, a caret runs from its bottom point
// (x, y) to its top point (x, y + height).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qor::text {

class ShapedTextBlock;
struct ShapedRun;

struct CaretInfo {
  std::int32_t index = 0;  // as passed
  float topX = 0.0f;
  float topY = 0.0f;
  float bottomX = 0.0f;
  float bottomY = 0.0f;
  std::int32_t line = 0;
  float unitsPerEm = 0.0f;
  // Width of one caret position inside the glyph's cluster (0 when no run
  // placed the caret).
  float positionWidth = 0.0f;
  float underlineOffset = 0.0f;
  float underlineThickness = 0.0f;
};

enum class CaretIndexMode : std::int32_t { ByteOffset = 0, CaretIndex = 1 };

// The caret positions before graphemes: caretPositions without the text
// end (0 for an unshaped block).
std::int32_t caretPositionCount(const ShapedTextBlock& block);

// The byte range of the text that glyph g of the run covers: from its
// cluster to the next greater cluster of the run (a ligature covers all its
// characters); the run's range for a glyph index past the end.
std::pair<std::int32_t, std::int32_t> getGlyphTextRange(const ShapedRun& run, std::size_t glyph);
// The text ranges of all glyphs of the run, in glyph order.
std::vector<std::pair<std::int32_t, std::int32_t>> getGlyphTextRanges(const ShapedRun& run);

// The caret at a byte offset or a caret index (clamped into the text). A
// caret right after a hard line break stands at the start of the next line,
// one at a soft wrap on the next line; inside a ligature the caret stands at
// the share of the glyph's advance its position has (counted from the right
// in a right-to-left run). Without lines or runs only `index` is set.
CaretInfo getCaretInfo(const ShapedTextBlock& block, std::int32_t index, CaretIndexMode mode);

// getCaretInfo for many carets of one block: the text ranges of each run's
// glyphs are found once. The block must outlive it and stay unchanged.
class CaretLocator {
 public:
  explicit CaretLocator(const ShapedTextBlock& block);
  CaretInfo at(std::int32_t index, CaretIndexMode mode) const;

 private:
  const std::vector<std::pair<std::int32_t, std::int32_t>>& glyphRanges(std::size_t run) const;
  const ShapedTextBlock& block_;
  mutable std::vector<std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>>> ranges_;
};

// The caret index of a byte offset: the position with that offset, else the
// position before it (0 before the first); -1 for a block without positions.
std::int32_t caretIndexOfOffset(const ShapedTextBlock& block, std::int32_t offset);

}  // namespace qor::text
