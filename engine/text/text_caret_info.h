// Where the text caret stands in shaped text.
//
// A caret index i names the caret position caretPositions[i] of the
// shaped text; the last index (the text length) is the end of the text, so
// caretPositionCount(block) = caretPositions.size() - 1 positions stand
// before a grapheme and one more after the last. Coordinates are those of
// the text layout: y grows upwards, a caret runs from its bottom point
// (x, y) to its top point (x, y + height).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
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
// Each lookup reads only the runs, lines and glyphs at the offset, so that
// the carets of a long text cost their number, not that times the text.
class CaretLocator {
 public:
  explicit CaretLocator(const ShapedTextBlock& block);
  CaretInfo at(std::int32_t index, CaretIndexMode mode) const;

 private:
  // The distinct text ranges of a run's glyphs, by start, each with the
  // first glyph that has it and the largest end up to it.
  struct GlyphRange {
    std::int32_t start;
    std::int32_t end;
    std::size_t glyph;
    std::int32_t reach;
  };
  struct RunRanges {
    std::vector<std::pair<std::int32_t, std::int32_t>> byGlyph;
    std::vector<GlyphRange> byStart;
  };
  const RunRanges& glyphRanges(std::size_t run) const;
  // The first glyph (in glyph order) of the run whose range holds the offset.
  std::optional<std::size_t> glyphAt(std::size_t run, std::int32_t offset) const;
  // The runs whose range holds the offset (ends included), in run order.
  const std::vector<std::size_t>& runsAt(std::int32_t offset) const;
  std::optional<std::int32_t> hardBreakLineEndingAt(std::int32_t offset) const;
  bool runStartsAt(std::int32_t line, std::int32_t offset) const;
  // The caret after a hard break: the start of the next line, at the height
  // of its first run (or of the broken line's).
  void placeAfterHardBreak(CaretInfo& info, std::int32_t nextLine, std::int32_t brokenLine) const;

  const ShapedTextBlock& block_;
  mutable std::vector<std::optional<RunRanges>> ranges_;
  std::vector<std::size_t> byStart_;       // run indices sorted by start
  std::vector<std::int32_t> reachByStart_;  // the largest end up to each of them
  std::unordered_map<std::int32_t, std::int32_t> hardBreakLines_;  // by text end, the first line
  std::unordered_set<std::int64_t> lineStarts_;  // (line, start) of runs with glyphs and bytes
  std::unordered_map<std::int32_t, std::size_t> firstPlacedRun_;  // by line, its first run with glyph positions
  mutable std::vector<std::size_t> runsAt_;      // the last answer of runsAt
};

// The caret index of a byte offset: the position with that offset, else the
// position before it (0 before the first); -1 for a block without positions.
std::int32_t caretIndexOfOffset(const ShapedTextBlock& block, std::int32_t offset);

}  // namespace qor::text
