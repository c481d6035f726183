#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/grapheme_boundary_memo.h"
#include "engine/text/text_breaks.h"

namespace qor::text {
namespace {

TEST(GraphemeBoundaryMemo, GivesTheBoundariesOfEachTextAlsoAfterItsOldestTextsWent) {
  // Long texts with clusters of several bytes, a short one, and more long
  // texts than the memo keeps, each asked for twice.
  std::vector<std::string> texts;
  for (int i = 0; i < int(GraphemeBoundaryMemo::kTexts) + 2; ++i) {
    std::string text;
    while (text.size() < GraphemeBoundaryMemo::kMinimumBytes) text += "e\xCC\x81 \xF0\x9F\x91\x8D" + std::to_string(i);
    texts.push_back(text);
  }
  texts.push_back("short e\xCC\x81");
  GraphemeBoundaryMemo memo;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& text : texts) EXPECT_EQ(memo.boundaries(text), graphemeBoundaries(text)) << round;
  }
}

}  // namespace
}  // namespace qor::text
