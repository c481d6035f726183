#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/utils/utf8_repair.h"

namespace qor::utils {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

// Each ill-formed piece becomes one U+FFFD per maximal part that could have
// begun a sequence; valid text stays.
TEST(Utf8RepairTest, IllFormedPiecesBecomeReplacementCharacters) {
  struct Case {
    std::string text;
    std::string repaired;
  };
  const std::string r = kReplacement;
  const std::vector<Case> cases = {
      {"", ""},
      {"Ink", "Ink"},
      {"\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xC0\xAF", r + r},
      {"\xE0\x80\xAF", r + r + r},
      {"a\xE2\x82", "a" + r},
      {"\xE2\x82" "a", r + "a"},
      {"\xF0\x9F\x98", r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\x80\xBF", r + r},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(repairedUtf8(c.text), c.repaired) << c.text;
    EXPECT_EQ(isValidUtf8(c.text), c.text == c.repaired) << c.text;
    EXPECT_TRUE(isValidUtf8(repairedUtf8(c.text))) << c.text;
  }
}

// Random bytes come out valid, and valid text is a fixed point.
TEST(Utf8RepairTest, RandomBytesComeOutValidAndStayOnceRepaired) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    std::string text(std::uniform_int_distribution<int>(0, 24)(random), '\0');
    for (char& c : text) c = static_cast<char>(std::uniform_int_distribution<int>(0x7F, 0xFF)(random));
    const std::string repaired = repairedUtf8(text);
    EXPECT_TRUE(isValidUtf8(repaired)) << "seed " << seed;
    EXPECT_EQ(repairedUtf8(repaired), repaired) << "seed " << seed;
  }
}

}  // namespace
}  // namespace qor::utils
