#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/text/shaped_text_block.h"
#include "engine/text/word_navigation.h"

namespace qor::text {
namespace {

// A block whose cursor indices are the byte offsets of an ASCII text.
ShapedTextBlock asciiBlock(const std::string& text) {
  ShapedTextBlock block;
  block.text = text;
  for (std::int32_t i = 0; i <= std::int32_t(text.size()); ++i) block.caretPositions.push_back(i);
  return block;
}

TEST(WordNavigation, MovesByWordsOverTwoWords) {
  const ShapedTextBlock block = asciiBlock("hello world");
  struct Case {
    std::int32_t cursor, previous, next;
    std::pair<std::int32_t, std::int32_t> range;
  };
  const std::vector<Case> cases = {
      {8, 6, 11, {6, 11}},  {6, 0, 11, {6, 11}}, {5, 0, 11, {5, 6}}, {0, 0, 5, {0, 5}},
      {11, 6, 11, {6, 11}}, {3, 0, 5, {0, 5}},   {-4, 0, 5, {0, 5}}, {99, 6, 11, {6, 11}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findStartOfPreviousWord(c.cursor, block), c.previous) << c.cursor;
    EXPECT_EQ(findEndOfNextWord(c.cursor, block), c.next) << c.cursor;
    EXPECT_EQ(findWordRangeAt(block, c.cursor), c.range) << c.cursor;
  }
}

TEST(WordNavigation, PunctuationIsSkippedNumbersAreWords) {
  const ShapedTextBlock block = asciiBlock("a, 42 ... b");
  EXPECT_EQ(findEndOfNextWord(1, block), 5);           // over ", " to the end of 42
  EXPECT_EQ(findStartOfPreviousWord(10, block), 3);    // back over " ... " to 42
  EXPECT_EQ(findWordRangeAt(block, 7), (std::pair<std::int32_t, std::int32_t>{7, 8}));  // one full stop
}

TEST(WordNavigation, CursorIndicesFollowClustersAndAtomicRanges) {
  // "é" is two bytes and "{{v}}" one atomic range: the cursor offsets are
  // 0, 2, 3, 4, 9, 10, 11, 12.
  ShapedTextBlock block;
  block.text = "\xC3\xA9x {{v}} yz";
  block.caretPositions = {0, 2, 3, 4, 9, 10, 11, 12};
  block.atomicRanges = {{4, 5}};
  EXPECT_EQ(findEndOfNextWord(0, block), 2);  // the end of "éx"
  EXPECT_EQ(findWordRangeAt(block, 3), (std::pair<std::int32_t, std::int32_t>{3, 4}));
  EXPECT_EQ(findStartOfPreviousWord(7, block), 5);  // the start of "yz"

  // Empty texts and unshaped blocks.
  ShapedTextBlock empty;
  EXPECT_EQ(findStartOfPreviousWord(3, empty), 0);
  EXPECT_EQ(findEndOfNextWord(3, empty), 0);
  EXPECT_EQ(findWordRangeAt(empty, 3), (std::pair<std::int32_t, std::int32_t>{0, 0}));
  empty.caretPositions = {0};
  EXPECT_EQ(findEndOfNextWord(3, empty), 0);
  EXPECT_FALSE(forEachWordSegment(empty, [](const WordSegment&) { return true; }));
}

}  // namespace
}  // namespace qor::text
