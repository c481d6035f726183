// Caret hit testing, vertical caret moves and selection rectangles over
// shaped text laid out with real fonts.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/text/shaped_text_block.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_caret_hit_test.h"
#include "engine/text/text_caret_info.h"
#include "engine/text/text_caret_vertical_move.h"
#include "engine/text/text_selection_rects.h"
#include "engine/text/text_shaping.h"

namespace qor::text {
namespace {

using testing::kArabic;
using testing::kDejaVu;
using testing::oneRun;
using testing::TextEngine;

constexpr float kGeometryUnbounded = 1000000.0f;

float caretXAt(const ShapedTextBlock& block, std::int32_t index) {
  return getCaretInfo(block, index, CaretIndexMode::CaretIndex).bottomX;
}

// The middle of a line's box, in layout coordinates (y up).
float lineMiddleY(const ShapedTextBlock& block, std::size_t line) {
  return block.lines[line].bounds.y + block.lines[line].bounds.height * 0.5f;
}

ShapedTextBlock wrappedForCaret(TextEngine& engine, const std::string& text) {
  TextShapingRequest request = oneRun(text, kDejaVu, 20);
  request.runs[0].style.finalPass = false;
  return engine.layout(request, {1.0f, kGeometryUnbounded});
}

TEST(TextCaretHitTest, PointsGiveCaretIndexes) {
  TextEngine engine;
  // Line 0 "ab\n" (caret indexes 0..2, 3 starts line 1), line 1 "cd" (3..5).
  const ShapedTextBlock block = engine.layout(oneRun("ab\ncd", kDejaVu, 20), {kGeometryUnbounded, kGeometryUnbounded}, true);
  ASSERT_EQ(block.lines.size(), 2u);
  const float top0 = block.lines[0].bounds.y + block.lines[0].bounds.height;
  const float y0 = lineMiddleY(block, 0);
  const float y1 = lineMiddleY(block, 1);
  const float middleOfA = (caretXAt(block, 0) + caretXAt(block, 1)) * 0.5f;
  struct Case {
    const char* what;
    float x, y;
    CaretHitMode mode;
    std::int32_t index;
  };
  const Case cases[] = {
      {"before the first glyph", -50.0f, y0, CaretHitMode::Nearest, 0},
      {"right of 'a'", caretXAt(block, 1) + 0.5f, y0, CaretHitMode::Nearest, 1},
      {"past the end of a broken line: before its newline", 500.0f, y0, CaretHitMode::Nearest, 2},
      {"past the end of the last line: the text end", 500.0f, y1, CaretHitMode::Nearest, 5},
      {"start of the second line", -50.0f, y1, CaretHitMode::Nearest, 3},
      {"above the first line", caretXAt(block, 1), top0 + 100.0f, CaretHitMode::Nearest, 1},
      {"below the last line", caretXAt(block, 4), block.lines[1].bounds.y - 100.0f, CaretHitMode::Nearest, 4},
      {"just under the top of line 1 (its band)", caretXAt(block, 4), block.lines[1].bounds.y +
                                                                        block.lines[1].bounds.height - 0.5f,
       CaretHitMode::Nearest, 4},
      {"inside 'a', at or left", middleOfA, y0, CaretHitMode::AtOrLeft, 0},
      {"inside 'a', at or right", middleOfA, y0, CaretHitMode::AtOrRight, 1},
      {"left of everything, at or left", -50.0f, y0, CaretHitMode::AtOrLeft, 0},
      {"right of everything, at or right", 500.0f, y1, CaretHitMode::AtOrRight, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hitTestCaretIndex(c.x, c.y, block, c.mode), c.index) << c.what;
  }
}

TEST(TextCaretHitTest, SoftWrapRightToLeftAndEmptyText) {
  TextEngine engine;
  // "aaa aaa" wrapped after the space: right of the first line is the caret
  // before the space, not the start of the next line.
  const ShapedTextBlock soft = wrappedForCaret(engine, "aaa aaa");
  ASSERT_EQ(soft.lines.size(), 2u);
  EXPECT_EQ(hitTestCaretIndex(500.0f, lineMiddleY(soft, 0), soft, CaretHitMode::Nearest), 3);
  EXPECT_EQ(hitTestCaretIndex(-50.0f, lineMiddleY(soft, 1), soft, CaretHitMode::Nearest), 4);

  // Right to left: the text start lies at the right edge, its end at the left.
  const std::string arabic = "\xD8\xA8\xD8\xAA\xD8\xAB";
  const ShapedTextBlock rtl = engine.layout(oneRun(arabic, kArabic, 20), {300.0f, kGeometryUnbounded});
  ASSERT_EQ(rtl.lines.size(), 1u);
  const float y = lineMiddleY(rtl, 0);
  // The caret at the end of a right-to-left text stands at the line's left
  // edge.
  EXPECT_NEAR(caretXAt(rtl, 3), rtl.lines[0].bounds.x, 0.001f);
  EXPECT_EQ(hitTestCaretIndex(caretXAt(rtl, 0) + 50.0f, y, rtl, CaretHitMode::Nearest), 0);
  EXPECT_EQ(hitTestCaretIndex(caretXAt(rtl, 3) - 50.0f, y, rtl, CaretHitMode::Nearest), 3);
  EXPECT_EQ(hitTestCaretIndex(caretXAt(rtl, 1) - 0.2f, y, rtl, CaretHitMode::Nearest), 1);

  const ShapedTextBlock empty = engine.layout(oneRun("", kDejaVu, 20), {kGeometryUnbounded, kGeometryUnbounded}, true);
  EXPECT_EQ(hitTestCaretIndex(10.0f, 10.0f, empty, CaretHitMode::Nearest), 0);
  EXPECT_EQ(hitTestCaretIndex(10.0f, 10.0f, ShapedTextBlock{}, CaretHitMode::Nearest), 0);
}

TEST(TextCaretVerticalMove, KeepsTheColumnAcrossLinesOfDifferentLength) {
  TextEngine engine;
  // Lines "abcdef\n" (indexes 0..6), "ab\n" (7..9), "abcd" (10..14).
  const ShapedTextBlock block =
      engine.layout(oneRun("abcdef\nab\nabcd", kDejaVu, 20), {kGeometryUnbounded, kGeometryUnbounded}, true);
  ASSERT_EQ(block.lines.size(), 3u);
  struct Step {
    std::int32_t delta;
    std::int32_t caret;
    std::int32_t line;
  };
  // From column 3 of line 0: cut to the short line's end, then back to
  // column 3; up from the first line goes to 0, down from the last to the
  // end.
  const Step steps[] = {{1, 9, 1}, {1, 13, 2}, {-1, 9, 1}, {-1, 3, 0}, {-1, 0, 0}};
  CaretState state{3, -1, -1, -1, 0, 0};
  for (const Step& step : steps) {
    state = moveCaretVertically(step.delta, false, state, block);
    EXPECT_EQ(state.caret, step.caret) << step.delta;
    EXPECT_EQ(state.line, step.line) << step.delta;
    EXPECT_EQ(state.column, 3);
  }
  const CaretState down = moveCaretVertically(1, false, CaretState{12, -1, -1, -1, 0, 0}, block);
  EXPECT_EQ(down.caret, 14);
  EXPECT_EQ(down.line, 2);
  EXPECT_EQ(down.targetLine, 3);  // the line asked for, unclamped
  // The column is read from the caret's line when not known.
  EXPECT_EQ(down.column, 2);
}

TEST(TextCaretVerticalMove, SelectionsGrowAndCollapse) {
  TextEngine engine;
  const ShapedTextBlock block =
      engine.layout(oneRun("abcdef\nab\nabcd", kDejaVu, 20), {kGeometryUnbounded, kGeometryUnbounded}, true);
  // Extending from a plain caret selects between the old and new carets.
  const CaretState extended = moveCaretVertically(1, true, CaretState{3, -1, -1, -1, 0, 0}, block);
  EXPECT_EQ(extended.caret, 9);
  EXPECT_EQ(extended.selectionStart, 3);
  EXPECT_EQ(extended.selectionEnd, 9);
  // Extending again keeps the anchor at 3.
  const CaretState further = moveCaretVertically(1, true, extended, block);
  EXPECT_EQ(further.caret, 13);
  EXPECT_EQ(further.selectionStart, 3);
  EXPECT_EQ(further.selectionEnd, 13);
  // A caret at the selection's start moves it; the end stays the anchor.
  const CaretState fromStart = moveCaretVertically(1, true, CaretState{2, -1, -1, -1, 2, 13}, block);
  EXPECT_EQ(fromStart.caret, 9);
  EXPECT_EQ(fromStart.selectionStart, 9);
  EXPECT_EQ(fromStart.selectionEnd, 13);
  // Without extend a selection collapses: up to its start, down to its end.
  const CaretState up = moveCaretVertically(-1, false, CaretState{9, -1, -1, -1, 8, 9}, block);
  EXPECT_EQ(up.caret, 8);
  EXPECT_EQ(up.selectionStart, 0);
  EXPECT_EQ(up.selectionEnd, 0);
  const CaretState downFromSelection = moveCaretVertically(1, false, CaretState{8, -1, -1, -1, 8, 9}, block);
  EXPECT_EQ(downFromSelection.caret, 9);
  EXPECT_EQ(downFromSelection.selectionEnd, 0);
  // Deltas at the limits of their type clamp to the first and last lines.
  EXPECT_EQ(moveCaretVertically(std::numeric_limits<std::int32_t>::max(), false, CaretState{3, -1, -1, -1, 0, 0},
                                block).caret, 13);
  EXPECT_EQ(moveCaretVertically(std::numeric_limits<std::int32_t>::min(), false, CaretState{12, -1, -1, -1, 0, 0},
                                block).caret, 2);
  // Without lines nothing moves.
  const CaretState kept{4, 2, 1, -1, 0, 0};
  EXPECT_EQ(moveCaretVertically(1, false, kept, ShapedTextBlock{}), kept);
}

TEST(TextSelectionRects, OneLineSeveralLinesAndEmptyLines) {
  TextEngine engine;
  types::Color red = types::makeSRGBColor(1.0f, 0.0f, 0.0f, 1.0f);
  const ShapedTextBlock one = engine.layout(oneRun("abc def", kDejaVu, 20), {kGeometryUnbounded, kGeometryUnbounded}, true);
  const std::vector<TextSelectionRect> inside = getSelectionRects(1, 3, one, red);
  ASSERT_EQ(inside.size(), 1u);
  const CaretInfo caret1 = getCaretInfo(one, 1, CaretIndexMode::CaretIndex);
  EXPECT_NEAR(inside[0].x, caret1.bottomX, 0.001f);
  EXPECT_NEAR(inside[0].width, caretXAt(one, 3) - caret1.bottomX, 0.001f);
  EXPECT_NEAR(inside[0].y, -caret1.topY, 0.001f);  // y negated: the top
  EXPECT_NEAR(inside[0].height, caret1.topY - caret1.bottomY, 0.001f);
  EXPECT_EQ(inside[0].startIndex, 1);
  EXPECT_EQ(inside[0].endIndex, 3);
  EXPECT_FLOAT_EQ(inside[0].color.components.w, 0.3f);
  EXPECT_FLOAT_EQ(inside[0].color.components.x, 1.0f);
  types::Color cmyk{types::ColorSpace::CMYK, {0.1f, 0.2f, 0.3f, 0.4f}, {}, 1.0f, {}};
  EXPECT_EQ(getSelectionRects(1, 3, one, cmyk)[0].color, cmyk);

  // "ab\ncd\nef" from after 'a' to after 'e': three lines, the middle one
  // whole; the newlines are not highlighted.
  const ShapedTextBlock three = engine.layout(oneRun("ab\ncd\nef", kDejaVu, 20), {kGeometryUnbounded, kGeometryUnbounded}, true);
  ASSERT_EQ(three.lines.size(), 3u);
  const std::vector<TextSelectionRect> rects = getSelectionRects(1, 7, three, red);
  ASSERT_EQ(rects.size(), 3u);
  const TextBounds& line1 = three.lines[1].bounds;
  EXPECT_NEAR(rects[0].x, caretXAt(three, 1), 0.001f);
  EXPECT_NEAR(rects[0].x + rects[0].width, caretXAt(three, 2), 0.001f);
  EXPECT_NEAR(rects[1].x, line1.x, 0.001f);
  EXPECT_NEAR(rects[1].width, line1.width, 0.001f);
  EXPECT_NEAR(rects[2].x, caretXAt(three, 6), 0.001f);
  EXPECT_NEAR(rects[2].x + rects[2].width, caretXAt(three, 7), 0.001f);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    EXPECT_EQ(rects[i].line, static_cast<std::int32_t>(i));
    EXPECT_GT(rects[i].height, 10.0f);
    if (i > 0) {
      EXPECT_GE(rects[i].y, rects[i - 1].y + rects[i - 1].height - 0.01f);  // downwards
    }
  }
  EXPECT_EQ(rects[0].startIndex, 1);
  EXPECT_EQ(rects[0].endIndex, 2);
  EXPECT_EQ(rects[1].startIndex, 3);
  EXPECT_EQ(rects[2].endIndex, 7);

