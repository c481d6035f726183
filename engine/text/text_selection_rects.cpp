/*
 * Turns a range of caret indexes into a highlight rectangle for each line it meets. The clamped
 * indexes become byte offsets, which are intersected with each line's bytes, less its hard break
 * and trailing white space. The carets at the two ends of that intersection give the rectangle its
 * edges, corrected where a caret lies on another line or the selection reaches the line's edge.
 * Heights stay y up until the rectangle is filled in.
 */
#include "engine/text/text_selection_rects.h"

#include <algorithm>
#include <cmath>

#include "engine/text/shaped_text_block.h"

namespace qor::text {

namespace {

constexpr float kSelectionMinimum = 0.0001f;

// The bytes of the hard break that ends the line at `end`: a CR LF pair, a
// multi-byte separator (U+0085, U+2028, U+2029) or a single control byte.
std::int32_t selectionBreakLength(const std::string& text, std::int32_t end) {
  if (end <= 0) return 0;
  const auto at = static_cast<std::size_t>(end);
  if (at >= 2 && text[at - 2] == '\r' && text[at - 1] == '\n') return 2;
  // U+2028 is E2 80 A8 in UTF-8: A8 and 80 are continuation bytes, so the length grows from 1 to 3
  // and stops at E2. A lone line feed stays at 1.
  std::int32_t length = 1;
  // Back over continuation bytes to the start of the last character.
  while (length < end && length < 4 && (static_cast<unsigned char>(text[at - static_cast<std::size_t>(length)]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

float selectionCaretHeight(const CaretInfo& caret) { return caret.topY - caret.bottomY; }

void selectionTakeHeight(CaretInfo& to, const CaretInfo& from) {
  to.topY = from.topY;
  to.bottomY = from.bottomY;
}

void selectionSetX(CaretInfo& caret, float x) {
  caret.topX = x;
  caret.bottomX = x;
}

// Of the line's two edges, the one nearer to x (the left one on a tie).
float selectionNearerEdge(const TextLine& line, float x) {
  const float left = line.bounds.x;
  const float right = line.bounds.x + line.bounds.width;
  return std::fabs(right - x) < std::fabs(left - x) ? right : left;
}

}  // namespace

std::vector<TextSelectionRect> getSelectionRects(std::int32_t start, std::int32_t end, const ShapedTextBlock& block,
                                                 const types::Color& color) {
  std::vector<TextSelectionRect> rects;
  if (block.lines.empty() || block.caretPositions.empty()) return rects;
  const std::int32_t lastIndex = caretPositionCount(block);
  start = std::clamp(start, 0, lastIndex);
  end = std::clamp(end, 0, lastIndex);
  if (end <= start) return rects;
  const auto length = static_cast<std::int32_t>(block.text.size());
  const std::int32_t startByte = block.caretPositions[static_cast<std::size_t>(start)];
  const std::int32_t endByte = block.caretPositions[static_cast<std::size_t>(end)];

  types::Color highlight = color;
  // The alpha is replaced, not scaled; a colour in another space keeps its own.
  if (highlight.colorSpace == types::ColorSpace::sRGB) highlight.components.w = 0.3f;

  for (std::size_t j = 0; j < block.lines.size(); ++j) {
    const TextLine& line = block.lines[j];
    const auto lineIndex = static_cast<std::int32_t>(j);
    // The end of the highlighted part: without the break and the trailing
    // white space (the last line's range may reach past the bytes).
    const std::int32_t lineTextEnd = std::min(line.textEnd, length);
    std::int32_t lineEnd = lineTextEnd;
    if (line.isHardBreak) lineEnd -= selectionBreakLength(block.text, lineTextEnd);
    if (line.hasTrailingWhitespace) lineEnd -= line.trailingWhitespaceCount;
    // A line of nothing but its break and white space collapses to textStart, and still gets a
    // rectangle when the selection starts before it and ends after textStart.
    lineEnd = std::max(lineEnd, line.textStart);
    if (!(line.textStart < endByte && startByte < lineEnd)) continue;

    const std::int32_t a = std::max(line.textStart, startByte);
    const std::int32_t b = std::min(lineEnd, endByte);
    CaretInfo from = getCaretInfo(block, a, CaretIndexMode::ByteOffset);
    CaretInfo to = getCaretInfo(block, b, CaretIndexMode::ByteOffset);

    // Vertical extent: the carets on this line, else the line box.
    if (from.line == lineIndex) {
      // A caret on another line would stretch the rectangle towards that line, so it borrows the
      // height of the one on this line.
      if (to.line != lineIndex) selectionTakeHeight(to, from);
    } else if (to.line == lineIndex) {
      selectionTakeHeight(from, to);
    } else {
      from.bottomY = to.bottomY = line.bounds.y;
      from.topY = to.topY = line.bounds.y + line.bounds.height;
    }

    const float lo = std::min(line.bounds.x, line.bounds.x + line.bounds.width);
    const float hi = std::max(line.bounds.x, line.bounds.x + line.bounds.width);
    const bool fromLineStart = startByte <= line.textStart;
    const bool toLineEnd = lineEnd <= endByte;
    if (fromLineStart) {
      // Without a caret on this line the direction decides: a right-to-left line starts at hi and
      // ends at lo.
      selectionSetX(from, from.line == lineIndex ? selectionNearerEdge(line, from.bottomX)
                                                 : (line.isRightToLeft ? hi : lo));
    }
    if (toLineEnd) {
      selectionSetX(to, to.line == lineIndex ? selectionNearerEdge(line, to.bottomX) : (line.isRightToLeft ? lo : hi));
    }

    TextSelectionRect rect;
    // In right-to-left text the start caret lies to the right: from 90 to 40 gives x 40 and width
    // 50.
    rect.x = std::min(from.bottomX, to.bottomX);
    rect.width = std::fabs(to.bottomX - from.bottomX);
    // Both carets can land on one edge although the whole line is selected; the rectangle then
    // spans the line box. If the box is empty too, the next step makes it a tenth of the caret
    // height wide, 2 for a height of 20.
    if (rect.width < kSelectionMinimum && fromLineStart && toLineEnd) {
      selectionSetX(from, lo);
      selectionSetX(to, hi);
      rect.x = lo;
      rect.width = hi - lo;
    }
    if (rect.width < kSelectionMinimum) rect.width = std::max(kSelectionMinimum, 0.1f * selectionCaretHeight(from));
    // Negating turns a caret with topY -10 and bottomY -30 into y 10, bottom 30 and height 20.
    rect.y = std::min(-from.topY, -to.topY);
    const float bottom = std::max(-from.bottomY, -to.bottomY);
    rect.height = bottom - rect.y;
    // Written as a negated test so that a NaN height is replaced too.
    if (!(rect.height >= kSelectionMinimum)) {
      rect.height = std::max({kSelectionMinimum, selectionCaretHeight(from), selectionCaretHeight(to)});
    }

    rect.startIndex = caretIndexOfOffset(block, a);
    rect.endIndex = caretIndexOfOffset(block, b);
    // A non-empty byte range covers at least one caret index, even if both offsets map to the same
    // one.
    if (a < b) rect.endIndex = std::max(rect.endIndex, rect.startIndex + 1);
    rect.startCaret = from;
    rect.endCaret = to;
    rect.line = lineIndex;
    rect.color = highlight;
    rects.push_back(rect);
  }
  return rects;
}

}  // namespace qor::text
