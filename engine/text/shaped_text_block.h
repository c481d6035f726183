// Shaped text: the runs, lines and break data of one text block after the
// text service has shaped, broken and aligned it.
//
// Offsets are UTF-8 byte offsets into `text`. The analyses cover n + 1
// positions for a text of n bytes: the position after the last byte counts
// as one final character, so the last run may end at n + 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/model/text/text_enums.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"

namespace qor::text {

struct TextShapeData;
struct TextShapingRequest;

// Line-break value after each byte: a mandatory break, a break opportunity,
// no break, inside a multi-byte character, and the end of the text.
enum LineBreakCode : std::uint8_t {
  kBreakMandatory = 0,
  kBreakAllowed = 1,
  kBreakNone = 2,
  kBreakInsideChar = 3,
  kBreakEndOfText = 4,
};

struct TextBounds {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

struct GlyphPosition {
  float x = 0.0f;
  float y = 0.0f;  // grows upwards
};

// One run of shaped text: a byte range in one style and one direction, its
// glyphs with pen positions (pixels, relative to the run origin, y up) and
// the metrics of its font at its size (pixels).
struct ShapedRun {
  ShapedRun();

  std::int32_t start = 0;
  std::int32_t end = 0;
  std::vector<std::uint32_t> glyphs;
  std::vector<GlyphPosition> positions;
  std::vector<std::uint32_t> clusters;  // byte offset of each glyph's cluster
  // The pen advance after each glyph (spacing included; 0 for glyphs of
  // control characters).
  std::vector<float> advances;
  TextBounds bounds;

  std::uint8_t direction = 0;  // TextDirection
  float horizontalAlignmentFactor = 0.0f;
  float verticalAlignmentFactor = 0.0f;
  std::uint8_t horizontalAlignment = 4;  // types::HorizontalTextAlignment
  std::uint8_t verticalAlignment = 0;
  float lineHeight = 1.0f;
  float extraLineSpacing = 0.0f;
  float letterSpacing = 0.0f;  // in units of the font size
  float extraAdvance = 0.0f;   // pixels
  float paragraphSpacing = 0.0f;
  std::string fontFileUri;
  float fontSize = 1.0f;
  types::Color color;
  std::string language;
  bool useKerning = true;
  bool useLigatures = true;
  bool useContextualLigatures = true;
  bool useDiscretionaryLigatures = false;
  bool breakAtNewlines = true;
  bool wrapLines = true;
  bool breakLongWords = false;
  bool clipLinesOutsideOfFrame = false;

  float ascender = 0.0f;
  float descender = 0.0f;
  float lineGap = 0.0f;
  float unitsPerEm = 0.0f;
  float underlineOffset = 0.0f;
  float underlineThickness = 0.0f;
  float strikeoutOffset = 0.0f;
  float strikeoutThickness = 0.0f;

  std::int32_t lineIndex = -1;
  std::shared_ptr<TextShapeData> shapeData;
};

// One laid-out line. y grows upwards; bounds.y is the line's bottom edge.
struct TextLine {
  TextBounds bounds;
  std::int32_t textStart = 0;
  std::int32_t textEnd = 0;
  float ascender = 0.0f;
  float descender = 0.0f;
  float lineGap = 0.0f;
  float paragraphSpacing = 0.0f;
  bool isEmpty = false;
  bool isHardBreak = false;
  bool endsWithNewline = false;
  bool hasTrailingWhitespace = false;
  std::int32_t trailingWhitespaceCount = 0;
  bool isHidden = false;
  bool isRightToLeft = false;
  std::optional<types::HorizontalTextAlignment> horizontalAlignment;
  ListStyle listStyle = ListStyle::None;
  std::int32_t listLevel = 0;
  std::int32_t listNumber = -1;
  bool startsParagraph = false;
  float indent = 0.0f;
  std::optional<float> lineHeight;
  // The runs of the line: indices [firstRun, endRun) of the block's runs.
  std::int32_t firstRun = 0;
  std::int32_t endRun = 0;
};

// The paragraph override of one paragraph (counted from 0 by line feeds).
struct TextShapingParagraph {
  std::int32_t paragraphIndex = 0;
  ListStyle listStyle = ListStyle::None;
  std::int32_t indentLevel = 0;
  std::optional<types::HorizontalTextAlignment> horizontalAlignment;
  std::optional<float> lineHeight;
};

struct AtomicRange {
  std::int32_t offset = 0;
  std::int32_t length = 0;
  bool operator==(const AtomicRange&) const = default;
};

// A place where the caret may stand on a line, in the line's visual order.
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

// The caret stops of one line (see computeCaretLines).
struct CaretLine {
  std::vector<CaretStop> stops;
  std::unordered_map<std::int32_t, std::size_t> positionByOffset;
  std::vector<std::int32_t> offsets;  // the stops' offsets, in stop order
  std::uint8_t direction = 1;         // 1 left to right, 2 right to left
  float firstX = 0.0f;
  float lastX = 0.0f;
};

// Shaped and laid-out text. Copies share the runs' font records.
class ShapedTextBlock {
 public:
  ShapedTextBlock() = default;
  // An unshaped block for the description: its text, one run per styled
  // run (each with a font record of the text service), the atomic ranges,
  // the paragraph overrides and whether lines outside the frame show.
  ShapedTextBlock(core::ServiceRegistry& services, const TextShapingRequest& request);

  std::string text;
  // Where the lines sit in the frame (y up: offsetY is the bottom of the
  // text) and the size of the laid-out text.
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  std::vector<ShapedRun> runs;
  // Byte offsets at which a caret may stand, ascending from 0: the grapheme
  // cluster starts (none strictly inside an atomic range), and last the
  // text length.
  std::vector<std::int32_t> caretPositions;
  std::vector<std::uint8_t> lineBreaks;  // LineBreakCode, n + 1 entries
  std::vector<TextLine> lines;
  std::vector<AtomicRange> atomicRanges;
  std::vector<TextShapingParagraph> paragraphs;
  bool linesOutsideOfFrameVisible = true;

  // One caret line per line, in visual order (computeCaretLines), made on
  // first use, once the layout is final: most layouts are never edited or
  // hit, and a long text has a caret stop per character. A copy of the block
  // (which may then be changed) makes its own.
  const std::vector<CaretLine>& caretLines() const;

 private:
  struct CaretLinesMemo {
    CaretLinesMemo() = default;
    CaretLinesMemo(const CaretLinesMemo& /*other*/) {}
    CaretLinesMemo(CaretLinesMemo&&) = default;
    CaretLinesMemo& operator=(const CaretLinesMemo& /*other*/) {
      lines.reset();
      return *this;
    }
    CaretLinesMemo& operator=(CaretLinesMemo&&) = default;
    std::unique_ptr<const std::vector<CaretLine>> lines;
  };
  mutable CaretLinesMemo caretLines_;
};

}  // namespace qor::text
