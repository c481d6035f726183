#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/shaped_text_block.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_caret_info.h"
#include "engine/text/text_caret_lines.h"
#include "engine/text/text_shaping.h"

namespace qor::text {
namespace {

using testing::kArabic;
using testing::kDejaVu;
using testing::oneRun;
using testing::TextEngine;

constexpr float kCaretUnbounded = 1000000.0f;

std::vector<std::int32_t> stopOffsets(const CaretLine& line) { return line.offsets; }

float caretX(const ShapedTextBlock& block, std::int32_t offset) {
  return getCaretInfo(block, offset, CaretIndexMode::ByteOffset).bottomX;
}

TEST(TextCaret, StopsAtGraphemeBoundariesOnly) {
  TextEngine engine;
  // e + combining acute (3 bytes), a family emoji joined with U+200D
  // (18 bytes), then x.
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  struct Case {
    std::string text;
    std::vector<std::int32_t> stops;
  };
  const Case cases[] = {
      {"abc", {0, 1, 2, 3}},
      {"e\xCC\x81x", {0, 3, 4}},
      {"a" + family + "x", {0, 1, 19, 20}},
      {"", {0}},
  };
  for (const Case& c : cases) {
    const ShapedTextBlock block = engine.layout(oneRun(c.text, kDejaVu, 20), {kCaretUnbounded, kCaretUnbounded}, true);
    const std::vector<CaretLine> lines = computeCaretLines(block);
    ASSERT_EQ(lines.size(), block.lines.size()) << c.text;
    ASSERT_EQ(lines.size(), 1u) << c.text;
    EXPECT_EQ(stopOffsets(lines[0]), c.stops) << c.text;
    // Left to right: x grows with the offset, the line end stop is last.
    for (std::size_t i = 1; i < lines[0].stops.size(); ++i) {
      EXPECT_GE(lines[0].stops[i].x, lines[0].stops[i - 1].x) << c.text;
    }
    EXPECT_TRUE(lines[0].stops.back().lineEnd) << c.text;
    EXPECT_EQ(lines[0].stops.back().caretIndex, caretPositionCount(block)) << c.text;
  }
}

TEST(TextCaret, ABlockMakesItsCaretLinesOnceAndACopyItsOwn) {
  TextEngine engine;
  const ShapedTextBlock block = engine.layout(oneRun("centred text", kDejaVu, 20), {300, kCaretUnbounded});
  const std::vector<CaretLine>& lines = block.caretLines();
  EXPECT_EQ(&block.caretLines(), &lines) << "made once";
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].offsets, computeCaretLines(block)[0].offsets);
  // A copy placed elsewhere (centred in a wider frame) has its own stops.
  ShapedTextBlock copy = block;
  copy.runs[0].horizontalAlignment = std::uint8_t(types::HorizontalTextAlignment::Center);
  copy = harfbuzz::alignLines(std::move(copy), {500, kCaretUnbounded});
  ASSERT_EQ(copy.caretLines().size(), 1u);
  EXPECT_FLOAT_EQ(copy.caretLines()[0].firstX, computeCaretLines(copy)[0].firstX);
  EXPECT_GT(copy.caretLines()[0].firstX, lines[0].firstX + 50.0f);
}

TEST(TextCaret, CaretXFollowsTheGlyphAdvances) {
  TextEngine engine;
  const ShapedTextBlock block = engine.layout(oneRun("ab", kDejaVu, 20), {kCaretUnbounded, kCaretUnbounded}, true);
  ASSERT_EQ(block.runs.size(), 1u);
  const ShapedRun& run = block.runs[0];
  const float origin = block.lines[0].bounds.x + run.bounds.x;
  EXPECT_NEAR(caretX(block, 0), origin, 0.001f);
  EXPECT_NEAR(caretX(block, 1), origin + run.positions[1].x, 0.001f);
  EXPECT_NEAR(caretX(block, 2), origin + run.positions[1].x + run.advances[1], 0.001f);
  // The caret-index mode names the same places; indices past the end clamp.
  EXPECT_NEAR(getCaretInfo(block, 1, CaretIndexMode::CaretIndex).bottomX, caretX(block, 1), 0.001f);
  EXPECT_NEAR(getCaretInfo(block, 9, CaretIndexMode::CaretIndex).bottomX, caretX(block, 2), 0.001f);
  const CaretInfo info = getCaretInfo(block, 1, CaretIndexMode::ByteOffset);
  EXPECT_GT(info.topY - info.bottomY, 10.0f);  // about the font size
  EXPECT_EQ(info.index, 1);
}