  // An empty line still gets a visible sliver: a tenth of the caret height.
  const ShapedTextBlock gap = engine.layout(oneRun("a\n\nb", kDejaVu, 20), {kGeometryUnbounded, kGeometryUnbounded}, true);
  ASSERT_EQ(gap.lines.size(), 3u);
  const std::vector<TextSelectionRect> all = getSelectionRects(0, 4, gap, red);
  ASSERT_EQ(all.size(), 3u);
  const float caretHeight = all[1].startCaret.topY - all[1].startCaret.bottomY;
  EXPECT_GT(caretHeight, 10.0f);
  EXPECT_NEAR(all[1].width, 0.1f * caretHeight, 0.001f);
  EXPECT_GT(all[1].height, 10.0f);
}

TEST(TextSelectionRects, RightToLeftRunsAndOutOfRangeIndexes) {
  TextEngine engine;
  const types::Color blue = types::makeSRGBColor(0.0f, 0.0f, 1.0f, 1.0f);
  const std::string arabic = "\xD8\xA8\xD8\xAA\xD8\xAB";
  const ShapedTextBlock rtl = engine.layout(oneRun(arabic, kArabic, 20), {300.0f, kGeometryUnbounded});
  // The first letter lies at the right edge.
  const std::vector<TextSelectionRect> first = getSelectionRects(0, 1, rtl, blue);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_GT(first[0].width, 1.0f);
  EXPECT_NEAR(first[0].x + first[0].width, caretXAt(rtl, 0), 0.001f);
  EXPECT_NEAR(first[0].x, caretXAt(rtl, 1), 0.001f);
  // The whole line covers the line box.
  const std::vector<TextSelectionRect> whole = getSelectionRects(-5, 99, rtl, blue);
  ASSERT_EQ(whole.size(), 1u);
  const TextBounds& line = rtl.lines[0].bounds;
  EXPECT_NEAR(whole[0].x, line.x, 0.001f);
  EXPECT_NEAR(whole[0].width, line.width, 0.001f);
  EXPECT_EQ(whole[0].startIndex, 0);
  EXPECT_EQ(whole[0].endIndex, 3);

  EXPECT_TRUE(getSelectionRects(2, 2, rtl, blue).empty());
  EXPECT_TRUE(getSelectionRects(2, 1, rtl, blue).empty());
  EXPECT_TRUE(getSelectionRects(0, 3, ShapedTextBlock{}, blue).empty());
}

}  // namespace
}  // namespace qor::text