TEST(TextCaret, CaretAfterABreakStandsOnTheNextLine) {
  TextEngine engine;
  // A hard break: the caret after "\n" is on line 1 at its start.
  const ShapedTextBlock hard = engine.layout(oneRun("ab\ncd", kDejaVu, 20), {kCaretUnbounded, kCaretUnbounded}, true);
  ASSERT_EQ(hard.lines.size(), 2u);
  const CaretInfo afterBreak = getCaretInfo(hard, 3, CaretIndexMode::ByteOffset);
  EXPECT_EQ(afterBreak.line, 1);
  EXPECT_NEAR(afterBreak.bottomX, caretX(hard, 0), 0.001f);
  EXPECT_LT(afterBreak.bottomY, getCaretInfo(hard, 1, CaretIndexMode::ByteOffset).bottomY);  // y grows upwards
  EXPECT_EQ(getCaretInfo(hard, 2, CaretIndexMode::ByteOffset).line, 0);

  // A text that ends with a newline: the caret at the end is on the empty
  // last line.
  const ShapedTextBlock trailing = engine.layout(oneRun("ab\n", kDejaVu, 20), {kCaretUnbounded, kCaretUnbounded}, true);
  ASSERT_EQ(trailing.lines.size(), 2u);
  EXPECT_EQ(getCaretInfo(trailing, 3, CaretIndexMode::ByteOffset).line, 1);

  // A soft wrap: the offset where the second line starts belongs to it.
  TextShapingRequest request = oneRun("aaa aaa", kDejaVu, 20);
  request.runs[0].style.finalPass = false;
  const ShapedTextBlock soft = engine.layout(request, {1.0f, kCaretUnbounded});
  ASSERT_EQ(soft.lines.size(), 2u);
  const std::int32_t wrap = soft.lines[1].textStart;
  EXPECT_EQ(getCaretInfo(soft, wrap, CaretIndexMode::ByteOffset).line, 1);
  // Both lines have a stop at the shared offset; only the first marks it
  // as its line end.
  const std::vector<CaretLine> lines = computeCaretLines(soft);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_TRUE(lines[0].positionByOffset.contains(wrap));
  ASSERT_TRUE(lines[1].positionByOffset.contains(wrap));
  EXPECT_TRUE(lines[0].stops[lines[0].positionByOffset.at(wrap)].lineEnd);
  EXPECT_FALSE(lines[1].stops[lines[1].positionByOffset.at(wrap)].lineEnd);
}

TEST(TextCaret, RightToLeftStopsRunFromTheRight) {
  TextEngine engine;
  // Three Arabic letters (two bytes each).
  const std::string text = "\xD8\xA8\xD8\xAA\xD8\xAB";
  const ShapedTextBlock block = engine.layout(oneRun(text, kArabic, 20), {kCaretUnbounded, kCaretUnbounded}, true);
  ASSERT_EQ(block.lines.size(), 1u);
  ASSERT_FALSE(block.runs.empty());
  ASSERT_EQ(block.runs[0].direction, 2);
  // The start of the text is at the right, the end at the left.
  EXPECT_GT(caretX(block, 0), caretX(block, 2));
  EXPECT_GT(caretX(block, 2), caretX(block, 4));
  const std::vector<CaretLine> lines = computeCaretLines(block);
  ASSERT_EQ(lines[0].stops.size(), 4u);
  // The line end stop goes to the front; the others are sorted by x.
  EXPECT_TRUE(lines[0].stops.front().lineEnd);
  EXPECT_EQ(lines[0].stops.front().offset, 6);
  EXPECT_EQ(lines[0].offsets.back(), 0);
}

TEST(TextCaret, AtomicRangesHaveNoInnerStops) {
  TextEngine engine;
  TextShapingRequest request = oneRun("a{{v}}b", kDejaVu, 20);
  request.atomicRanges = {{1, 5}};
  const ShapedTextBlock block = engine.layout(request, {kCaretUnbounded, kCaretUnbounded}, true);
  const std::vector<CaretLine> lines = computeCaretLines(block);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].offsets, (std::vector<std::int32_t>{0, 1, 6, 7}));
  EXPECT_EQ(caretIndexOfOffset(block, 6), 2);
  EXPECT_EQ(caretIndexOfOffset(block, 3), 1);  // inside the range: the position before it
}

TEST(TextCaret, EmptyAndUnshapedBlocksGiveOnlyTheIndex) {
  const ShapedTextBlock unshaped;
  const CaretInfo info = getCaretInfo(unshaped, 5, CaretIndexMode::CaretIndex);
  EXPECT_EQ(info.index, 5);
  EXPECT_EQ(info.bottomX, 0.0f);
  EXPECT_EQ(info.topY, 0.0f);
  EXPECT_EQ(caretIndexOfOffset(unshaped, 0), -1);
  EXPECT_TRUE(computeCaretLines(unshaped).empty());
}

}  // namespace
}  // namespace qor::text

namespace qor::text {
namespace {

TEST(TextCaretMovement, StepsThroughTheStopsAcrossLines) {
  TextEngine engine;
  // Line 0 "ab\n" has the stops 0, 1, 2 and its line end 3; line 1 "cd".
  const ShapedTextBlock block = engine.layout(oneRun("ab\ncd", kDejaVu, 20), {kCaretUnbounded, kCaretUnbounded}, true);
  const std::vector<CaretLine> lines = computeCaretLines(block);
  ASSERT_EQ(lines.size(), 2u);
  const auto offsetAt = [&](VisualCaretPosition at) { return lines[at.line].stops[at.position].offset; };
  struct Case {
    std::int32_t from;  // caret index (here the byte offset)
    std::size_t line;
    bool forward;
    std::int32_t to;
  };
  const Case cases[] = {
      {0, 0, true, 1}, {1, 0, true, 2},
      {2, 0, true, 3},   // past the newline: the next line's start
      {3, 1, false, 2},  // back over the line end: before the newline
      {4, 1, true, 5},  {5, 1, true, 5},  // the text end stays
      {0, 0, false, 0},  // the text start stays
  };
  for (const Case& c : cases) {
    const VisualCaretPosition at{findVisualPosition(block, lines, c.from, c.line), c.line};
    ASSERT_EQ(offsetAt(at), c.from) << c.from;
    EXPECT_EQ(offsetAt(moveVisualPosition(lines, at, c.forward)), c.to) << c.from << (c.forward ? " right" : " left");
  }
  // Places outside the lines stay.
  EXPECT_EQ(moveVisualPosition(lines, {0, 7}, true), (VisualCaretPosition{0, 7}));
  EXPECT_EQ(findVisualPosition(block, lines, 1, 9), 0u);
}

}  // namespace
}  // namespace qor::text
